import QtQuick
import QtTest
import Quillmere 1.0

Item {
    id: root
    width: 420
    height: 320

    Component {
        id: pageComponent
        BookTextView {
            id: view
            width: 420
            height: 320
            fontFamily: "Noto Serif CJK SC"
            fontSize: 20
            focus: true

            // How a reader feeds a touch pinch to the view; the view keeps the rules.
            PinchHandler {
                target: null
                onActiveChanged: active ? view.pinchBegan() : view.pinchEnded()
                onActiveScaleChanged: if (active) view.pinchChanged(activeScale)
            }
        }
    }

    SignalSpy { id: progressSpy; signalName: "progress" }
    SignalSpy { id: highlightSpy; signalName: "quickHighlight" }
    SignalSpy { id: noteSpy; signalName: "quickNote" }
    SignalSpy { id: sizeSpy; signalName: "fontSizeChange" }

    function longText() {
        var paragraph = "江南的雨总是下得不紧不慢，像一位耐心的老先生，在青石板上一笔一划地写着字。\n"
        var text = ""
        for (var i = 0; i < 200; ++i)
            text += paragraph
        return text
    }

    TestCase {
        name: "BookTextViewInQml"
        when: windowShown

        function openPage(properties) {
            var page = createTemporaryObject(pageComponent, root, properties)
            verify(page)
            progressSpy.clear()
            progressSpy.target = page
            return page
        }

        function test_restore_data() {
            return [
                { tag: "NaN goes to the top", text: longText(), initial: NaN, reported: 0 },
                { tag: "1.7 goes to the end", text: longText(), initial: 1.7, reported: 1 },
                { tag: "a short text reports 1", text: "短短一行。", initial: 0, reported: 1 },
            ]
        }

        function test_restore(data) {
            var page = openPage({ initialProgress: data.initial, text: data.text })
            verify(page.busy)
            progressSpy.wait(5000)
            compare(progressSpy.count, 1)
            compare(progressSpy.signalArguments[0][0], data.reported)
            verify(!page.busy)
            compare(page.contentY, data.reported * Math.max(0, page.contentHeight - page.height))
        }

        function test_highlightsFromScript() {
            var page = openPage({ text: "一二三四五六七八九十" })
            page.highlights = [{ location: 2, length: 3, color: "#ff0000" },
                               { location: 8, length: 99, color: "#0000ff" }]
            compare(page.highlights.length, 2)
            compare(page.highlights[1].location, 8)
            verify(Qt.colorEqual(page.highlights[0].color, "#ff0000"))
            page.highlights = [{ location: 1, length: 2, color: Qt.rgba(0, 0, 1, 1) }]
            verify(Qt.colorEqual(page.highlights[0].color, "blue"))
        }

        function test_menuActions() {
            var page = openPage({ text: "say word here" })
            highlightSpy.target = page
            noteSpy.target = page
            highlightSpy.clear()
            noteSpy.clear()
            page.select(3, 6)
            var items = page.selectionMenu()
            compare(items.length, 4)
            compare(items[0].title, "划线")
            compare(items[1].title, "笔记")
            page.triggerMenuAction(items[0].action)
            page.triggerMenuAction(items[1].action)
            compare(highlightSpy.count, 1)
            compare(highlightSpy.signalArguments[0][0], 3)
            compare(highlightSpy.signalArguments[0][1], 6)
            compare(highlightSpy.signalArguments[0][2], "word")
            compare(noteSpy.signalArguments[0][2], "word")
            compare(page.selectionStart, 3)
            compare(page.selectionLength, 6)
        }

        function test_pinchSteps() {
            var page = openPage({ text: "字" })
            sizeSpy.target = page
            sizeSpy.clear()
            page.pinchBegan()
            page.pinchChanged(1.1)
            page.pinchChanged(1.1)
            page.pinchChanged(3)
            page.pinchEnded()
            compare(sizeSpy.count, 2)
            compare(sizeSpy.signalArguments[0][0], 22)
            compare(sizeSpy.signalArguments[1][0], 32)
            compare(page.fontSize, 20)
        }
    }
}

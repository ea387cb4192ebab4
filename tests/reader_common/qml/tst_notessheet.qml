import QtQuick
import QtQuick.Controls
import QtTest
import Quillmere

Item {
    id: host
    width: 900
    height: 800

    property string bookId
    property var lastDraft
    property bool makeDrafts: true

    Component {
        id: sheetComponent
        ReadingNotesSheet {
            bookId: host.bookId
            makeDraft: function() {
                host.lastDraft = testSupport.draft(800000000, "处处闻啼鸟", "blue", 0.4)
                return host.lastDraft
            }
        }
    }

    SignalSpy { id: saveSpy; signalName: "saveRequested" }
    SignalSpy { id: jumpSpy; signalName: "jumpRequested" }

    TestCase {
        name: "ReadingNotesSheet"
        when: windowShown

        function initTestCase() {
            host.bookId = testSupport.makeBook("春晓笔记")
            verify(host.bookId.length > 0)
        }

        function openSheet() {
            const sheet = createTemporaryObject(sheetComponent, host)
            sheet.presented = true
            tryCompare(sheet, "opened", true)
            saveSpy.clear()
            saveSpy.target = sheet
            jumpSpy.clear()
            jumpSpy.target = sheet
            return sheet
        }

        function editor(sheet) { return findChild(sheet, "noteEditor") }
        function inEditor(sheet, name) { return findChild(editor(sheet).contentItem, name) }
        function row(sheet, index) { return findChild(sheet.contentItem, "noteRow_" + index) }

        function typeText(sheet, text) {
            const area = inEditor(sheet, "noteTextArea")
            tryVerify(function() { return area.activeFocus })
            area.text = text
        }

        function test_1_emptyBookShowsTheEmptyText() {
            const sheet = openSheet()
            verify(findChild(sheet.contentItem, "emptyText").visible)
            verify(!row(sheet, 0))
        }

        function test_2_newNoteKeepsTheDraftAndCancelStoresNothing() {
            const sheet = openSheet()
            mouseClick(findChild(sheet.contentItem, "addNoteButton"))
            tryCompare(editor(sheet), "opened", true)
            compare(editor(sheet).title, "添加笔记")
            verify(inEditor(sheet, "quoteSection").visible)
            verify(inEditor(sheet, "colour_blue").checked)
            verify(!inEditor(sheet, "colour_yellow").checked)
            keyClick(Qt.Key_Escape)
            tryCompare(editor(sheet), "visible", false)
            verify(sheet.opened)
            compare(saveSpy.count, 0)
            const firstDraft = host.lastDraft

            // A fresh draft: new identifier, empty text.
            mouseClick(findChild(sheet.contentItem, "addNoteButton"))
            tryCompare(editor(sheet), "opened", true)
            verify(host.lastDraft.id !== firstDraft.id)
            compare(inEditor(sheet, "noteTextArea").text, "")
            typeText(sheet, "  \u3000一句话\n第二行 \n")
            mouseClick(inEditor(sheet, "colour_red"))
            verify(inEditor(sheet, "colour_red").checked)
            verify(!inEditor(sheet, "colour_blue").checked)
            mouseClick(findChild(editor(sheet).contentItem, "sheetConfirmButton"))
            tryCompare(editor(sheet), "visible", false)
            verify(sheet.opened)

            compare(saveSpy.count, 1)
            const saved = saveSpy.signalArguments[0][0]
            const draft = host.lastDraft
            for (const key of ["id", "createdAt", "quote", "progress", "location",
                               "textRangeLocation", "textRangeLength"])
                compare(saved[key], draft[key], key)
            compare(saved.note, "一句话\n第二行")
            compare(saved.color, "red")
            // Storing is the reader's part.
            compare(testSupport.notes(host.bookId).length, 0)
            testSupport.storeNote(host.bookId, saved)
            tryVerify(function() { return row(sheet, 0) })
        }

        function test_3_saveNeedsTextOrAnExcerpt() {
            const sheet = openSheet()
            const plain = testSupport.draft(800000100, "", "yellow", 0.1)
            sheet.makeDraft = function() { return plain }
            mouseClick(findChild(sheet.contentItem, "addNoteButton"))
            tryCompare(editor(sheet), "opened", true)
            const save = findChild(editor(sheet).contentItem, "sheetConfirmButton")
            verify(!inEditor(sheet, "quoteSection").visible)
            verify(!save.enabled)
            typeText(sheet, " \u3000\u2028\u0085\n")
            verify(!save.enabled)
            typeText(sheet, "想法")
            verify(save.enabled)
            mouseClick(findChild(editor(sheet).contentItem, "sheetCancelButton"))
            tryCompare(editor(sheet), "visible", false)
            compare(saveSpy.count, 0)
        }

        function test_4_editKeepsPlaceDateAndAnchors() {
            testSupport.storeNote(host.bookId, testSupport.draft(700000000, "春眠不觉晓", "green", 0.125))
            const sheet = openSheet()
            const before = testSupport.notes(host.bookId)
            compare(before.length, 2)
            // Newest first: the older note is the second row.
            const older = row(sheet, 1)
            compare(findChild(older, "percentLabel").text, "13%")
            mouseDrag(older, 20, older.height / 2, 200, 0)
            tryCompare(older.swipe, "complete", true)
            mouseClick(older.swipe.leftItem)
            tryCompare(editor(sheet), "opened", true)
            compare(editor(sheet).title, "编辑笔记")
            compare(inEditor(sheet, "quoteText").text, "春眠不觉晓")
            verify(inEditor(sheet, "colour_green").checked)
            typeText(sheet, "改写 ")
            mouseClick(inEditor(sheet, "colour_yellow"))
            mouseClick(findChild(editor(sheet).contentItem, "sheetConfirmButton"))
            tryCompare(editor(sheet), "visible", false)

            const after = testSupport.notes(host.bookId)
            compare(after.length, 2)
            const expected = before[1]
            expected.note = "改写"
            expected.color = "yellow"
            compare(JSON.stringify(after[1]), JSON.stringify(expected))
            compare(JSON.stringify(after[0]), JSON.stringify(before[0]))
            tryCompare(findChild(row(sheet, 1), "noteTextLabel"), "text", "改写")
        }

        function test_5_rowShowsDotAndBarAndJumpsWithoutClosing() {
            const sheet = openSheet()
            const first = row(sheet, 0)
            verify(findChild(first, "highlightDot").visible)
            verify(findChild(first, "quoteBlock").visible)
            mouseClick(first, 40, 10)
            compare(jumpSpy.count, 1)
            compare(jumpSpy.signalArguments[0][0].id, testSupport.notes(host.bookId)[0].id)
            verify(sheet.opened)
            wait(150)
            testSupport.screenshot(host, "notes-sheet")
        }

        function test_6_bothDeletePathsAsk() {
            const sheet = openSheet()
            const dialog = findChild(sheet, "deleteDialog")
            // Swipe, then cancel: the note stays.
            const first = row(sheet, 0)
            mouseDrag(first, first.width - 20, first.height / 2, -200, 0)
            tryCompare(first.swipe, "complete", true)
            mouseClick(first.swipe.rightItem)
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "删除这条笔记？")
            testSupport.screenshot(host, "notes-delete-confirmation")
            mouseClick(findChild(dialog.footer, "cancelDeleteButton"))
            tryCompare(dialog, "visible", false)
            compare(testSupport.notes(host.bookId).length, 2)

            // The context menu, then delete.
            const count = testSupport.notes(host.bookId).length
            mouseClick(row(sheet, 0), 40, 10, Qt.RightButton)
            tryVerify(function() { return menuItem(row(sheet, 0), "删除笔记") !== null })
            mouseClick(menuItem(row(sheet, 0), "删除笔记"))
            tryCompare(dialog, "opened", true)
            mouseClick(findChild(dialog.footer, "confirmDeleteButton"))
            tryCompare(dialog, "visible", false)
            compare(testSupport.notes(host.bookId).length, count - 1)
        }

        function menuItem(rowItem, text) {
            for (let i = 0; i < rowItem.data.length; ++i) {
                const child = rowItem.data[i]
                if (child && child.itemAt !== undefined && child.opened) {
                    for (let j = 0; j < child.count; ++j)
                        if (child.itemAt(j).text === text)
                            return child.itemAt(j)
                }
            }
            return null
        }

        function test_8_rowParts_data() {
            return [
                { tag: "excerpt without anchors: bar, no dot", quote: "摘录", text: "", highlighted: false },
                { tag: "anchors without excerpt: dot, no bar", quote: "", text: "正文", highlighted: true },
                { tag: "neither: text only", quote: "", text: "正文", highlighted: false },
                { tag: "highlight without text", quote: "摘录", text: "", highlighted: true },
                { tag: "long highlight without text", quote: "庆历四年春，滕子京谪守巴陵郡。越明年，政通人和，百废具兴。乃重修岳阳楼，增其旧制，刻唐贤今人诗赋于其上，属予作文以记之。予观夫巴陵胜状，在洞庭一湖。衔远山，吞长江，浩浩汤汤，横无际涯；朝晖夕阴，气象万千。此则岳阳楼之大观也，前人之述备矣。", text: "", highlighted: true },
            ]
        }

        function test_8_rowParts(data) {
            const bookId = testSupport.makeBook("行" + data.tag)
            testSupport.storeNote(bookId, testSupport.note(1000, data.quote, data.text, "red", 0.5,
                                                           data.highlighted))
            const sheet = createTemporaryObject(sheetComponent, host, { bookId: bookId })
            sheet.presented = true
            tryCompare(sheet, "opened", true)
            const first = row(sheet, 0)
            verify(first)
            compare(findChild(first, "highlightDot").visible, data.highlighted)
            compare(findChild(first, "quoteBlock").visible, data.quote.length > 0)
            compare(findChild(first, "noteTextLabel").visible, data.text.length > 0)
            compare(findChild(first, "percentLabel").text, "50%")
            // No room kept for parts the row does not show.
            const column = findChild(first, "noteColumn")
            let shown = 0
            let count = 0
            for (let i = 0; i < column.children.length; ++i) {
                if (column.children[i].visible) {
                    shown += column.children[i].height
                    ++count
                }
            }
            compare(column.height, shown + column.spacing * (count - 1))
            verify(first.height <= column.height + first.topPadding + first.bottomPadding + 1)
            if (data.highlighted && data.text.length === 0)
                testSupport.screenshot(host, "notes-" + data.tag.replace(/ /g, "-"))
        }

        function test_7_editorScreenshot() {
            const sheet = openSheet()
            mouseClick(findChild(sheet.contentItem, "addNoteButton"))
            tryCompare(editor(sheet), "opened", true)
            typeText(sheet, "鸟声把人叫醒，春天就在窗外。")
            wait(150)
            testSupport.screenshot(host, "note-editor")
            keyClick(Qt.Key_Escape)
        }
    }
}

import QtQuick
import QtTest
import Quillmere

Item {
    id: host
    width: 600
    height: 200

    // The reader's side: its own position, bound into the scrubber.
    property real readerProgress: 0.25
    property var events: []

    ReadingProgressScrubber {
        id: scrubber
        x: 20
        y: 60
        width: 400
        progress: host.readerProgress
        label: Math.round(progress * 100) + "%"
        background: ReaderThemes.backgroundColor("paper")
        foreground: ReaderThemes.textColor("paper")
        onChange: value => host.events.push("change " + value)
        onEditingChanged: editing => host.events.push("editing " + editing + " at " + progress)
    }

    TestCase {
        name: "ReadingProgressScrubber"
        when: windowShown

        function slider() { return findChild(scrubber, "scrubberSlider") }

        function init() {
            host.readerProgress = 0.25
            host.events = []
        }

        function test_dragOrderAndExactEnds() {
            const s = slider()
            const y = s.height / 2
            mousePress(s, s.leftPadding + 0.5 * s.availableWidth, y)
            compare(host.events[0], "editing true at 0.25")
            mouseMove(s, s.leftPadding + 0.75 * s.availableWidth, y)
            mouseMove(s, s.width + 40, y)
            compare(scrubber.progress, 1)
            mouseRelease(s, s.width + 40, y)
            compare(host.events[host.events.length - 1], "editing false at 1")
            for (let i = 1; i < host.events.length - 1; ++i)
                verify(host.events[i].startsWith("change "), host.events[i])
            compare(host.events[host.events.length - 2], "change 1")

            host.events = []
            mousePress(s, s.leftPadding + 0.5 * s.availableWidth, y)
            mouseMove(s, -40, y)
            mouseRelease(s, -40, y)
            compare(scrubber.progress, 0)
            compare(host.events[0], "editing true at 1")
            compare(host.events[host.events.length - 2], "change 0")
            compare(host.events[host.events.length - 1], "editing false at 0")
        }

        function test_theReadersOwnChangesAreReported() {
            host.readerProgress = 0.5
            compare(host.events, ["change 0.5"])
            host.readerProgress = 0.5
            compare(host.events, ["change 0.5"])
            // A value outside 0...1 shows with the thumb at the end and is not written back.
            host.readerProgress = 1.3
            compare(slider().visualPosition, 1)
            compare(scrubber.progress, 1.3)
        }

        function test_labelKeepsItsWidth() {
            const label = findChild(scrubber, "scrubberLabel")
            host.readerProgress = 0.05
            const before = slider().x
            host.readerProgress = 0.55
            compare(slider().x, before)
            verify(label.width >= 42)
        }

        function test_labelDigitsTakeOneWidth() {
            const label = findChild(scrubber, "scrubberLabel")
            compare(label.font.weight, Font.Medium)
            const widths = []
            for (const text of ["11/300", "88/300", "10/100"]) {
                scrubber.label = text
                widths.push(label.implicitWidth)
            }
            compare(widths[1], widths[0])
            compare(widths[2], widths[0])
            scrubber.label = Qt.binding(() => Math.round(scrubber.progress * 100) + "%")
        }
    }
}

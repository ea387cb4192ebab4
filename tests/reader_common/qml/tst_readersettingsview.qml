import QtQuick
import QtQuick.Controls
import QtTest
import Quillmere

Item {
    id: host
    width: 900
    height: 1240

    Component {
        id: sheetComponent
        ReaderSettingsView {}
    }

    SignalSpy { id: chosenSpy; signalName: "encodingChosen" }

    TestCase {
        name: "ReaderSettingsView"
        when: windowShown

        function openSheet(properties) {
            const sheet = createTemporaryObject(sheetComponent, host, properties)
            verify(sheet)
            sheet.presented = true
            tryCompare(sheet, "opened", true)
            return sheet
        }

        function find(sheet, name) {
            const item = findChild(sheet.contentItem, name)
            verify(item, name)
            return item
        }

        function valueLabel(sheet, row) {
            return findChild(find(sheet, row), "valueLabel")
        }

        function test_storedSizeOutsideTheSliderIsShownAndKept() {
            testSupport.setStored("reader.fontSize", "40")
            testSupport.resetWrites()
            const sheet = openSheet({ format: "txt", encodingName: "UTF-8" })
            compare(valueLabel(sheet, "fontSizeRow").text, "40")
            const slider = findChild(find(sheet, "fontSizeRow"), "slider")
            compare(slider.value, 32)
            wait(50)
            compare(testSupport.writes("reader.fontSize"), 0)
            compare(testSupport.stored("reader.fontSize"), "40")
        }

        function test_aSliderMoveWritesItsKeyOnce_data() {
            return [
                { tag: "字号", row: "fontSizeRow", key: "reader.fontSize", start: "20", fraction: 0.5, expected: "23" },
                { tag: "行距", row: "lineHeightRow", key: "reader.lineHeight", start: "1.7", fraction: 0.3, expected: "1.5" },
                { tag: "段距", row: "spacingRow", key: "reader.paragraphSpacing", start: "0", fraction: 0.2, expected: "0.3" },
                { tag: "左右页边距", row: "marginRow", key: "reader.horizontalMargin", start: "22", fraction: 1.0, expected: "40" },
            ]
        }

        function test_aSliderMoveWritesItsKeyOnce(data) {
            testSupport.setStored(data.key, data.start)
            const sheet = openSheet({ format: "txt", encodingName: "UTF-8" })
            const slider = findChild(find(sheet, data.row), "slider")
            testSupport.resetWrites()
            const x = slider.leftPadding + data.fraction * slider.availableWidth
            mouseClick(slider, Math.min(x, slider.width - 1), slider.height / 2)
            compare(testSupport.writes(data.key), 1)
            const written = testSupport.stored(data.key)
            // On the step grid, without float noise, near where the click landed.
            verify(/^\d+(\.\d)?$/.test(written), written)
            verify(Math.abs(Number(written) - Number(data.expected)) <= slider.stepSize + 1e-9,
                   written + " for " + data.expected)
            compare(valueLabel(sheet, data.row).text,
                    data.row === "fontSizeRow" || data.row === "marginRow"
                        ? String(Math.trunc(Number(written))) : Number(written).toFixed(1))
        }

        function test_segmentsWriteAndUnknownThemeChecksNone() {
            testSupport.setStored("reader.theme.epub", "blue")
            const sheet = openSheet({ format: "epub", themeKey: "reader.theme.epub" })
            const picker = find(sheet, "themePicker")
            for (const theme of ["paper", "sepia", "green", "night"])
                verify(!findChild(picker, "segment_" + theme).checked, theme)
            compare(find(sheet, "preview").color, ReaderThemes.backgroundColor("paper"))
            testSupport.resetWrites()
            mouseClick(findChild(picker, "segment_night"))
            compare(testSupport.stored("reader.theme.epub"), "night")
            compare(testSupport.writes("reader.theme.epub"), 1)
            compare(testSupport.writes("reader.theme.txt"), 0)
            verify(findChild(picker, "segment_night").checked)
            verify(!findChild(picker, "segment_paper").checked)
            compare(find(sheet, "preview").color, ReaderThemes.backgroundColor("night"))
        }

        function test_encodingPickerCallsBackOncePerRealChange() {
            const sheet = openSheet({ format: "txt", encodingName: "", textEncoding: "GB18030",
                                      encodingChoiceOffered: true })
            chosenSpy.clear()
            chosenSpy.target = sheet
            const picker = find(sheet, "encodingPicker")
            compare(picker.currentText, "GB18030")
            compare(chosenSpy.count, 0)

            function pick(index) {
                picker.popup.open()
                tryCompare(picker.popup, "opened", true)
                const delegate = picker.popup.contentItem.itemAtIndex(index)
                verify(delegate)
                mouseClick(delegate)
                tryCompare(picker.popup, "visible", false)
            }
            pick(4)
            compare(chosenSpy.count, 0)
            pick(0)
            compare(chosenSpy.count, 1)
            compare(chosenSpy.signalArguments[0][0], "")
            compare(picker.currentText, "自动检测")
            pick(5)
            compare(chosenSpy.count, 2)
            compare(chosenSpy.signalArguments[1][0], "Big5")
        }

        function test_sections_data() {
            return [
                { tag: "EPUB", format: "epub", encodingName: "", offered: false,
                  shown: ["typesetSection", "backgroundSection"],
                  hidden: ["textLayoutSection", "fontSection", "fileInfoSection", "encodingSection"],
                  footnote: "EPUB 的字体" },
                { tag: "TXT not decoded", format: "txt", encodingName: "", offered: true,
                  shown: ["typesetSection", "backgroundSection", "encodingSection"],
                  hidden: ["textLayoutSection", "fontSection", "fileInfoSection"],
                  footnote: "TXT 支持" },
                { tag: "TXT decoded", format: "txt", encodingName: "GB18030", offered: true,
                  shown: ["typesetSection", "textLayoutSection", "fontSection", "backgroundSection",
                          "fileInfoSection", "encodingSection"],
                  hidden: [], footnote: "TXT 支持" },
            ]
        }

        function test_sections(data) {
            const sheet = openSheet({ format: data.format, encodingName: data.encodingName,
                                      encodingChoiceOffered: data.offered,
                                      themeKey: "reader.theme." + data.format })
            for (const name of data.shown)
                verify(find(sheet, name).visible, name)
            for (const name of data.hidden)
                verify(!find(sheet, name).visible, name)
            verify(find(sheet, "footnote").text.startsWith(data.footnote))
            if (data.encodingName.length > 0)
                compare(find(sheet, "encodingNameLabel").text, data.encodingName)
        }

        function test_doneAndEscapeResetTheFlag() {
            const sheet = openSheet({ format: "epub", themeKey: "reader.theme.epub" })
            let dismissed = 0
            sheet.dismissed.connect(function() { dismissed++; sheet.presented = false })
            mouseClick(findChild(sheet.contentItem, "sheetConfirmButton"))
            tryCompare(sheet, "visible", false)
            compare(dismissed, 1)
            compare(sheet.presented, false)
            sheet.presented = true
            tryCompare(sheet, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(sheet, "visible", false)
            compare(dismissed, 2)
            sheet.presented = true
            tryCompare(sheet, "opened", true)
            mouseClick(host, 5, 5)
            tryCompare(sheet, "visible", false)
            compare(dismissed, 3)
        }

        function test_screenshots_data() {
            return [ { tag: "paper" }, { tag: "sepia" }, { tag: "green" }, { tag: "night" } ]
        }

        function test_screenshots(data) {
            testSupport.setStored("reader.theme.txt", data.tag)
            testSupport.setStored("reader.fontSize", "20")
            testSupport.setStored("reader.lineHeight", "1.7")
            testSupport.setStored("reader.horizontalMargin", "22")
            testSupport.setStored("reader.paragraphSpacing", "0")
            testSupport.setStored("reader.paragraphIndent", data.tag === "sepia" ? "true" : "false")
            testSupport.setStored("reader.fontFace", data.tag === "green" ? "kaiti" : "system")
            const sheet = openSheet({ format: "txt", encodingName: "UTF-8", textEncoding: "",
                                      encodingChoiceOffered: true,
                                      preferredHeight: 1200 })
            wait(250)
            testSupport.screenshot(host, "reader-settings-" + data.tag)
            const preview = find(sheet, "preview")
            // The window as a person sees it, sampled inside the preview's padding.
            const image = grabImage(host)
            const point = preview.mapToItem(null, 5, preview.height / 2)
            compare(String(image.pixel(point.x, point.y)), String(ReaderThemes.backgroundColor(data.tag)))
        }
    }
}

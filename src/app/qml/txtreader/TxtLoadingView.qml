import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// What the page shows while the text is read and organised: "正在打开…", then a bar with the
// percentage, then "正在整理文本…".
ColumnLayout {
    id: loading

    // TxtReaderController.LoadPhase
    property int phase: TxtReaderController.Opening
    property real progress: 0
    property string text
    property string percentText
    property color ink: "black"

    spacing: 12
    opacity: 0.65

    BusyIndicator {
        objectName: "loadingIndicator"
        Layout.alignment: Qt.AlignHCenter
        visible: loading.phase !== TxtReaderController.ReadingFile
        running: visible
        implicitWidth: 36
        implicitHeight: 36
        palette.dark: loading.ink
    }

    ProgressBar {
        id: bar
        objectName: "loadingBar"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 220
        visible: loading.phase === TxtReaderController.ReadingFile
        from: 0
        to: 1
        value: loading.progress
        background: Rectangle {
            implicitWidth: 220
            implicitHeight: 4
            radius: 2
            color: Style.tint(loading.ink, Style.progressTrackAlpha)
        }
        contentItem: Item {
            implicitWidth: 220
            implicitHeight: 4
            Rectangle {
                width: bar.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: loading.ink
            }
        }
    }

    Text {
        objectName: "loadingText"
        Layout.alignment: Qt.AlignHCenter
        text: loading.text
        textFormat: Text.PlainText
        font: ReaderFontFaces.uiFont(Style.footnote)
        color: loading.ink
    }

    Text {
        objectName: "loadingPercent"
        Layout.alignment: Qt.AlignHCenter
        visible: loading.phase === TxtReaderController.ReadingFile
        text: loading.percentText
        textFormat: Text.PlainText
        // Digits of one width, so the number does not shake as it grows.
        font.family: "Noto Sans Mono CJK SC"
        font.pixelSize: Style.footnote
        color: loading.ink
    }
}

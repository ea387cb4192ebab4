import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Quillmere

// Why the book cannot be shown: a warning sign, "无法打开这本书" and the message of the load.
ColumnLayout {
    id: panel

    property string title
    property string message
    property color ink: "black"

    spacing: 14

    IconImage {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 34
        Layout.preferredHeight: 34
        sourceSize.width: 68
        sourceSize.height: 68
        source: "qrc:/resources/txt-icons/exclamationmark.triangle.svg"
        color: panel.ink
    }
    Text {
        objectName: "failureTitle"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: panel.width
        text: panel.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: ReaderFontFaces.uiFont(Style.body, true)
        color: panel.ink
    }
    Text {
        objectName: "failureMessage"
        Layout.fillWidth: true
        text: panel.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font: ReaderFontFaces.uiFont(Style.footnote)
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.ceil(fontMetrics.height) + 3
        color: panel.ink
        FontMetrics {
            id: fontMetrics
            font: ReaderFontFaces.uiFont(Style.footnote)
        }
    }
}

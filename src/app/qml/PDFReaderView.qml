import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere
import "shelf"
import "shelf/ShelfStyle.js" as ShelfStyle

// The PDF reader's screen for one PDF book, in its loading state. It shows the live copy of its book and leads back to the shelf only through "关闭".
Rectangle {
    id: reader
    objectName: "PDFReaderView"
    property var book: ({})
    signal dismiss()

    color: AppTheme.background
    focus: true

    LiveBook {
        id: live
        appState: AppState
        fallback: reader.book
    }

    // Loading the document starts here, and counts as opening the book once more.
    Component.onCompleted: live.markOpened()

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 52
        color: AppTheme.card

        ToolButton {
            objectName: "readerClose"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon.source: "qrc:/resources/icons/xmark.svg"
            icon.color: ShelfStyle.primary(Appearance.dark)
            Accessible.name: qsTr("关闭")
            ToolTip.text: qsTr("关闭")
            ToolTip.visible: hovered
            onClicked: reader.dismiss()
        }
        Text {
            anchors.centerIn: parent
            width: parent.width - 140
            horizontalAlignment: Text.AlignHCenter
            text: live.book.title !== undefined ? live.book.title : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: ShelfStyle.sans
            font.pixelSize: ShelfStyle.headline
            font.weight: Font.DemiBold
            color: ShelfStyle.primary(Appearance.dark)
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: true
    }
}

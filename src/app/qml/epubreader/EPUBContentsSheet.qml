import QtQuick
import QtQuick.Controls
import Quillmere

// "目录": the book's contents as an indented list. A tap hands the row back to the reader, which
// closes the sheet and goes there; "完成" only closes it.
ReaderSheet {
    id: root

    property EpubTocModel contents: null

    signal selected(int row)

    title: qsTr("目录")

    ListView {
        id: list
        objectName: "epubContentsList"
        anchors.fill: parent
        clip: true
        model: root.contents
        ScrollBar.vertical: ScrollBar {}

        delegate: ItemDelegate {
            id: row
            objectName: "epubContentsRow"
            required property int index
            required property string title
            required property int depth
            width: list.width
            leftPadding: 20 + depth * 16
            rightPadding: 20
            contentItem: Text {
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: ReaderFontFaces.uiFont(17)
                color: root.primaryText
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                color: row.down ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
                Rectangle {
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.right: parent.right
                    height: 1
                    color: root.separator
                }
            }
            onClicked: root.selected(index)
        }
    }
}

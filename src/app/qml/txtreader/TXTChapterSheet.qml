import QtQuick
import QtQuick.Controls
import Quillmere

// "目录": the detected chapter headings in text order. A tap only reports the row; the reader
// closes the sheet and scrolls.
ReaderSheet {
    id: root

    property TxtChapterListModel chapters: null

    signal chapterSelected(int row)

    title: chapters ? chapters.title : qsTr("目录")

    ListView {
        id: list
        objectName: "chapterList"
        anchors.fill: parent
        clip: true
        model: root.chapters && !root.chapters.isEmpty ? root.chapters : null
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        header: Item {
            width: list.width
            height: root.chapters && !root.chapters.isEmpty ? headerLabel.implicitHeight + 26 : 0
            Label {
                id: headerLabel
                objectName: "chapterHeader"
                visible: root.chapters && !root.chapters.isEmpty
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 32
                anchors.bottomMargin: 6
                text: root.chapters ? root.chapters.headerText : ""
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: root.secondaryText
            }
        }

        delegate: ItemDelegate {
            id: row
            required property int index
            required property string title
            objectName: "chapterRow_" + index
            width: list.width - 32
            x: 16
            leftPadding: 16
            rightPadding: 16
            topPadding: 11
            bottomPadding: 11
            focusPolicy: Qt.StrongFocus
            background: Rectangle {
                color: row.down ? Qt.darker(AppTheme.card, 1.06) : AppTheme.card
                Rectangle {
                    visible: row.index > 0
                    x: 16
                    width: parent.width - 16
                    height: 1
                    color: root.separator
                }
            }
            contentItem: Label {
                objectName: "chapterTitle"
                text: row.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                font.pixelSize: 17
                color: root.primaryText
            }
            onClicked: root.chapterSelected(index)
        }

        footer: Item { width: list.width; height: 16 }
    }

    Label {
        objectName: "chapterEmptyText"
        visible: !root.chapters || root.chapters.isEmpty
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        text: root.chapters ? root.chapters.emptyText : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        lineHeight: 1.25
        font.pixelSize: 13
        color: root.secondaryText
    }
}

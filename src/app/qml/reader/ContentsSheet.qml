import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// "目录": a reader's contents in reading order, indented by depth, under the model's header. A
// row that leads nowhere is listed but can't be chosen. A tap only reports the row; the reader
// closes the sheet and goes there. "完成" only closes it.
ReaderSheet {
    id: root

    property ContentsModel model: null

    // The model's header is empty without rows.
    readonly property bool hasHeader: model !== null && model.headerText.length > 0

    signal selected(int row)

    title: model ? model.title : qsTr("目录")

    ListView {
        id: list
        objectName: "contentsList"
        anchors.fill: parent
        clip: true
        model: root.model && !root.model.isEmpty ? root.model : null
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        header: Item {
            width: list.width
            height: root.hasHeader ? headerLabel.implicitHeight + 26 : 0
            Label {
                id: headerLabel
                objectName: "contentsHeader"
                visible: root.hasHeader
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 32
                anchors.bottomMargin: 6
                text: root.model ? root.model.headerText : ""
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: root.secondaryText
            }
        }

        delegate: ItemDelegate {
            id: row
            required property int index
            required property string title
            required property int depth
            required property bool selectable
            required property string detail
            objectName: "contentsRow_" + index
            width: list.width - 32
            x: 16
            enabled: selectable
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
            contentItem: RowLayout {
                spacing: 8
                Label {
                    objectName: "contentsTitle"
                    Layout.fillWidth: true
                    Layout.leftMargin: row.depth * 16
                    text: row.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: root.model && root.model.titleLineLimit > 0
                        ? root.model.titleLineLimit : 2147483647
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    font.pixelSize: 17
                    color: row.selectable ? root.primaryText : root.secondaryText
                }
                // Page numbers in digits of equal width.
                TabularText {
                    objectName: "contentsDetail"
                    visible: row.detail.length > 0
                    text: row.detail
                    font: ReaderFontFaces.uiFont(Style.caption)
                    color: root.secondaryText
                }
            }
            onClicked: root.selected(index)
        }

        footer: Item { width: list.width; height: 16 }
    }

    Label {
        objectName: "contentsEmptyText"
        visible: (!root.model || root.model.isEmpty) && text.length > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        text: root.model ? root.model.emptyText : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        lineHeight: 1.25
        font.pixelSize: 13
        color: root.secondaryText
    }
}

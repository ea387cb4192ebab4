import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// "目录": the document's own outline, flattened in reading order. Entries without a page are
// listed but can't be chosen. The sheet never closes itself on a choice: the reader does.
ReaderSheet {
    id: root

    // Maps of itemId, title, depth, hasPage, pageText.
    property var items: []
    property string header: ""

    signal selected(int row)

    title: qsTr("目录")

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 18

            Item { Layout.preferredHeight: 2 }

            Label {
                objectName: "emptyOutlineText"
                visible: root.items.length === 0
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: qsTr("这个 PDF 没有内置目录。\n可以在导出 PDF 时勾选「书签/目录」，再导入试试。")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: root.secondaryText
            }

            FormSection {
                objectName: "outlineSection"
                visible: root.items.length > 0
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: root.header

                Repeater {
                    model: root.items
                    delegate: ItemDelegate {
                        id: row
                        required property int index
                        required property var modelData
                        objectName: "outlineRow_" + index
                        Layout.fillWidth: true
                        enabled: modelData.hasPage
                        padding: 0
                        topPadding: 4
                        bottomPadding: 4
                        background: Rectangle {
                            color: row.down ? Qt.rgba(0, 0, 0, 0.05) : "transparent"
                            Rectangle {
                                visible: row.index > 0
                                width: parent.width
                                height: 1
                                color: root.separator
                            }
                        }
                        onClicked: root.selected(index)

                        contentItem: RowLayout {
                            spacing: 8
                            Label {
                                Layout.fillWidth: true
                                Layout.leftMargin: row.modelData.depth * 16
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.pixelSize: 17
                                color: row.modelData.hasPage ? root.primaryText : root.secondaryText
                            }
                            Label {
                                visible: row.modelData.hasPage
                                text: row.modelData.pageText
                                font.pixelSize: 12
                                color: root.secondaryText
                            }
                        }
                    }
                }
            }

            Item { Layout.preferredHeight: 12 }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// "搜索": full-text search over the open PDF. It searches after a pause in typing and lists at
// most 200 hits by page; choosing one hands it to the reader, which closes the sheet.
ReaderSheet {
    id: root

    property PdfSearchSession session: null

    signal selected(int index)

    title: qsTr("搜索")

    onOpened: field.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        TextField {
            id: field
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: qsTr("搜索 PDF 内容")
            text: root.session ? root.session.query : ""
            onTextEdited: if (root.session) root.session.query = text
            font.pixelSize: 17
            selectByMouse: true
        }

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: scroll.availableWidth
                spacing: 10

                readonly property int listState: root.session ? root.session.state : PdfSearchSession.Prompt

                Label {
                    objectName: "searchPrompt"
                    visible: parent.listState === PdfSearchSession.Prompt
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    text: qsTr("输入关键词搜索 PDF 全文。")
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: root.secondaryText
                }
                RowLayout {
                    objectName: "searchingRow"
                    visible: parent.listState === PdfSearchSession.Searching
                    Layout.leftMargin: 20
                    spacing: 10
                    BusyIndicator { running: parent.visible; implicitWidth: 22; implicitHeight: 22 }
                    Label { text: qsTr("正在搜索…"); font.pixelSize: 13; color: root.secondaryText }
                }
                Label {
                    objectName: "notFoundText"
                    visible: parent.listState === PdfSearchSession.NotFound
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    text: root.session ? root.session.notFoundText : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: root.secondaryText
                }

                FormSection {
                    objectName: "resultsSection"
                    visible: parent.listState === PdfSearchSession.Results
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    header: root.session ? root.session.headerText : ""

                    Repeater {
                        model: root.session ? root.session.results : []
                        delegate: ItemDelegate {
                            id: row
                            required property int index
                            required property var modelData
                            objectName: "searchRow_" + index
                            Layout.fillWidth: true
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
                            contentItem: ColumnLayout {
                                spacing: 4
                                Label {
                                    text: row.modelData.pageText
                                    font.pixelSize: 12
                                    color: AppTheme.accent
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: row.modelData.text
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 3
                                    elide: Text.ElideRight
                                    font.pixelSize: 15
                                    color: root.primaryText
                                }
                            }
                        }
                    }
                }

                Item { Layout.preferredHeight: 12 }
            }
        }
    }
}

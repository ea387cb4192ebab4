import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// "搜索": the book's full text searched as the user types. A tap hands the match back to the
// reader, which closes the sheet and goes there; "完成" only closes it.
ReaderSheet {
    id: root

    property EpubSearchSession session: null

    signal selected(int row)

    title: qsTr("搜索")

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TextField {
            id: field
            objectName: "epubSearchField"
            Layout.fillWidth: true
            Layout.margins: 16
            placeholderText: qsTr("搜索 EPUB 内容")
            font: ReaderFontFaces.uiFont(17)
            text: root.session ? root.session.query : ""
            onTextEdited: if (root.session) root.session.query = text
            focus: true
        }

        RowLayout {
            objectName: "epubSearchNotice"
            visible: root.session !== null && root.session.notice.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 10
            BusyIndicator {
                visible: root.session !== null && root.session.isSearching && root.session.count === 0
                running: visible
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
            }
            Text {
                Layout.fillWidth: true
                text: root.session ? root.session.notice : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: ReaderFontFaces.uiFont(13)
                color: root.secondaryText
            }
        }

        Text {
            objectName: "epubSearchHeader"
            visible: root.session !== null && root.session.count > 0 && root.session.notice.length === 0
            Layout.leftMargin: 20
            Layout.bottomMargin: 6
            text: root.session ? root.session.header : ""
            textFormat: Text.PlainText
            font: ReaderFontFaces.uiFont(13)
            color: root.secondaryText
        }

        ListView {
            id: list
            objectName: "epubSearchResults"
            visible: root.session !== null && root.session.notice.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.session ? root.session.results : []
            ScrollBar.vertical: ScrollBar {}

            delegate: ItemDelegate {
                id: row
                required property int index
                required property var modelData
                width: list.width
                leftPadding: 20
                rightPadding: 20
                topPadding: 10
                bottomPadding: 10
                contentItem: ColumnLayout {
                    spacing: 4
                    Text {
                        visible: row.modelData.title.length > 0
                        Layout.fillWidth: true
                        text: row.modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: ReaderFontFaces.uiFont(12).family
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: AppTheme.accent
                    }
                    // Built from escaped book text: only our own <b> is markup.
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.snippet
                        textFormat: Text.StyledText
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        font: ReaderFontFaces.uiFont(15)
                        color: root.primaryText
                    }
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
}

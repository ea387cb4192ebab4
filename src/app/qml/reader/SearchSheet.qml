import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// "搜索": the book's text searched as the user types, the words and waits of its format coming
// from the session. A tap only reports the hit; the reader closes the sheet and goes there;
// "完成" only closes it.
ReaderSheet {
    id: root

    property SearchSession session: null

    signal selected(int resultId)

    title: session ? session.title : qsTr("搜索")

    onOpened: field.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TextField {
            id: field
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 8
            placeholderText: root.session ? root.session.prompt : ""
            text: root.session ? root.session.query : ""
            font.pixelSize: 17
            color: root.primaryText
            placeholderTextColor: root.secondaryText
            selectByMouse: true
            leftPadding: 12
            background: Rectangle {
                implicitHeight: 38
                radius: 10
                color: Style.tertiaryFill(Appearance.dark)
            }
            onTextEdited: if (root.session) root.session.query = text
        }

        // The hint, the wait, a failure or the not-found line: whatever shows instead of hits.
        RowLayout {
            objectName: "searchNotice"
            visible: root.session !== null && root.session.notice.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 8
            spacing: 10

            BusyIndicator {
                objectName: "searchBusy"
                visible: root.session !== null && root.session.state === SearchSession.Searching
                running: visible
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
            }
            Label {
                objectName: "searchMessage"
                Layout.fillWidth: true
                text: root.session ? root.session.notice : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: root.secondaryText
            }
        }

        ListView {
            id: list
            objectName: "resultList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            visible: root.session !== null && root.session.notice.length === 0
            model: root.session ? root.session.results : null
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            header: Item {
                width: list.width
                height: headerLabel.implicitHeight + 16
                Label {
                    id: headerLabel
                    objectName: "resultHeader"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 32
                    anchors.bottomMargin: 6
                    text: root.session ? root.session.headerText : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: root.secondaryText
                }
            }

            delegate: ItemDelegate {
                id: row
                required property int index
                required property int resultId
                required property string snippet
                required property string label
                objectName: "resultRow_" + index
                width: list.width - 32
                x: 16
                leftPadding: 16
                rightPadding: 16
                topPadding: 10
                bottomPadding: 10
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
                contentItem: ColumnLayout {
                    spacing: 4
                    // The section or page of the hit, where the format has one.
                    Label {
                        objectName: "resultLabel"
                        visible: row.label.length > 0
                        Layout.fillWidth: true
                        text: row.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        font.weight: root.session && root.session.semiboldLabels ? Font.DemiBold : Font.Normal
                        color: AppTheme.accent
                    }
                    // Styled snippets are built from escaped book text: only their own <b> is markup.
                    Label {
                        objectName: "resultSnippet"
                        Layout.fillWidth: true
                        text: row.snippet
                        textFormat: root.session && root.session.styledSnippets ? Text.StyledText : Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        font.pixelSize: 15
                        color: root.primaryText
                    }
                }
                onClicked: root.selected(resultId)
            }

            footer: Item { width: list.width; height: 16 }
        }

        Item {
            visible: !list.visible
            Layout.fillHeight: true
        }
    }
}

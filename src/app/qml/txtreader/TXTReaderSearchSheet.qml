import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// "搜索": the book's text searched as the user types. A tap only reports the hit; the reader
// closes the sheet and selects it in the text.
ReaderSheet {
    id: root

    // A TxtSearchSession over the book text.
    property TxtSearchSession session: null

    signal resultSelected(int resultId)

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
                color: Appearance.dark ? Qt.rgba(0.46, 0.46, 0.50, 0.24) : Qt.rgba(0.46, 0.46, 0.50, 0.12)
            }
            onTextEdited: if (root.session) root.session.query = text
        }

        Label {
            objectName: "searchMessage"
            visible: root.session && root.session.state !== TxtSearchSession.Results
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 8
            text: !root.session ? ""
                  : root.session.state === TxtSearchSession.Hint ? root.session.hintText
                  : root.session.notFoundText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: root.secondaryText
        }

        ListView {
            id: list
            objectName: "resultList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            visible: root.session && root.session.state === TxtSearchSession.Results
            model: visible ? root.session.results : []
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
                required property var modelData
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
                contentItem: Label {
                    objectName: "resultSnippet"
                    text: row.modelData.snippet
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    font.pixelSize: 15
                    color: root.primaryText
                }
                onClicked: root.resultSelected(modelData.id)
            }

            footer: Item { width: list.width; height: 16 }
        }

        Item {
            visible: !list.visible
            Layout.fillHeight: true
        }
    }
}

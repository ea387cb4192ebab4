import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// "书签": one book's bookmarks, newest first. Adding and jumping go back to the reader; deleting
// goes to the library at once, without asking.
ReaderSheet {
    id: root

    property string bookId

    signal addRequested()
    // The tapped bookmark in its stored form (a map); the reader closes the sheet, then jumps.
    signal jumpRequested(var bookmark)

    title: qsTr("书签")

    BookmarksModel {
        id: bookmarks
        appState: AppState
        bookId: root.bookId
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 18

            Item { Layout.preferredHeight: 2 }

            FormSection {
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                ItemDelegate {
                    objectName: "addBookmarkButton"
                    Layout.fillWidth: true
                    leftPadding: 0
                    icon.source: "qrc:/resources/reader-icons/bookmark.fill.svg"
                    icon.color: "transparent"
                    icon.width: 20
                    icon.height: 20
                    text: qsTr("添加当前位置")
                    palette.text: AppTheme.accent
                    palette.windowText: AppTheme.accent
                    background: null
                    onClicked: root.addRequested()
                }
            }

            FormSection {
                objectName: "savedSection"
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("已保存")

                Label {
                    objectName: "emptyText"
                    visible: bookmarks.count === 0
                    Layout.fillWidth: true
                    text: qsTr("还没有书签。读到想记住的位置时，点「添加当前位置」。")
                    wrapMode: Text.Wrap
                    font.pixelSize: Style.footnote
                    color: root.secondaryText
                }

                Repeater {
                    model: bookmarks
                    delegate: SwipeDelegate {
                        id: row
                        required property int index
                        required property string bookmarkId
                        required property string title
                        required property string dateText
                        required property string percentText
                        objectName: "bookmarkRow_" + index
                        Layout.fillWidth: true
                        padding: 0
                        topPadding: 2
                        bottomPadding: 2
                        clip: true
                        background: Rectangle {
                            color: AppTheme.card
                            Rectangle {
                                visible: row.index > 0
                                width: parent.width
                                height: 1
                                color: root.separator
                            }
                        }
                        focusPolicy: Qt.StrongFocus

                        onClicked: {
                            if (swipe.position !== 0)
                                swipe.close()
                            else
                                root.jumpRequested(bookmarks.bookmarkAt(index))
                        }
                        onPressAndHold: rowMenu.popup()
                        Keys.onMenuPressed: rowMenu.popup()
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: rowMenu.popup()
                        }
                        Menu {
                            id: rowMenu
                            objectName: "bookmarkMenu"
                            font: ReaderFontFaces.uiFont(Style.subheadline)
                            MenuItem {
                                objectName: "deleteBookmarkItem"
                                text: qsTr("删除书签")
                                icon.source: "qrc:/resources/reader-icons/trash.svg"
                                icon.color: "#ff3b30"
                                palette.windowText: "#ff3b30"
                                onTriggered: bookmarks.remove(row.bookmarkId)
                            }
                        }

                        swipe.right: AbstractButton {
                            objectName: "swipeRightAction"
                            width: 84
                            height: row.height
                            anchors.right: parent ? parent.right : undefined
                            background: Rectangle { color: "#ff3b30" }
                            contentItem: Item {
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 4
                                    Image {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 16; height: 16
                                        sourceSize.width: 32
                                        sourceSize.height: 32
                                        source: "qrc:/resources/reader-icons/trash.svg"
                                    }
                                    Label { text: qsTr("删除"); color: "white"; font.pixelSize: Style.subheadline }
                                }
                            }
                            onClicked: bookmarks.remove(row.bookmarkId)
                        }

                        contentItem: RowLayout {
                            spacing: 12
                            Image {
                                Layout.preferredWidth: 16
                                Layout.preferredHeight: 16
                                sourceSize.width: 32
                                sourceSize.height: 32
                                source: "qrc:/resources/reader-icons/bookmark.fill.svg"
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 3
                                Label {
                                    objectName: "titleLabel"
                                    Layout.fillWidth: true
                                    text: row.title
                                    textFormat: Text.PlainText
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    font.pixelSize: Style.body
                                    color: root.primaryText
                                }
                                Label {
                                    text: row.dateText
                                    font.pixelSize: Style.caption2
                                    color: root.secondaryText
                                }
                            }
                            TabularText {
                                objectName: "percentLabel"
                                text: row.percentText
                                font: ReaderFontFaces.uiFont(Style.caption)
                                color: root.secondaryText
                            }
                            Image {
                                Layout.preferredWidth: 9
                                Layout.preferredHeight: 9
                                sourceSize.width: 18
                                sourceSize.height: 18
                                source: "qrc:/resources/reader-icons/chevron.right.svg"
                            }
                        }
                    }
                }
            }

            Item { Layout.preferredHeight: 12 }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// "笔记": one book's notes and highlights, newest first, read from the library on every change.
// The reader supplies new drafts and stores new notes; edits and deletions go to the library
// from here. The sheet never closes itself on a tap: the reader does, then jumps.
ReaderSheet {
    id: root

    property string bookId
    // Returns the new note the reader proposes, in its stored form (a map).
    property var makeDraft: function() { return ({}) }

    // A new note, in its stored form, for the reader to store.
    signal saveRequested(var note)
    signal jumpRequested(var note)

    title: qsTr("笔记")

    ReadingNotesModel {
        id: notes
        appState: AppState
        bookId: root.bookId
        onNewNoteSaved: note => root.saveRequested(note)
    }

    component RowMenu: Menu {
        id: menu
        property string noteId
        font: ReaderFontFaces.uiFont(Style.subheadline)
        MenuItem {
            text: qsTr("编辑笔记")
            icon.source: "qrc:/resources/reader-icons/pencil.svg"
            icon.color: root.primaryText
            onTriggered: notes.beginEdit(menu.noteId)
        }
        MenuItem {
            text: qsTr("删除笔记")
            icon.source: "qrc:/resources/reader-icons/trash.svg"
            icon.color: "#ff3b30"
            palette.windowText: "#ff3b30"
            onTriggered: notes.requestDeletion(menu.noteId)
        }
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
                    objectName: "addNoteButton"
                    Layout.fillWidth: true
                    leftPadding: 0
                    icon.source: "qrc:/resources/reader-icons/square.and.pencil.svg"
                    icon.color: "transparent"
                    icon.width: 20
                    icon.height: 20
                    text: qsTr("添加笔记 / 摘录")
                    palette.text: AppTheme.accent
                    palette.windowText: AppTheme.accent
                    background: null
                    onClicked: notes.beginNewNote(root.makeDraft()) // qmllint disable type
                }
            }

            FormSection {
                objectName: "savedSection"
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("已保存")

                Label {
                    objectName: "emptyText"
                    visible: notes.count === 0
                    Layout.fillWidth: true
                    text: qsTr("还没有笔记。读到想记下的句子时，点「添加笔记 / 摘录」。")
                    wrapMode: Text.Wrap
                    font.pixelSize: Style.footnote
                    color: root.secondaryText
                }

                Repeater {
                    model: notes
                    delegate: SwipeDelegate {
                        id: row
                        required property int index
                        required property string noteId
                        required property string quote
                        required property string noteText
                        required property bool hasHighlight
                        required property color highlightColor
                        required property string dateText
                        required property string percentText
                        objectName: "noteRow_" + index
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
                                root.jumpRequested(notes.noteAt(index))
                        }
                        onPressAndHold: rowMenu.popup()
                        Keys.onMenuPressed: rowMenu.popup()
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: rowMenu.popup()
                        }
                        RowMenu {
                            id: rowMenu
                            noteId: row.noteId
                        }

                        swipe.left: AbstractButton {
                            objectName: "swipeLeftAction"
                            width: 84
                            height: row.height
                            background: Rectangle { color: AppTheme.accent }
                            contentItem: Item {
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 4
                                    Image {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 16; height: 16
                                        sourceSize.width: 32
                                        sourceSize.height: 32
                                        source: "qrc:/resources/reader-icons/pencil.svg"
                                    }
                                    Label { text: qsTr("编辑"); color: "white"; font.pixelSize: Style.subheadline }
                                }
                            }
                            onClicked: {
                                row.swipe.close()
                                notes.beginEdit(row.noteId)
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
                            onClicked: {
                                row.swipe.close()
                                notes.requestDeletion(row.noteId)
                            }
                        }

                        contentItem: RowLayout {
                            spacing: 8
                            Rectangle {
                                objectName: "highlightDot"
                                visible: row.hasHighlight
                                Layout.alignment: Qt.AlignTop
                                Layout.topMargin: 6
                                implicitWidth: 8
                                implicitHeight: 8
                                radius: 4
                                color: row.highlightColor
                            }
                            ColumnLayout {
                                objectName: "noteColumn"
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignTop
                                spacing: 6
                                Item {
                                    objectName: "quoteBlock"
                                    visible: row.quote.length > 0
                                    Layout.fillWidth: true
                                    implicitHeight: quoteLabel.implicitHeight
                                    Rectangle {
                                        objectName: "quoteBar"
                                        width: 3
                                        height: parent.height
                                        color: Style.tint(row.highlightColor, Style.quoteBarAlpha)
                                    }
                                    Label {
                                        id: quoteLabel
                                        x: 10
                                        width: parent.width - 10
                                        text: row.quote
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 3
                                        elide: Text.ElideRight
                                        font.pixelSize: Style.subheadline
                                        color: root.primaryText
                                    }
                                }
                                Label {
                                    objectName: "noteTextLabel"
                                    visible: row.noteText.length > 0
                                    Layout.fillWidth: true
                                    text: row.noteText
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 4
                                    elide: Text.ElideRight
                                    font.pixelSize: Style.subheadline
                                    color: root.secondaryText
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 8
                                    Label {
                                        text: row.dateText
                                        font.pixelSize: Style.caption2
                                        color: root.secondaryText
                                    }
                                    Item { Layout.fillWidth: true }
                                    TabularText {
                                        objectName: "percentLabel"
                                        text: row.percentText
                                        font: ReaderFontFaces.uiFont(Style.caption2)
                                        color: root.secondaryText
                                    }
                                    Image {
                                        width: 9; height: 9
                                        sourceSize.width: 18
                                        sourceSize.height: 18
                                        Layout.preferredWidth: 9
                                        Layout.preferredHeight: 9
                                        source: "qrc:/resources/reader-icons/chevron.right.svg"
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Item { Layout.preferredHeight: 12 }
        }
    }

    NoteEditorSheet {
        id: editorSheet
        objectName: "noteEditor"
        parent: root.parent
        presented: notes.editorOpen
        title: notes.editorTitle
        quote: notes.editorQuote
        initialText: notes.editorText
        initialColor: notes.editorColor
        onSaved: (text, color) => notes.saveEditor(text, color)
        onDismissed: notes.cancelEditor()
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteDialog"
        parent: root.parent
        anchors.centerIn: parent
        z: 3
        modal: true
        width: 320
        title: qsTr("删除这条笔记？")
        font: ReaderFontFaces.uiFont(Style.subheadline)
        closePolicy: Popup.CloseOnEscape
        padding: 20
        topPadding: 8
        onClosed: notes.cancelDeletion()

        background: Rectangle {
            radius: 12
            color: AppTheme.card
            border.color: Style.panelBorder
        }
        header: Label {
            padding: 20
            bottomPadding: 0
            text: deleteDialog.title
            font.pixelSize: Style.body
            font.bold: true
            color: root.primaryText
        }

        Connections {
            target: notes
            function onDeletionChanged() {
                if (notes.deletionPending)
                    deleteDialog.open()
                else
                    deleteDialog.close()
            }
        }

        Label {
            width: parent.width
            text: qsTr("摘录、笔记正文与高亮都会被移除，无法恢复。")
            wrapMode: Text.Wrap
            font.pixelSize: Style.footnote
        }

        footer: DialogButtonBox {
            padding: 12
            background: null
            Button {
                flat: true
                objectName: "cancelDeleteButton"
                text: qsTr("取消")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable type
            }
            Button {
                flat: true
                objectName: "confirmDeleteButton"
                text: qsTr("删除")
                palette.buttonText: "#ff3b30"
                palette.windowText: "#ff3b30"
                font.bold: true
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole // qmllint disable type
                onClicked: notes.confirmDeletion()
            }
        }
        onRejected: notes.cancelDeletion()
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// Writes or changes one note's text and picks its colour; the excerpt is shown, never changed.
// Each opening starts from the values given. It stores nothing itself: "保存" reports the trimmed
// text and the colour, and whoever opened it closes it.
ReaderSheet {
    id: root

    property string quote: ""
    property string initialText: ""
    property string initialColor: "yellow"

    signal saved(string text, string color)

    preferredWidth: 520
    preferredHeight: 560
    z: 2
    cancelText: qsTr("取消")
    confirmText: qsTr("保存")
    confirmEnabled: editor.canSave
    closesOnConfirm: false
    onConfirmed: root.saved(editor.savedText(), editor.color)

    // A fresh start for every note. Bound rather than copied: the values given may settle just
    // after the sheet is asked to open.
    onAboutToShow: {
        editor.color = Qt.binding(function() { return root.initialColor })
        textArea.text = Qt.binding(function() { return root.initialText })
    }
    onOpened: textArea.forceActiveFocus()

    NoteEditorModel {
        id: editor
        quote: root.quote
        color: root.initialColor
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
                objectName: "quoteSection"
                visible: editor.showsQuote
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("摘录")
                Label {
                    objectName: "quoteText"
                    Layout.fillWidth: true
                    text: root.quote
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Style.subheadline
                    color: root.primaryText
                }
            }

            FormSection {
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("高亮颜色")
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 2
                    Layout.bottomMargin: 2
                    spacing: 18
                    Repeater {
                        model: HighlightColors.allCases
                        delegate: AbstractButton {
                            id: swatch
                            required property string modelData
                            objectName: "colour_" + modelData
                            implicitWidth: 28
                            implicitHeight: 28
                            checked: editor.color === modelData
                            Accessible.name: HighlightColors.title(modelData)
                            Accessible.role: Accessible.RadioButton
                            Accessible.checked: checked
                            background: Rectangle {
                                radius: 14
                                color: HighlightColors.color(swatch.modelData)
                                border.width: 1
                                border.color: Style.swatchBorder
                            }
                            contentItem: Item {
                                Image {
                                    anchors.centerIn: parent
                                    visible: swatch.checked
                                    width: 14
                                    height: 14
                                    sourceSize.width: 28
                                    sourceSize.height: 28
                                    source: "qrc:/resources/reader-icons/checkmark.svg"
                                }
                            }
                            onClicked: editor.color = modelData
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
            }

            FormSection {
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("笔记")
                TextArea {
                    id: textArea
                    objectName: "noteTextArea"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 150
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    font.pixelSize: Style.body
                    color: root.primaryText
                    background: null
                    text: root.initialText
                    onTextChanged: editor.text = text
                }
            }

            Item { Layout.preferredHeight: 12 }
        }
    }
}

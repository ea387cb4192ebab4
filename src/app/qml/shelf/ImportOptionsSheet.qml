import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// "导入选项": one encoding picker per picked TXT file, the other files listed. Only explicit
// choices are handed on; a file left on "自动检测" is detected.
Popup {
    id: sheet
    objectName: "importOptionsSheet"
    palette.windowText: Style.primary(Appearance.dark)
    palette.text: Style.primary(Appearance.dark)
    palette.buttonText: Style.primary(Appearance.dark)
    palette.brightText: Style.primary(Appearance.dark)
    palette.placeholderText: Style.secondary(Appearance.dark)
    palette.base: AppTheme.card
    palette.window: AppTheme.card
    palette.button: Style.tertiaryFill(Appearance.dark)
    palette.mid: Style.tertiary(Appearance.dark)
    palette.dark: Style.secondary(Appearance.dark)
    palette.light: AppTheme.card
    palette.highlight: AppTheme.accent
    palette.highlightedText: "white"
    property var paths: []
    signal importConfirmed(ImportSelections selections)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(560, parent ? parent.width - 48 : 560)
    height: Math.min(implicitHeight, parent ? parent.height - 48 : implicitHeight)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    font.family: Style.sans

    ImportSelections {
        id: selections
        paths: sheet.paths
    }
    property alias selections: selections

    background: Rectangle {
        radius: 14
        color: AppTheme.background
        border.color: Style.panelBorder
    }

    contentItem: ColumnLayout {
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            Button {
                objectName: "importCancel"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                text: qsTr("取消")
                font.pixelSize: Style.body
                palette.buttonText: AppTheme.accentText
                palette.windowText: AppTheme.accentText
                onClicked: sheet.close()
            }
            Label {
                anchors.centerIn: parent
                text: qsTr("导入选项")
                textFormat: Text.PlainText
                font.pixelSize: Style.headline
                font.weight: Font.DemiBold
            }
            Button {
                objectName: "importConfirm"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                text: qsTr("导入")
                font.pixelSize: Style.body
                font.weight: Font.DemiBold
                palette.buttonText: AppTheme.accentText
                palette.windowText: AppTheme.accentText
                onClicked: {
                    sheet.importConfirmed(selections)
                    sheet.close()
                }
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: sections.implicitHeight
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                id: sections
                width: parent.width
                spacing: 6

                Label {
                    visible: selections.textPaths.length > 0
                    Layout.leftMargin: 32
                    Layout.topMargin: 12
                    text: qsTr("TXT 文本编码")
                    textFormat: Text.PlainText
                    font.pixelSize: Style.footnote
                    color: Style.secondary(Appearance.dark)
                }
                Rectangle {
                    visible: selections.textPaths.length > 0
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.preferredHeight: textColumn.implicitHeight
                    radius: 10
                    color: AppTheme.card
                    Column {
                        id: textColumn
                        width: parent.width
                        Repeater {
                            model: selections.textPaths
                            delegate: RowLayout {
                                id: textRow
                                required property string modelData
                                required property int index
                                objectName: "encodingRow_" + index
                                width: textColumn.width
                                height: 48
                                spacing: 12
                                Label {
                                    Layout.fillWidth: true
                                    Layout.leftMargin: 16
                                    text: selections.fileName(textRow.modelData)
                                    textFormat: Text.PlainText
                                    elide: Text.ElideMiddle
                                    font.pixelSize: Style.body
                                }
                                ComboBox {
                                    id: encodingPickerList
                                    objectName: "encodingPicker"
                                    Layout.rightMargin: 10
                                    Layout.preferredWidth: 150
                                    model: selections.encodingOptions
                                    textRole: "text"
                                    valueRole: "value"
                                    font.pixelSize: Style.subheadline
                                    currentIndex: {
                                        selections.selectionCount
                                        return Math.max(0, indexOfValue(selections.encoding(textRow.modelData)))
                                    }
                                    onActivated: selections.setEncoding(textRow.modelData, currentValue)
                                    // The row under the pointer is tinted, the chosen one marked:
                                    // dark text on both, never white on the card.
                                    delegate: ItemDelegate {
                                        id: option
                                        required property var modelData
                                        required property int index
                                        objectName: "encodingOption_" + index
                                        width: ListView.view ? ListView.view.width : implicitWidth
                                        height: 34
                                        leftPadding: 30
                                        text: modelData.text
                                        font.pixelSize: Style.subheadline
                                        highlighted: encodingPickerList.highlightedIndex === index
                                        readonly property bool current: encodingPickerList.currentIndex === index
                                        contentItem: Text {
                                            text: option.text
                                            textFormat: Text.PlainText
                                            font: option.font
                                            color: Style.primary(Appearance.dark)
                                            verticalAlignment: Text.AlignVCenter
                                            elide: Text.ElideRight
                                        }
                                        indicator: Text {
                                            x: 10
                                            anchors.verticalCenter: parent.verticalCenter
                                            visible: option.current
                                            text: "✓"
                                            font.family: Style.sans
                                            font.pixelSize: Style.subheadline
                                            color: AppTheme.accentText
                                        }
                                        background: Rectangle {
                                            radius: 6
                                            color: option.highlighted || option.down
                                                   ? Style.tint(AppTheme.accent, Style.optionHighlightAlpha) : "transparent"
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                Label {
                    visible: selections.textPaths.length > 0
                    Layout.fillWidth: true
                    Layout.leftMargin: 32
                    Layout.rightMargin: 32
                    wrapMode: Text.Wrap
                    text: qsTr("自动检测支持 UTF-8、UTF-16（含无 BOM）、GB18030 与 Big5。如果打开后是乱码，可以在这里手动指定编码。")
                    textFormat: Text.PlainText
                    font.pixelSize: Style.footnote
                    color: Style.secondary(Appearance.dark)
                }

                Label {
                    visible: selections.otherPaths.length > 0
                    Layout.leftMargin: 32
                    Layout.topMargin: 14
                    text: qsTr("其他文件")
                    textFormat: Text.PlainText
                    font.pixelSize: Style.footnote
                    color: Style.secondary(Appearance.dark)
                }
                Rectangle {
                    visible: selections.otherPaths.length > 0
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 20
                    Layout.preferredHeight: otherColumn.implicitHeight
                    radius: 10
                    color: AppTheme.card
                    Column {
                        id: otherColumn
                        width: parent.width
                        Repeater {
                            model: selections.otherPaths
                            delegate: RowLayout {
                                id: otherRow
                                required property string modelData
                                required property int index
                                objectName: "otherRow_" + index
                                width: otherColumn.width
                                height: 44
                                Label {
                                    Layout.fillWidth: true
                                    Layout.leftMargin: 16
                                    text: selections.fileName(otherRow.modelData)
                                    textFormat: Text.PlainText
                                    elide: Text.ElideMiddle
                                    maximumLineCount: 1
                                    font.pixelSize: Style.body
                                }
                                Label {
                                    Layout.rightMargin: 16
                                    text: qsTr("自动")
                                    textFormat: Text.PlainText
                                    font.pixelSize: Style.body
                                    color: Style.secondary(Appearance.dark)
                                }
                            }
                        }
                    }
                }
                Item { Layout.preferredHeight: 8 }
            }
        }
    }
}

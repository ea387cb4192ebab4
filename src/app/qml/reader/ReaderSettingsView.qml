import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// "阅读设置": every control writes its stored setting at once, so the reader behind the sheet
// redraws while the user drags. The only call back to the reader is an encoding change.
ReaderSheet {
    id: root

    // "reader.theme.txt" from the text reader, "reader.theme.epub" from the EPUB reader.
    property string themeKey: "reader.theme.txt"
    // "txt" or "epub".
    property string format: "txt"
    // The encoding the text was decoded with; empty until then and after a failed decode.
    property string encodingName: ""
    // The book's stored override when the sheet opens (raw value; empty for detection).
    property string textEncoding: ""
    // The reader takes encoding choices (the text reader does).
    property bool encodingChoiceOffered: false

    // A raw encoding value, empty for detection; only for a real change.
    signal encodingChosen(string encoding)

    title: qsTr("阅读设置")
    preferredHeight: 720

    ReaderSettings {
        id: settings
        themeKey: root.themeKey
    }

    ReaderSettingsSheetModel {
        id: sheetModel
        settings: settings
        format: root.format
        encodingName: root.encodingName
        textEncoding: root.textEncoding
        encodingChoiceOffered: root.encodingChoiceOffered
        onTextEncodingChosen: encoding => root.encodingChosen(encoding)
    }

    // A label with its value, and below it a slider that writes only what the user moves to.
    component SettingSlider: ColumnLayout {
        id: row
        property string label
        property string valueText
        property real value
        property real from
        property real to
        property real stepSize
        signal picked(real value)

        Layout.fillWidth: true
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: row.label
                color: root.primaryText
            }
            Item { Layout.fillWidth: true }
            Label {
                objectName: "valueLabel"
                text: row.valueText
                color: root.secondaryText
            }
        }
        Slider {
            id: slider
            objectName: "slider"
            Layout.fillWidth: true
            from: row.from
            to: row.to
            stepSize: row.stepSize
            snapMode: Slider.SnapAlways
            value: row.value
            palette.dark: AppTheme.accent
            // A stored value outside the range shows clamped; only a move writes.
            onMoved: row.picked(sheetModel.snapped(value, from, to, stepSize))
        }
    }

    // One checkable segment per value; none is checked for a stored value that names none.
    component SegmentedPicker: Rectangle {
        id: picker
        property var values: []
        property var titleOf: function(value) { return value }
        property string current
        signal picked(string value)

        Layout.fillWidth: true
        implicitHeight: 34
        radius: 8
        color: root.dark ? "#2c2c2e" : "#ebe7dd"

        ButtonGroup { id: group; exclusive: true }

        RowLayout {
            anchors.fill: parent
            anchors.margins: 2
            spacing: 2
            Repeater {
                model: picker.values
                delegate: AbstractButton {
                    id: segment
                    required property string modelData
                    objectName: "segment_" + modelData
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    checkable: true
                    checked: picker.current === modelData
                    ButtonGroup.group: group
                    text: picker.titleOf(modelData) // qmllint disable type
                    Accessible.role: Accessible.RadioButton
                    contentItem: Label {
                        text: segment.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: Style.footnote
                        font.bold: segment.checked
                        color: root.primaryText
                    }
                    background: Rectangle {
                        radius: 6
                        color: segment.checked ? (root.dark ? "#5a5a5e" : "#ffffff") : "transparent"
                        border.color: segment.checked ? Style.controlBorder : "transparent"
                    }
                    onClicked: {
                        picker.picked(modelData)
                        checked = Qt.binding(function() { return picker.current === segment.modelData })
                    }
                }
            }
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
                objectName: "typesetSection"
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("排版")
                SettingSlider {
                    objectName: "fontSizeRow"
                    label: qsTr("字号")
                    valueText: sheetModel.fontSizeText
                    value: settings.fontSize
                    from: 14; to: 32; stepSize: 1
                    onPicked: value => settings.fontSize = value
                }
                SettingSlider {
                    objectName: "lineHeightRow"
                    label: qsTr("行距")
                    valueText: sheetModel.lineHeightText
                    value: settings.lineHeight
                    from: 1.2; to: 2.2; stepSize: 0.1
                    onPicked: value => settings.lineHeight = value
                }
            }

            FormSection {
                objectName: "textLayoutSection"
                visible: sheetModel.showsTextLayout
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("TXT 版式")
                SettingSlider {
                    objectName: "marginRow"
                    label: qsTr("左右页边距")
                    valueText: sheetModel.horizontalMarginText
                    value: settings.horizontalMargin
                    from: 12; to: 40; stepSize: 1
                    onPicked: value => settings.horizontalMargin = value
                }
                SettingSlider {
                    objectName: "spacingRow"
                    label: qsTr("段距")
                    valueText: sheetModel.paragraphSpacingText
                    value: settings.paragraphSpacing
                    from: 0; to: 1.5; stepSize: 0.1
                    onPicked: value => settings.paragraphSpacing = value
                }
            }

            FormSection {
                objectName: "fontSection"
                visible: sheetModel.showsFontSection
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("字体")
                SegmentedPicker {
                    objectName: "fontFacePicker"
                    Accessible.name: qsTr("字体")
                    values: ReaderFontFaces.allCases
                    titleOf: function(value) { return ReaderFontFaces.title(value) }
                    current: settings.fontFace
                    onPicked: value => settings.fontFace = value
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("首行缩进两字")
                        color: root.primaryText
                    }
                    Switch {
                        objectName: "indentSwitch"
                        checked: settings.paragraphIndent
                        palette.dark: AppTheme.accent
                        onToggled: settings.paragraphIndent = checked
                    }
                }
            }

            FormSection {
                objectName: "backgroundSection"
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("背景")
                SegmentedPicker {
                    objectName: "themePicker"
                    Accessible.name: qsTr("阅读背景")
                    values: ReaderThemes.allCases
                    titleOf: function(value) { return ReaderThemes.title(value) }
                    current: settings.theme
                    onPicked: value => settings.theme = value
                }
                Rectangle {
                    objectName: "preview"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    implicitHeight: previewText.implicitHeight + 28
                    radius: 12
                    color: sheetModel.previewBackgroundColor
                    border.color: Style.panelBorder

                    FontMetrics {
                        id: previewMetrics
                        font: sheetModel.previewFont
                    }
                    Text {
                        id: previewText
                        objectName: "previewText"
                        anchors.fill: parent
                        anchors.margins: 14
                        text: sheetModel.previewText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: sheetModel.previewFont
                        color: sheetModel.previewTextColor
                        lineHeightMode: Text.FixedHeight
                        lineHeight: previewMetrics.height + sheetModel.previewLineSpacing
                    }
                }
            }

            FormSection {
                objectName: "fileInfoSection"
                visible: sheetModel.showsFileInfo
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("文件信息")
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        text: qsTr("文本编码")
                        color: root.primaryText
                    }
                    Item { Layout.fillWidth: true }
                    Label {
                        objectName: "encodingNameLabel"
                        text: root.encodingName
                        textFormat: Text.PlainText
                        color: root.secondaryText
                    }
                }
            }

            FormSection {
                objectName: "encodingSection"
                visible: sheetModel.showsEncodingPicker
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                header: qsTr("TXT 文本编码")
                footer: qsTr("自动检测支持 UTF-8、UTF-16（含无 BOM）、GB18030 与 Big5。如果打开后是乱码，请在这里手动指定编码。")
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("读取编码")
                        color: root.primaryText
                    }
                    ComboBox {
                        objectName: "encodingPicker"
                        Accessible.name: qsTr("读取编码")
                        implicitWidth: 160
                        model: sheetModel.encodingTitles
                        currentIndex: sheetModel.selectedEncodingIndex
                        onActivated: index => sheetModel.chooseEncodingAt(index)
                    }
                }
            }

            Label {
                objectName: "footnote"
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                text: sheetModel.footnote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Style.footnote
                color: root.secondaryText
            }

            Item { Layout.preferredHeight: 12 }
        }
    }
}

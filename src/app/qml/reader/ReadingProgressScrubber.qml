import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// The floating capsule over the bottom of a page: a short label and a slider over the whole book.
// It shows the value the reader binds to `progress` and reports drags and changes; where the
// reader goes is the reader's business.
Item {
    id: root

    // A fraction 0...1; values outside show with the thumb at the end.
    property alias progress: state.progress
    // Shown verbatim.
    property string label
    property color background: "white"
    property color foreground: "black"

    // After every change of the value, the reader's own changes included.
    signal change(real value)
    // True when a drag starts; false when it ends, with `progress` at its final value.
    signal editingChanged(bool editing)

    implicitWidth: row.implicitWidth + 28
    implicitHeight: row.implicitHeight + 18

    ProgressScrubberState {
        id: state
        onChange: value => root.change(value)
        onEditingChanged: editing => root.editingChanged(editing)
    }

    // Black at 12 %, blurred over about 8 px, 2 px down: faint layers growing outwards.
    Item {
        objectName: "scrubberShadow"
        anchors.fill: capsule
        anchors.topMargin: 2
        anchors.bottomMargin: -2
        Repeater {
            model: 8
            Rectangle {
                required property int index
                readonly property real grow: -4 + index
                x: -grow
                y: -grow
                width: parent.width + 2 * grow
                height: parent.height + 2 * grow
                radius: Math.max(0, 16 + grow)
                color: Style.capsuleShadowLayer
            }
        }
    }
    Rectangle {
        id: capsule
        anchors.fill: parent
        radius: 16
        color: Style.tint(root.background, Style.capsuleAlpha)
        border.width: 1
        border.color: Style.tint(root.foreground, Style.capsuleEdgeAlpha)
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 9
        anchors.bottomMargin: 9
        spacing: 10

        // Medium weight, digits in cells of one width so the label keeps its size.
        TabularText {
            objectName: "scrubberLabel"
            Layout.minimumWidth: 42
            text: root.label
            font: {
                const face = ReaderFontFaces.uiFont(Style.caption2)
                return Qt.font({ family: face.family, pixelSize: Style.caption2, weight: Font.Medium })
            }
            color: Style.tint(root.foreground, Style.capsuleTextAlpha)
        }

        Slider {
            id: slider
            objectName: "scrubberSlider"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: state.progress
            Accessible.name: qsTr("阅读进度")
            focusPolicy: Qt.NoFocus
            palette.dark: AppTheme.accent

            background: Rectangle {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: 4
                radius: 2
                color: Style.tint(root.foreground, Style.trackAlpha)
                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: AppTheme.accent
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: 18
                height: 18
                radius: 9
                color: "white"
                border.color: Style.thumbBorder
            }

            onPressedChanged: pressed ? state.beginEditing() : state.endEditing(value)
            onMoved: state.userMoved(value)
        }
    }
}

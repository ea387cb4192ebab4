import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Quillmere

// A toolbar button of the text reader: its symbol only, its label for accessibility and as the
// tooltip.
ToolButton {
    id: button

    property string symbol
    property string label
    property color tint: "black"

    // A click leaves the keys with the page.
    focusPolicy: Qt.NoFocus
    implicitWidth: 40
    implicitHeight: 40
    display: AbstractButton.IconOnly
    text: label
    Accessible.name: label
    ToolTip.text: label
    ToolTip.visible: tip.shown && label.length > 0
    ToolTip.delay: 600
    BarTip { id: tip; button: button }

    contentItem: Item {
        IconImage {
            anchors.centerIn: parent
            width: 22
            height: 22
            sourceSize.width: 44
            sourceSize.height: 44
            source: "qrc:/resources/txt-icons/" + button.symbol + ".svg"
            color: button.tint
            opacity: button.enabled ? 1 : 0.3
        }
    }
    background: Rectangle {
        radius: 8
        color: button.down ? Style.tint(button.tint, Style.pressedAlpha)
                           : button.hovered ? Style.tint(button.tint, Style.hoveredAlpha)
                                            : "transparent"
    }
}

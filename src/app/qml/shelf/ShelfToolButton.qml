import QtQuick
import QtQuick.Controls
import Quillmere

// An icon-only toolbar button in the accent colour; its name is spoken and shown on hover.
ToolButton {
    id: button
    property string symbol
    property string label
    // False while a menu is open: a tooltip must not draw over it.
    property bool toolTipAllowed: true
    icon.source: symbol.length > 0 ? "qrc:/resources/icons/" + symbol + ".svg" : ""
    icon.color: AppTheme.accent
    icon.width: 24
    icon.height: 24
    Accessible.name: label
    ToolTip.text: label
    ToolTip.visible: hovered && toolTipAllowed && label.length > 0
    ToolTip.delay: 600
    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        radius: 10
        color: button.down ? Style.tertiaryFill(Appearance.dark)
                           : (button.hovered ? Style.hoverWash : "transparent")
    }
}

import QtQuick
import QtQuick.Templates as T

// Whether a reader bar button shows its tooltip: while hovered, until it is pressed. The press
// that opens a sheet ends the tip; it comes back only after the pointer has left and returned.
QtObject {
    id: tip
    required property T.AbstractButton button
    property bool pressedHere: false
    readonly property bool shown: button.hovered && !pressedHere

    readonly property Connections watch: Connections {
        target: tip.button
        function onPressedChanged() {
            if (tip.button.pressed)
                tip.pressedHere = true
        }
        function onHoveredChanged() {
            if (!tip.button.hovered)
                tip.pressedHere = false
        }
    }
}

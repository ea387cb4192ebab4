import QtQuick
import QtQuick.Templates as T

// Whether a reader bar button shows its tooltip: while hovered, until it is pressed. The press
// that opens a sheet ends the tip; it comes back only once the pointer has left the button and
// returned. A sheet over the button takes the hover away and gives it back without the pointer
// moving; that is no return. Placed inside the button, over all of it.
Item {
    id: tip
    required property T.AbstractButton button
    property bool pressedHere: false
    property point pressedAt: Qt.point(0, 0)
    readonly property bool shown: button.hovered && !pressedHere

    anchors.fill: parent

    Connections {
        target: tip.button
        function onPressedChanged() {
            if (!tip.button.pressed)
                return
            tip.pressedHere = true
            tip.pressedAt = tip.button.mapToItem(null, tip.button.pressX, tip.button.pressY)
        }
    }
    HoverHandler {
        onHoveredChanged: {
            if (!hovered || !tip.pressedHere)
                return
            const at = point.scenePosition
            if (Math.abs(at.x - tip.pressedAt.x) > 2 || Math.abs(at.y - tip.pressedAt.y) > 2)
                tip.pressedHere = false
        }
    }
}

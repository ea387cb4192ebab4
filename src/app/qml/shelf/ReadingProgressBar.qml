import QtQuick
import Quillmere

// Track and fill, both capsules; the fraction is clamped to 0...1.
Item {
    property real progress: 0
    readonly property real clamped: progress >= 1 ? 1 : (progress > 0 ? progress : 0)
    implicitHeight: 3

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Style.tertiaryFill(Appearance.dark)
    }
    Rectangle {
        objectName: "progressFill"
        width: parent.width * parent.clamped
        height: parent.height
        radius: height / 2
        color: AppTheme.accent
        visible: width > 0
    }
}

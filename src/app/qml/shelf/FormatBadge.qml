import QtQuick
import Quillmere

Rectangle {
    property alias text: label.text
    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: Style.tint(AppTheme.accent, Style.badgeAlpha)

    Text {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        font.family: Style.sans
        font.pixelSize: Style.caption2
        font.weight: Font.DemiBold
        color: AppTheme.accentText
    }
}

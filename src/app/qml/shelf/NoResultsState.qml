import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// Books exist but none passes the search and the facets.
Item {
    id: noResults
    signal clearRequested()

    ColumnLayout {
        anchors.centerIn: parent
        width: noResults.width - 56
        spacing: 14

        ShelfIcon {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 38
            Layout.preferredHeight: 38
            symbol: "books.vertical"
            color: Style.secondary(Appearance.dark)
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("没有符合条件的书")
            textFormat: Text.PlainText
            font.family: Style.sans
            font.pixelSize: Style.headline
            font.weight: Font.DemiBold
            color: Style.primary(Appearance.dark)
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("试试换个关键词，或清除格式 / 状态筛选。")
            textFormat: Text.PlainText
            font.family: Style.sans
            font.pixelSize: Style.footnote
            color: Style.secondary(Appearance.dark)
        }
        Button {
            id: clearButton
            objectName: "clearFiltersButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("清除筛选")
            font.family: Style.sans
            font.pixelSize: Style.subheadline
            palette.buttonText: AppTheme.accentText
            palette.windowText: AppTheme.accentText
            background: Rectangle {
                implicitWidth: 96
                implicitHeight: 36
                radius: 8
                color: Style.tint(AppTheme.accent, clearButton.down ? Style.tintedButtonPressedAlpha
                                                                  : Style.tintedButtonAlpha)
            }
            onClicked: noResults.clearRequested()
        }
    }
}

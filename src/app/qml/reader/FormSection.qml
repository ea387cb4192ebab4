import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// A group of rows on a card of a reader sheet, with an optional header above and footer below.
ColumnLayout {
    id: section
    property string header
    property string footer
    default property alias rows: card.data
    readonly property color secondaryText: Appearance.dark ? "#9a9a9f" : "#6c6c70"

    Layout.fillWidth: true
    spacing: 6

    Label {
        visible: section.header.length > 0
        Layout.leftMargin: 16
        text: section.header
        textFormat: Text.PlainText
        font.pixelSize: Style.footnote
        color: section.secondaryText
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 16
        radius: 10
        color: AppTheme.card
        border.color: Appearance.dark ? "#2c2c2e" : "#e6e1d6"

        ColumnLayout {
            id: card
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 10
        }
    }
    Label {
        visible: section.footer.length > 0
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        text: section.footer
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Style.caption
        color: section.secondaryText
    }
}

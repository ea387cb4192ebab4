import QtQuick
import QtQuick.Layouts
import Quillmere

// The card of one book: cover, title, author, badge with status, progress bar, chevron.
Rectangle {
    id: row
    property string title
    property string author
    property string formatName
    property string statusKind
    property string statusText
    property real progress
    property string initial
    property var coverColors: []
    property string coverSource
    property string summary

    implicitHeight: Math.max(64, column.implicitHeight) + 24
    radius: 16
    color: AppTheme.card

    Accessible.role: Accessible.Button
    Accessible.name: summary

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 14

        BookCoverView {
            objectName: "cover"
            Layout.preferredWidth: 46
            Layout.preferredHeight: 64
            Layout.alignment: Qt.AlignVCenter
            initial: row.initial
            colors: row.coverColors
            coverSource: row.coverSource
        }

        ColumnLayout {
            id: column
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 6

            Text {
                objectName: "title"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                font.family: Style.sans
                font.pixelSize: Style.headline
                font.weight: Font.DemiBold
                color: Style.primary(Appearance.dark)
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                objectName: "author"
                Layout.fillWidth: true
                visible: row.author.length > 0
                text: row.author
                textFormat: Text.PlainText
                font.family: Style.sans
                font.pixelSize: Style.caption
                color: Style.secondary(Appearance.dark)
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            RowLayout {
                spacing: 8
                FormatBadge { text: row.formatName }
                RowLayout {
                    spacing: 3
                    // Loaded only for finished books.
                    ShelfIcon {
                        visible: row.statusKind === "finished"
                        symbol: visible ? "checkmark.circle.fill" : ""
                        Layout.preferredWidth: 12
                        Layout.preferredHeight: 12
                        color: AppTheme.accentText
                    }
                    // Percentages in digits of one width.
                    TabularText {
                        objectName: "status"
                        text: row.statusText
                        font.family: Style.sans
                        font.pixelSize: Style.caption2
                        color: row.statusKind === "finished" ? AppTheme.accentText
                                                             : Style.secondary(Appearance.dark)
                    }
                }
            }
            ReadingProgressBar {
                Layout.fillWidth: true
                Layout.preferredHeight: 3
                progress: row.progress
            }
        }

        ShelfIcon {
            symbol: "chevron.right"
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            Layout.alignment: Qt.AlignVCenter
            color: Style.tertiary(Appearance.dark)
        }
    }
}

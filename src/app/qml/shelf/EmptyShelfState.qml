import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// The welcome panel of a library without any book.
Item {
    id: empty
    signal importRequested()
    signal samplesRequested()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(400, empty.width - 64)
        spacing: 18

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 96
            Layout.preferredHeight: 96
            radius: 48
            color: Style.tint(AppTheme.accent, Style.iconDiscAlpha)
            ShelfIcon {
                anchors.centerIn: parent
                width: 42; height: 42
                symbol: "books.vertical.fill"
                color: AppTheme.accent
            }
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("书架还是空的")
            textFormat: Text.PlainText
            font.family: Style.sans
            font.pixelSize: Style.title3
            font.weight: Font.DemiBold
            color: Style.primary(Appearance.dark)
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: Style.subheadline * 1.45 + 4
            text: qsTr("导入本机的 TXT、PDF 或 EPUB 文件开始阅读。\n内容只保存在这台设备上，不需要联网。")
            textFormat: Text.PlainText
            font.family: Style.sans
            font.pixelSize: Style.subheadline
            color: Style.secondary(Appearance.dark)
        }
        Button {
            id: importButton
            objectName: "importFilesButton"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.topMargin: 4
            topPadding: 12
            bottomPadding: 12
            text: qsTr("导入文件")
            icon.source: "qrc:/resources/icons/plus.svg"
            icon.color: "white"
            font.family: Style.sans
            font.pixelSize: Style.headline
            font.weight: Font.DemiBold
            palette.buttonText: "white"
            palette.windowText: "white"
            background: Rectangle {
                radius: 10
                color: importButton.down ? Qt.darker(AppTheme.accent, 1.2) : AppTheme.accent
            }
            onClicked: empty.importRequested()
        }
        Button {
            objectName: "samplesButton"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            text: qsTr("看看示例书")
            font.family: Style.sans
            font.pixelSize: Style.subheadline
            palette.buttonText: AppTheme.accentText
            palette.windowText: AppTheme.accentText
            onClicked: empty.samplesRequested()
        }
    }
}

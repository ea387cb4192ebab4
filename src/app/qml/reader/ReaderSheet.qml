import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// The one sheet of the readers: a modal card centred in the window with an inline title and one
// confirming button ("完成" unless told otherwise). Escape, a click outside or the button close
// it; every close is reported through dismissed(), where the presenter resets its flag.
Popup {
    id: sheet

    property string title
    // The presenter's flag: opens and closes the sheet.
    property bool presented: false
    property string confirmText: qsTr("完成")
    property bool confirmEnabled: true
    // A leading cancelling button, shown when set.
    property string cancelText: ""
    // "完成" only closes; a sheet whose button does more closes itself when done.
    property bool closesOnConfirm: true
    property int preferredWidth: 540
    property int preferredHeight: 640

    // Colours of the sheet's form, shared with what it holds.
    readonly property bool dark: Appearance.dark
    readonly property color primaryText: dark ? "#f2f2f2" : "#1c1c1e"
    readonly property color secondaryText: dark ? "#9a9a9f" : "#6c6c70"
    readonly property color tertiaryText: dark ? "#5f5f63" : "#b8b8be"
    readonly property color formBackground: AppTheme.background
    readonly property color rowBackground: AppTheme.card
    readonly property color separator: dark ? "#38383a" : "#e1ddd3"

    default property alias content: body.data

    signal dismissed()
    signal confirmed()
    signal cancelled()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    width: Math.min(preferredWidth, parent ? parent.width - 40 : preferredWidth)
    height: Math.min(preferredHeight, parent ? parent.height - 40 : preferredHeight)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    font: ReaderFontFaces.uiFont(Style.body)

    onPresentedChanged: presented ? open() : close()
    Component.onCompleted: if (presented) open()
    onClosed: dismissed()

    enter: Transition {
        enabled: !Appearance.reduceMotion
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 160 }
        NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 160; easing.type: Easing.OutQuad }
    }
    exit: Transition {
        enabled: !Appearance.reduceMotion
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
    }

    Overlay.modal: Rectangle { color: Style.scrim }

    background: Rectangle {
        radius: 14
        color: sheet.formBackground
        border.color: Style.panelBorder
    }

    contentItem: ColumnLayout {
        spacing: 0

        // The bar: title in the middle, cancel leading, confirm trailing.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 52

            Label {
                anchors.centerIn: parent
                width: parent.width - 2 * Math.max(cancelButton.width, confirmButton.width) - 32
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: sheet.title
                textFormat: Text.PlainText
                font.pixelSize: Style.body
                font.bold: true
                color: sheet.primaryText
            }

            ToolButton {
                id: cancelButton
                background: Rectangle {
                    radius: 6
                    color: cancelButton.down ? Style.pressedWash : "transparent"
                }
                objectName: "sheetCancelButton"
                visible: sheet.cancelText.length > 0
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.cancelText
                font.pixelSize: Style.body
                palette.buttonText: AppTheme.accent
                onClicked: {
                    sheet.cancelled()
                    sheet.close()
                }
            }

            ToolButton {
                id: confirmButton
                background: Rectangle {
                    radius: 6
                    color: confirmButton.down ? Style.pressedWash : "transparent"
                }
                objectName: "sheetConfirmButton"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.confirmText
                enabled: sheet.confirmEnabled
                font.pixelSize: Style.body
                font.bold: true
                palette.buttonText: AppTheme.accent
                palette.disabled.buttonText: sheet.tertiaryText
                onClicked: {
                    sheet.confirmed()
                    if (sheet.closesOnConfirm)
                        sheet.close()
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: sheet.separator
            }
        }

        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
        }
    }
}

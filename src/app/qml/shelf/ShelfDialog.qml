import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere

// A modal question with Chinese buttons: "取消" and one action, optionally with a text field.
// Any way of closing other than the action counts as cancelling.
Dialog {
    id: dialog
    palette.windowText: Style.primary(Appearance.dark)
    palette.text: Style.primary(Appearance.dark)
    palette.buttonText: Style.primary(Appearance.dark)
    palette.brightText: Style.primary(Appearance.dark)
    palette.placeholderText: Style.secondary(Appearance.dark)
    palette.base: AppTheme.card
    palette.window: AppTheme.card
    palette.button: Style.tertiaryFill(Appearance.dark)
    palette.mid: Style.tertiary(Appearance.dark)
    palette.dark: Style.secondary(Appearance.dark)
    palette.light: AppTheme.card
    palette.highlight: AppTheme.accent
    palette.highlightedText: "white"
    property string message
    property string acceptText
    property bool destructive: false
    property bool field: false
    property string fieldPlaceholder
    property alias fieldText: textField.text
    signal acceptedByUser()
    signal fieldEdited(string text)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, parent ? parent.width - 48 : 400)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 20
    font.family: Style.sans

    background: Rectangle {
        radius: 14
        color: AppTheme.card
        border.color: Style.panelBorder
    }

    header: Label {
        text: dialog.title
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        topPadding: 18
        font.pixelSize: Style.headline
        font.weight: Font.DemiBold
    }

    contentItem: ColumnLayout {
        spacing: 14
        Label {
            Layout.fillWidth: true
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Style.footnote
            color: Style.secondary(Appearance.dark)
        }
        TextField {
            id: textField
            objectName: "dialogField"
            visible: dialog.field
            Layout.fillWidth: true
            placeholderText: dialog.fieldPlaceholder
            font.pixelSize: Style.body
            selectByMouse: true
            onTextEdited: dialog.fieldEdited(text)
            onAccepted: acceptButton.clicked()
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignHCenter
        spacing: 12
        padding: 12
        background: Item {}
        Button {
            objectName: "dialogCancel"
            text: qsTr("取消")
            flat: true
            font.pixelSize: Style.body
            palette.buttonText: AppTheme.accent
            palette.windowText: AppTheme.accent
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable type
        }
        Button {
            id: acceptButton
            objectName: "dialogAccept"
            text: dialog.acceptText
            flat: true
            font.pixelSize: Style.body
            font.weight: Font.DemiBold
            palette.buttonText: dialog.destructive ? "#ff3b30" : AppTheme.accent
            palette.windowText: dialog.destructive ? "#ff3b30" : AppTheme.accent
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole // qmllint disable type
            onClicked: {
                dialog.acceptedByUser()
                dialog.close()
            }
        }
    }

    onOpened: if (field) { textField.forceActiveFocus(); textField.selectAll() }
}

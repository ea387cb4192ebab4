import QtQuick
import QtQuick.Controls
import Quillmere

// The window-wide "提示" alert of the application's message. It lies above readers and sheets,
// so no failure goes unseen; closing it clears only the message it was showing. Nothing of the
// library shows while the app is locked or the launch cover is up: the message waits meanwhile,
// and one open at the moment of locking is hidden and comes back after unlocking.
Dialog {
    id: alert
    objectName: "appAlert"
    palette.windowText: Appearance.dark ? "#ffffff" : "#000000"
    palette.text: Appearance.dark ? "#ffffff" : "#000000"
    palette.base: AppTheme.card
    palette.window: AppTheme.card
    property string shownMessage
    // The window sets this while its launch cover is on screen.
    property bool coverShown: false
    readonly property bool held: AppLock.isLocked || coverShown
    // Closed for the lock, not by the user: the message stays.
    property bool hiding: false

    parent: Overlay.overlay
    z: 1000
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 48 : 420)
    padding: 20
    topPadding: 18
    font.family: "Noto Sans CJK SC"

    background: Rectangle {
        radius: 14
        color: AppTheme.card
        border.color: Style.panelBorder
    }

    header: Label {
        text: qsTr("提示")
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        topPadding: 18
        font.family: "Noto Sans CJK SC"
        font.pixelSize: Style.body
        font.weight: Font.DemiBold
    }

    contentItem: Label {
        objectName: "appAlertMessage"
        text: alert.shownMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: lineCount > 1 ? Text.AlignLeft : Text.AlignHCenter
        font.family: "Noto Sans CJK SC"
        font.pixelSize: Style.subheadline
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignHCenter
        background: Item {}
        Button {
            objectName: "appAlertOK"
            text: qsTr("好")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable type
            font.family: "Noto Sans CJK SC"
            font.pixelSize: Style.body
            palette.buttonText: AppTheme.accent
            palette.windowText: AppTheme.accent
            flat: true
        }
    }

    function present() {
        if (!AppState.hasAlert || held)
            return
        shownMessage = AppState.alertMessage
        if (!opened && !visible)
            open()
    }

    onHeldChanged: {
        if (!held) {
            present()
        } else if (visible) {
            hiding = true
            close()
        }
    }

    onClosed: {
        if (hiding) {
            hiding = false
            if (!held)
                Qt.callLater(present) // qmllint disable type
            return
        }
        AppState.dismissAlert(shownMessage)
        // A message that arrived while this one was closing shows next.
        if (AppState.hasAlert)
            Qt.callLater(present) // qmllint disable type
    }

    Connections {
        target: AppState
        function onAlertMessageChanged() {
            if (AppState.hasAlert)
                alert.present()
        }
    }

    Component.onCompleted: present()
}

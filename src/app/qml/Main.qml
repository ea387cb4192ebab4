import QtQuick
import QtQuick.Controls
import Quillmere

ApplicationWindow {
    id: window
    width: 1100
    height: 760
    minimumWidth: 640
    minimumHeight: 480
    visible: true
    title: "墨舟"
    // Controls without a face of their own (dialogs, menus) must draw Chinese in SC shapes.
    font.family: "Noto Sans CJK SC"
    color: AppTheme.background
    palette.highlight: AppTheme.accent

    property bool showLaunchCover: true

    function dismissLaunchCover() {
        if (!showLaunchCover)
            return
        showLaunchCover = false
    }

    // The lock screen and the shelf are alternatives: locking discards the shelf, its sheets
    // and any open reader.
    Loader {
        id: content
        anchors.fill: parent
        source: AppLock.isLocked ? "lock/LockScreenView.qml" : "shelf/LibraryView.qml"
        onLoaded: {
            if (AppLock.isLocked && item.hasOwnProperty("autoFocus"))
                item.autoFocus = Qt.binding(function() { return !window.showLaunchCover })
        }
    }

    LaunchCoverView {
        id: launchCover
        anchors.fill: parent
        z: 10
        visible: opacity > 0
        opacity: window.showLaunchCover ? 1 : 0
        enabled: window.showLaunchCover
        onDismiss: window.dismissLaunchCover()
        Component.onCompleted: isVisible = true

        Behavior on opacity {
            enabled: !AppTheme.reduceMotion
            NumberAnimation { duration: 350; easing.type: Easing.OutQuad }
        }

    }

    Timer {
        interval: 1300
        running: true
        onTriggered: window.dismissLaunchCover()
    }

    // Above readers and sheets, so they never hide a message; it waits for the launch cover.
    AppAlertDialog {
        z: 1000
        coverShown: launchCover.visible
    }
}

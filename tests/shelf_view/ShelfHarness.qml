import QtQuick
import QtQuick.Controls
import Quillmere

// The shelf as the window shows it when unlocked, with the window-wide alert above it.
ApplicationWindow {
    width: 900
    height: 700
    visible: true
    color: AppTheme.background
    font.family: "Noto Sans CJK SC"

    Loader {
        objectName: "shelfLoader"
        anchors.fill: parent
        source: "qrc:/qt/qml/Quillmere/shelf/LibraryView.qml"
    }

    AppAlertDialog {
        z: 1000
    }
}

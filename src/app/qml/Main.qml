import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    width: 1100
    height: 760
    minimumWidth: 640
    minimumHeight: 480
    visible: true
    title: "墨舟"
}

import QtQuick
import QtQuick.Controls.impl

// One of the application's own stroke icons, named after the symbol it stands for.
IconImage {
    property string name
    implicitWidth: 20
    implicitHeight: 20
    source: name.length > 0 ? "qrc:/resources/icons/" + name + ".svg" : ""
    sourceSize: Qt.size(width * 2, height * 2)
    fillMode: Image.PreserveAspectFit
}

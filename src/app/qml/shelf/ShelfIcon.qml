import QtQuick
import QtQuick.Controls.impl

// One of the application's own stroke icons, named after the symbol it stands for.
Item {
    id: icon
    property string symbol
    property color color: "black"
    implicitWidth: 20
    implicitHeight: 20

    IconImage {
        anchors.fill: parent
        source: icon.symbol.length > 0 ? "qrc:/resources/icons/" + icon.symbol + ".svg" : ""
        sourceSize.width: icon.width * 2
        sourceSize.height: icon.height * 2
        fillMode: Image.PreserveAspectFit
        color: icon.color
    }
}

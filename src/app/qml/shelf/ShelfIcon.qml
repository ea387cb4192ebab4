import QtQuick
import QtQuick.Controls.impl

// One of the application's own stroke icons, named after the symbol it stands for; drawn in
// `color`. Users give it a size.
IconImage {
    property string symbol
    source: symbol.length > 0 ? "qrc:/resources/icons/" + symbol + ".svg" : ""
    sourceSize: Qt.size(96, 96)
    fillMode: Image.PreserveAspectFit
}

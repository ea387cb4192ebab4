import QtQuick
import QtQuick.Shapes
import Quillmere

// The generated cover (palette gradient, first character, spine) under the extracted image.
Item {
    id: cover
    property string initial
    property var colors: []
    property string coverSource
    readonly property real radius: 6
    readonly property bool hasImage: image.status === Image.Ready

    implicitWidth: 46
    implicitHeight: 64

    // Shadow: a soft dark card 2 pt lower.
    Rectangle {
        x: 0; y: 2
        width: parent.width; height: parent.height
        radius: cover.radius
        color: Style.coverShadow
    }

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: cover.width; y2: cover.height
                GradientStop { position: 0; color: cover.colors.length > 0 ? cover.colors[0] : "#555555" }
                GradientStop { position: 1; color: cover.colors.length > 1 ? cover.colors[1] : "#888888" }
            }
            startX: cover.radius; startY: 0
            PathLine { x: cover.width - cover.radius; y: 0 }
            PathArc { x: cover.width; y: cover.radius; radiusX: cover.radius; radiusY: cover.radius }
            PathLine { x: cover.width; y: cover.height - cover.radius }
            PathArc { x: cover.width - cover.radius; y: cover.height; radiusX: cover.radius; radiusY: cover.radius }
            PathLine { x: cover.radius; y: cover.height }
            PathArc { x: 0; y: cover.height - cover.radius; radiusX: cover.radius; radiusY: cover.radius }
            PathLine { x: 0; y: cover.radius }
            PathArc { x: cover.radius; y: 0; radiusX: cover.radius; radiusY: cover.radius }
        }
        // The spine along the leading edge, following the rounded corners.
        ShapePath {
            strokeWidth: -1
            fillColor: Style.coverSpine
            startX: 3; startY: Math.sqrt(cover.radius * cover.radius - (cover.radius - 3) * (cover.radius - 3)) > 0
                                ? cover.radius - Math.sqrt(cover.radius * cover.radius - (cover.radius - 3) * (cover.radius - 3)) : 0
            PathLine { x: 3; y: cover.height - cover.radius + Math.sqrt(cover.radius * cover.radius - (cover.radius - 3) * (cover.radius - 3)) }
            PathArc { x: 0; y: cover.height - cover.radius; radiusX: cover.radius; radiusY: cover.radius; direction: PathArc.Clockwise }
            PathLine { x: 0; y: cover.radius }
            PathArc { x: 3; y: cover.radius - Math.sqrt(cover.radius * cover.radius - (cover.radius - 3) * (cover.radius - 3)); radiusX: cover.radius; radiusY: cover.radius; direction: PathArc.Clockwise }
        }
    }

    Text {
        anchors.centerIn: parent
        text: cover.initial
        textFormat: Text.PlainText
        font.family: Style.serif
        font.pixelSize: Style.title2
        font.weight: Font.DemiBold
        color: Style.coverTitle
        style: Text.Raised
        styleColor: Style.coverTitleShade
    }

    // Decoded at display size with rounded corners by the cover provider.
    Image {
        id: image
        anchors.fill: parent
        source: cover.coverSource
        sourceSize: Qt.size(Math.round(cover.width * Screen.devicePixelRatio), // qmllint disable type
                            Math.round(cover.height * Screen.devicePixelRatio))
        fillMode: Image.PreserveAspectCrop
        visible: status === Image.Ready
        smooth: true
    }

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Style.coverEdge
            strokeWidth: 0.5
            fillColor: "transparent"
            startX: cover.radius; startY: 0.25
            PathLine { x: cover.width - cover.radius; y: 0.25 }
            PathArc { x: cover.width - 0.25; y: cover.radius; radiusX: cover.radius; radiusY: cover.radius }
            PathLine { x: cover.width - 0.25; y: cover.height - cover.radius }
            PathArc { x: cover.width - cover.radius; y: cover.height - 0.25; radiusX: cover.radius; radiusY: cover.radius }
            PathLine { x: cover.radius; y: cover.height - 0.25 }
            PathArc { x: 0.25; y: cover.height - cover.radius; radiusX: cover.radius; radiusY: cover.radius }
            PathLine { x: 0.25; y: cover.radius }
            PathArc { x: cover.radius; y: 0.25; radiusX: cover.radius; radiusY: cover.radius }
        }
    }
}

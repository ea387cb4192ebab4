import QtQuick
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects as Effects
import Quillmere

// The branded cover above the window at start-up. It only draws, animates its own appearance and
// reports taps; whoever shows it decides when it goes.
Item {
    id: cover

    // Every tap anywhere on the cover, also during the appear animation.
    signal dismiss

    property bool darkAppearance: AppTheme.dark
    property bool reduceMotion: AppTheme.reduceMotion
    property url logoSource: AppTheme.logo

    // False until the cover is on screen: the column is then transparent and slightly shrunk.
    property bool isVisible: false
    readonly property alias content: column

    readonly property color gradientStart: darkAppearance ? Qt.rgba(0.05, 0.18, 0.15)
                                                          : Qt.rgba(0.965, 0.945, 0.9)
    readonly property color gradientEnd: darkAppearance ? Qt.rgba(0.11, 0.31, 0.25)
                                                        : Qt.rgba(0.9, 0.86, 0.775)
    readonly property color titleColor: darkAppearance ? Qt.rgba(0.95, 0.92, 0.84)
                                                       : Qt.rgba(0.12, 0.3, 0.25)
    readonly property color taglineColor: Style.tint(darkAppearance ? Qt.rgba(1, 1, 1)
                                                                    : Qt.rgba(0.26, 0.34, 0.3),
                                                     Style.secondaryInkAlpha)

    Accessible.role: Accessible.Button
    Accessible.name: qsTr("墨舟")
    Accessible.description: qsTr("轻点跳过")

    // Corner to corner in the cover's own proportions: colour lines run parallel to the other
    // diagonal, so both corners hold exactly the two colours whatever the window's shape.
    Shape {
        id: background
        anchors.fill: parent
        readonly property real spread: 2 * width * height
                                       / Math.max(1, width * width + height * height)
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: background.spread * background.height
                y2: background.spread * background.width
                GradientStop { position: 0; color: cover.gradientStart }
                GradientStop { position: 1; color: cover.gradientEnd }
            }
            PathLine { x: background.width; y: 0 }
            PathLine { x: background.width; y: background.height }
            PathLine { x: 0; y: background.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 18
        opacity: cover.isVisible ? 1 : 0
        scale: cover.isVisible ? 1 : 0.94
        transformOrigin: Item.Center

        Behavior on opacity {
            enabled: !cover.reduceMotion
            NumberAnimation { duration: 450; easing.type: Easing.OutCubic }
        }
        Behavior on scale {
            enabled: !cover.reduceMotion
            NumberAnimation { duration: 450; easing.type: Easing.OutCubic }
        }

        Item {
            id: logoFrame
            width: 132
            height: 132
            Accessible.ignored: true
            anchors.horizontalCenter: parent.horizontalCenter

            // A soft shadow (blur about 22, 12 down) built from faint rounded layers.
            Repeater {
                model: 12
                Rectangle {
                    required property int index
                    readonly property real grow: -11 + index * 2
                    x: -grow
                    y: 12 - grow
                    width: logoFrame.width + 2 * grow
                    height: logoFrame.height + 2 * grow
                    radius: Math.max(0, 30 + grow)
                    color: Style.logoShadowLayer
                }
            }

            // Stretched to the frame and clipped to its rounded corners; the outline traces them.
            // The software renderer has no shader effects: there the image is drawn unclipped.
            readonly property bool canClip: GraphicsInfo.api !== GraphicsInfo.Software
            Image {
                id: logoImage
                objectName: "logoImage"
                anchors.fill: parent
                visible: !logoFrame.canClip
                source: cover.logoSource
                sourceSize.width: 264
                sourceSize.height: 264
                fillMode: Image.Stretch
                smooth: true
                mipmap: true
            }
            Rectangle {
                id: logoShape
                anchors.fill: parent
                radius: 30
                visible: false
            }
            Effects.OpacityMask {
                objectName: "logo"
                anchors.fill: parent
                visible: logoFrame.canClip
                source: logoImage
                maskSource: logoShape
            }
            Rectangle {
                anchors.fill: parent
                radius: 30
                color: "transparent"
                border.width: 1
                border.color: Style.logoEdge
            }
        }

        Text {
            id: title
            Accessible.ignored: true
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("墨舟")
            textFormat: Text.PlainText
            color: cover.titleColor
            font.family: "Noto Serif CJK SC"
            font.pixelSize: Style.display
            font.weight: Font.DemiBold
            font.letterSpacing: 0.5
        }

        Text {
            id: tagline
            Accessible.ignored: true
            anchors.horizontalCenter: parent.horizontalCenter
            text: "TXT · PDF · EPUB"
            textFormat: Text.PlainText
            color: cover.taglineColor
            font.family: "Noto Sans CJK SC"
            font.pixelSize: Style.caption
            font.weight: Font.Medium
            font.letterSpacing: 2.4
        }
    }

    // A mouse area, not a tap handler: it keeps the tap from reaching the screen below.
    MouseArea {
        anchors.fill: parent
        onClicked: cover.dismiss()
    }

    // After creation has finished, so the change animates.
    Component.onCompleted: Qt.callLater(() => cover.isVisible = true) // qmllint disable type
}

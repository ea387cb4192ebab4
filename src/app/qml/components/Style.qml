pragma Singleton
import QtQuick
import Quillmere

// The faces, text sizes, label tints and hairlines the views share. Chinese is always drawn
// from the SC families so it never takes Japanese glyph shapes.
QtObject {
    readonly property string sans: "Noto Sans CJK SC"
    readonly property string serif: "Noto Serif CJK SC"

    // Text sizes in logical pixels, smallest first.
    readonly property int caption2: 11
    readonly property int caption: 12
    readonly property int footnote: 13
    readonly property int subheadline: 15
    readonly property int body: 17
    readonly property int headline: 17
    readonly property int title3: 20
    readonly property int title2: 22
    readonly property int title1: 30
    readonly property int largeTitle: 34
    readonly property int display: 40

    // The edge of a sheet or dialog card, and of a menu or popup.
    readonly property color panelBorder: Qt.rgba(0, 0, 0, 0.08)
    readonly property color menuBorder: Qt.rgba(0, 0, 0, 0.12)

    // A stored highlight over the page, the same in every reader.
    readonly property real highlightAlpha: HighlightColors.alpha

    function primary(dark: bool): color { return dark ? "#ffffff" : "#000000" }
    function secondary(dark: bool): color {
        return dark ? Qt.rgba(0.92, 0.92, 0.96, 0.6) : Qt.rgba(0.24, 0.24, 0.26, 0.6)
    }
    function tertiary(dark: bool): color {
        return dark ? Qt.rgba(0.92, 0.92, 0.96, 0.3) : Qt.rgba(0.24, 0.24, 0.26, 0.3)
    }
    function tertiaryFill(dark: bool): color {
        return dark ? Qt.rgba(0.46, 0.46, 0.50, 0.24) : Qt.rgba(0.46, 0.46, 0.50, 0.12)
    }
}

pragma Singleton
import QtQuick
import Quillmere

// The faces, text sizes, label tints, hairlines, washes and alphas the views share. Chinese is
// always drawn from the SC families so it never takes Japanese glyph shapes.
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
    // The file picker's card draws its edge a touch darker than panelBorder.
    readonly property color pickerBorder: Qt.rgba(0, 0, 0, 0.1)
    // A card's edge over the dimmed window in the dark appearance.
    readonly property color darkCardEdge: Qt.rgba(1, 1, 1, 0.1)
    // The edge of a framed list or of the checked segment of a segmented control.
    readonly property color controlBorder: Qt.rgba(0, 0, 0, 0.06)
    // The edge of a text field at rest: the passcode sheet's, and the lock screen's darker one.
    readonly property color fieldBorder: Qt.rgba(0.5, 0.5, 0.5, 0.35)
    readonly property color lockFieldBorder: Qt.rgba(0.5, 0.5, 0.5, 0.45)
    // The rules between groups: in a menu, and in a settings or passcode card.
    readonly property color menuSeparator: Qt.rgba(0, 0, 0, 0.08)
    readonly property color cardSeparator: Qt.rgba(0.5, 0.5, 0.5, 0.25)

    // The washes under a plain button or row as the pointer acts on it.
    readonly property color hoverWash: Qt.rgba(0, 0, 0, 0.04)
    readonly property color rowHoverWash: Qt.rgba(0, 0, 0, 0.035)
    readonly property color pressedWash: Qt.rgba(0, 0, 0, 0.08)
    // Pressed on a card that may be dark, so neither black nor white.
    readonly property color neutralPressedWash: Qt.rgba(0.5, 0.5, 0.5, 0.15)

    // What dims the window behind a reader's modal sheet.
    readonly property color scrim: Qt.rgba(0, 0, 0, 0.32)
    // The drop shadow under a floating bar, and one of the faint stacked layers that make the
    // scrubber's and the launch logo's soft shadows.
    readonly property color floatShadow: Qt.rgba(0, 0, 0, 0.12)
    readonly property color capsuleShadowLayer: Qt.rgba(0, 0, 0, 0.015)
    readonly property color logoShadowLayer: Qt.rgba(0, 0, 0, 0.0226)
    readonly property color logoEdge: Qt.rgba(1, 1, 1, 0.35)

    // A PDF page's edge, the scrubber thumb's edge, a colour swatch's edge.
    readonly property color pageBorder: Qt.rgba(0, 0, 0, 0.14)
    readonly property color thumbBorder: Qt.rgba(0, 0, 0, 0.18)
    readonly property color swatchBorder: Qt.rgba(0, 0, 0, 0.15)

    // A drawn book cover: its shadow, spine, edge, and title with its raised shade.
    readonly property color coverShadow: Qt.rgba(0, 0, 0, 0.10)
    readonly property color coverSpine: Qt.rgba(0, 0, 0, 0.14)
    readonly property color coverEdge: Qt.rgba(1, 1, 1, 0.14)
    readonly property color coverTitle: Qt.rgba(1, 1, 1, 0.94)
    readonly property color coverTitleShade: Qt.rgba(0, 0, 0, 0.15)

    // A stored highlight over an EPUB or PDF page (the TXT view paints its own).
    readonly property real highlightAlpha: HighlightColors.decorationAlpha

    // How strongly a theme colour (accent, bar text, ink) shows in each role; see tint().
    // A text selection over a PDF page.
    readonly property real selectionAlpha: 0.28
    // A chosen row in the file picker, and the current place in its sidebar.
    readonly property real selectedAlpha: 0.18
    readonly property real currentPlaceAlpha: 0.14
    // The option under the pointer or pressed in a drop-down list.
    readonly property real optionHighlightAlpha: 0.16
    // A bar button pressed and hovered: the TXT bar's, the EPUB bar's lighter press, and a
    // tinted text button at rest and pressed.
    readonly property real pressedAlpha: 0.14
    readonly property real hoveredAlpha: 0.07
    readonly property real barPressedAlpha: 0.12
    readonly property real tintedButtonAlpha: 0.1
    readonly property real tintedButtonPressedAlpha: 0.2
    // An icon or control that cannot be used now.
    readonly property real disabledAlpha: 0.3
    // The disc behind a large state icon, and a format badge's fill.
    readonly property real iconDiscAlpha: 0.1
    readonly property real badgeAlpha: 0.12
    // The hairline under a reader's bar.
    readonly property real barHairlineAlpha: 0.1
    // The empty part of a slider's and of a progress bar's track.
    readonly property real trackAlpha: 0.18
    readonly property real progressTrackAlpha: 0.2
    // A capsule floating over the page: the scrubber's and the PDF selection bar's fill, and
    // the scrubber's edge and text.
    readonly property real capsuleAlpha: 0.94
    readonly property real floatingBarAlpha: 0.95
    readonly property real capsuleEdgeAlpha: 0.12
    readonly property real capsuleTextAlpha: 0.8
    // Ink one step back from the text: a page's indicators, the launch tagline.
    readonly property real secondaryInkAlpha: 0.55
    // The bar beside a note's quote, in the note's highlight colour.
    readonly property real quoteBarAlpha: 0.65

    function tint(base: color, alpha: real): color { return Qt.rgba(base.r, base.g, base.b, alpha) }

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

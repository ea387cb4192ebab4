import QtQuick
import QtQuick.Controls
import Quillmere

// The book's text on the page, styled by the reader's settings, with the pinch and the
// selection menu. Made anew each time the text is shown, so it restores the saved place again.
BookTextView {
    id: page
    objectName: "bookTextView"

    required property TxtReaderController controller
    required property ReaderSettings settings
    property color pageColor
    property color inkColor

    // The text comes from the controller in C++ (see attachPage).
    Component.onCompleted: controller.attachPage(page)
    fontSize: settings.fontSize
    fontFamily: ReaderFontFaces.textFont(settings.fontFace, 20).family
    lineHeight: settings.lineHeight
    paragraphIndent: settings.paragraphIndent
    horizontalMargin: settings.horizontalMargin
    paragraphSpacing: settings.paragraphSpacing
    backgroundColor: pageColor
    textColor: inkColor
    // The theme's secondary ink.
    indicatorColor: Style.tint(inkColor, Style.secondaryInkAlpha)
    initialProgress: controller.initialProgress
    reduceMotion: Appearance.reduceMotion
    highlights: controller.highlights.map(h => ({ // qmllint disable type
        location: h.location,
        length: h.length,
        color: HighlightColors.color(h.color)
    }))

    onProgress: fraction => controller.handleProgress(fraction)
    onFontSizeChange: size => controller.changeFontSize(size)
    onQuickHighlight: (location, length, quote) => controller.addQuickHighlight(location, length, quote)
    onQuickNote: (location, length, quote) => controller.quickNote(location, length, quote)
    onMenuRequested: position => {
        selectionMenu.entries = page.selectionMenu()
        if (selectionMenu.entries.length > 0)
            selectionMenu.popup(page, position)
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: page.busy
        visible: running
        palette.dark: page.inkColor
        opacity: 0.65
    }

    PinchHandler {
        target: null
        onActiveChanged: active ? page.pinchBegan() : page.pinchEnded()
        onActiveScaleChanged: if (active) page.pinchChanged(activeScale)
    }

    SelectionMenu {
        id: selectionMenu
        objectName: "selectionMenu"
        onChosen: action => page.triggerMenuAction(action)
    }
}

import QtQuick
import QtQuick.Controls
import Quillmere

// The pages of an open PDF, laid out by the reader's layout: continuous modes scroll freely over
// every page; single modes show one row, which scrolls within itself when it is taller or wider
// than the view. It reports the page being read, moves when the reader asks, draws stored
// highlights and the live selection, selects text by dragging, and zooms by pinch and Ctrl+wheel.
// Positions are the layout's content coordinates ("layout y"); in the single modes the Flickable
// holds the shown row alone, `rowOffset` below the layout's top.
Item {
    id: view
    objectName: "pdfDocumentView"

    required property PdfReaderController controller
    readonly property PdfViewLayout layout: controller.layout
    // Set once the first placement has run; no page is reported before it.
    property bool placed: false
    property int reportedPage: -1
    // The page the last jump went to, and whether the view still stands where it put it: the
    // user's own scrolling ends that.
    property int movedTo: -1
    property bool stillThere: false
    // The place kept through a change of layout: a page and how far down it, in points.
    property int anchorPage: 0
    property real anchorOffset: 0
    // The layout revision the view was last placed for: positions seen under an older or newer
    // one are not reported (the content may be clamped before the view has moved).
    property int settledRevision: -1
    // Pinch scale shown before the pages are laid out again.
    property real liveScale: 1
    // The row shown in the single modes.
    property int shownRow: 0
    readonly property real rowOffset: {
        layout.revision
        return layout.continuous ? 0 : layout.rowTop(shownRow)
    }
    readonly property real viewTop: flick.contentY + rowOffset
    property bool moving: false

    signal selectionMenuRequested(real x, real y)

    clip: true
    focus: true

    Binding { target: view.layout; property: "viewportWidth"; value: flick.width }
    Binding { target: view.layout; property: "viewportHeight"; value: flick.height }

    function reportPage() {
        if (!placed || moving || layout.revision !== settledRevision)
            return
        rememberAnchor()
        const page = layout.currentPage(viewTop, movedTo, stillThere)
        if (page !== reportedPage) {
            reportedPage = page
            controller.handlePageChange(page, layout.pageCount)
        }
    }

    // The page at the view's top and how far down it the view stands.
    function rememberAnchor() {
        const row = layout.rowAt(viewTop + 8)
        anchorPage = Math.min(layout.pageCount - 1, row * (layout.mode >= 2 ? 2 : 1))
        anchorOffset = Math.max(0, viewTop - layout.pageRect(anchorPage).y) / layout.scale
    }

    // Every move of the view goes through here: kept to where the view can stand, and in the
    // single modes to the row that holds it.
    function moveTo(y) {
        const target = layout.clampScroll(y)
        moving = true
        if (!layout.continuous)
            shownRow = layout.rowAt(target)
        flick.contentY = target - rowOffset
        moving = false
        reportPage()
    }

    function moveX(x) {
        flick.contentX = Math.max(0, Math.min(x, flick.contentWidth - flick.width))
    }

    // The user scrolled: the page jumped to no longer holds.
    function userScrolled() {
        stillThere = false
    }

    function scrollBy(delta) {
        userScrolled()
        flick.cancelFlick()
        moveTo(layout.scrolledBy(viewTop, delta))
    }

    function goTo(page, hasPoint, x, y) {
        flick.cancelFlick()
        movedTo = page
        stillThere = true
        moveTo(hasPoint ? layout.contentYForPoint(page, x, y) : layout.contentYFor(page))
    }

    function placeInitial() {
        if (placed || flick.width <= 0 || flick.height <= 0 || layout.pageCount < 1)
            return
        movedTo = controller.initialPage
        stillThere = true
        placed = true
        settledRevision = layout.revision
        moveTo(layout.contentYFor(controller.initialPage))
        flick.contentX = Math.max(0, (flick.contentWidth - flick.width) / 2)
    }

    function restoreAnchor() {
        if (!placed) {
            placeInitial()
            return
        }
        settledRevision = layout.revision
        moveTo(anchorOffset > 0 ? layout.contentYForOffset(anchorPage, anchorOffset)
                                : layout.contentYFor(anchorPage))
        moveX(flick.contentX)
    }

    // A page turn in the single modes: the next or previous row, from its top.
    function step(rows) {
        userScrolled()
        const target = Math.max(0, Math.min(layout.rowCount - 1, layout.rowAt(viewTop) + rows))
        moveTo(layout.rowTop(target))
    }

    function zoomBy(factor) {
        controller.applyUserZoom(layout.effectiveZoom * factor)
    }

    Connections {
        target: view.layout
        function onChanged() { Qt.callLater(view.restoreAnchor) } // qmllint disable type
    }
    Connections {
        target: view.controller
        function onGoToRequested(page, hasPoint, x, y) { view.goTo(page, hasPoint, x, y) }
    }
    Component.onCompleted: Qt.callLater(placeInitial) // qmllint disable type

    Keys.onPressed: event => {
        const continuous = layout.continuous
        const screen = flick.height * 0.9
        const wide = flick.contentWidth > flick.width + 0.5
        switch (event.key) {
        case Qt.Key_PageDown:
        case Qt.Key_Space:
            scrollBy(screen)
            break
        case Qt.Key_PageUp:
            scrollBy(-screen)
            break
        case Qt.Key_Down:
            scrollBy(continuous ? 60 : screen)
            break
        case Qt.Key_Up:
            scrollBy(continuous ? -60 : -screen)
            break
        case Qt.Key_Right:
            if (wide)
                moveX(flick.contentX + 60)
            else
                continuous ? scrollBy(60) : step(1)
            break
        case Qt.Key_Left:
            if (wide)
                moveX(flick.contentX - 60)
            else
                continuous ? scrollBy(-60) : step(-1)
            break
        case Qt.Key_Home:
            goTo(0, false, 0, 0)
            break
        case Qt.Key_End:
            goTo(layout.pageCount - 1, false, 0, 0)
            break
        default:
            if (event.matches(StandardKey.Copy)) {
                controller.copySelection()
                break
            }
            return
        }
        event.accepted = true
    }

    Flickable {
        id: flick
        objectName: "pdfFlickable"
        anchors.fill: parent
        contentWidth: view.layout.contentWidth
        contentHeight: {
            view.layout.revision
            return view.layout.continuous ? view.layout.contentHeight
                                          : view.layout.rowHeight(view.shownRow)
        }
        boundsBehavior: Flickable.StopAtBounds
        onContentYChanged: view.reportPage()
        onMovementStarted: view.userScrolled()
        onWidthChanged: Qt.callLater(view.placeInitial) // qmllint disable type
        onHeightChanged: Qt.callLater(view.placeInitial) // qmllint disable type

        ScrollBar.vertical: ScrollBar {
            objectName: "pdfVerticalScrollBar"
            policy: ScrollBar.AsNeeded
            onPressedChanged: if (pressed) view.userScrolled()
        }
        ScrollBar.horizontal: ScrollBar {
            objectName: "pdfHorizontalScrollBar"
            policy: ScrollBar.AsNeeded
        }

        Item {
            id: pages
            y: -view.rowOffset
            width: view.layout.contentWidth
            height: view.layout.contentHeight
            // A pinch scales what is shown about the view's centre.
            transform: Scale {
                origin.x: flick.contentX + flick.width / 2
                origin.y: view.viewTop + flick.height / 2
                xScale: view.liveScale
                yScale: view.liveScale
            }

            Repeater {
                model: PdfVisiblePages {
                    id: nearPages
                    objectName: "pdfNearPages"
                    layout: view.layout
                    viewTop: view.viewTop
                }
                delegate: Item {
                    id: pageSlot
                    required property int page
                    readonly property rect box: {
                        view.layout.revision
                        return view.layout.pageRect(page)
                    }
                    objectName: "pdfPage" + page
                    x: box.x
                    y: box.y
                    width: box.width
                    height: box.height

                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: -1
                        color: "white"
                        border.color: Style.pageBorder
                    }
                    PdfPageItem {
                        anchors.fill: parent
                        source: view.controller.renderSource
                        page: pageSlot.page
                        renderScale: view.layout.scale
                    }
                }
            }

            // Stored highlights, then the live selection above them.
            Repeater {
                model: view.controller.highlights
                delegate: Rectangle {
                    required property var modelData
                    required property int index
                    objectName: "pdfHighlight_" + index
                    readonly property rect box: {
                        view.layout.revision
                        return view.layout.contentRect(modelData.page, modelData.x, modelData.y,
                            modelData.width, modelData.height)
                    }
                    readonly property color base: HighlightColors.color(modelData.color)
                    x: box.x
                    y: box.y
                    width: box.width
                    height: box.height
                    color: Style.tint(base, Style.highlightAlpha)
                }
            }
            Repeater {
                model: view.controller.selectionLines
                delegate: Rectangle {
                    required property var modelData
                    readonly property rect box: {
                        view.layout.revision
                        return view.layout.contentRect(modelData.page, modelData.x, modelData.y,
                            modelData.width, modelData.height)
                    }
                    x: box.x - 1
                    y: box.y - 1
                    width: box.width + 2
                    height: box.height + 2
                    color: Style.tint(AppTheme.accent, Style.selectionAlpha)
                }
            }

            MouseArea {
                id: selector
                objectName: "pdfSelector"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
                preventStealing: true
                cursorShape: panFrom ? Qt.ClosedHandCursor : Qt.IBeamCursor
                property var anchor: null
                // A drag with the middle button moves the page by hand, within its row in the
                // single modes; the left button selects.
                property var panFrom: null

                onPressed: mouse => {
                    view.forceActiveFocus()
                    if (mouse.button === Qt.RightButton) {
                        if (view.controller.hasSelection)
                            view.selectionMenuRequested(mouse.x, mouse.y)
                        return
                    }
                    if (mouse.button === Qt.MiddleButton) {
                        panFrom = mapToItem(view, mouse.x, mouse.y)
                        return
                    }
                    anchor = view.layout.pageNear(mouse.x, mouse.y)
                    view.controller.clearSelection()
                }
                onPositionChanged: mouse => {
                    if (panFrom && (mouse.buttons & Qt.MiddleButton)) {
                        const at = mapToItem(view, mouse.x, mouse.y)
                        const dx = panFrom.x - at.x
                        const dy = panFrom.y - at.y
                        panFrom = at
                        view.userScrolled()
                        view.moveX(flick.contentX + dx)
                        view.moveTo(view.viewTop + dy)
                        return
                    }
                    if (!anchor || anchor.page === undefined || !(mouse.buttons & Qt.LeftButton))
                        return
                    const end = view.layout.pageNear(mouse.x, mouse.y)
                    if (end.page !== undefined)
                        view.controller.selectBetween(anchor.page, anchor.x, anchor.y,
                            end.page, end.x, end.y)
                }
                onReleased: {
                    anchor = null
                    panFrom = null
                }
                onPressAndHold: mouse => {
                    if (view.controller.hasSelection)
                        view.selectionMenuRequested(mouse.x, mouse.y)
                }
                onWheel: wheel => {
                    if (wheel.modifiers & Qt.ControlModifier) {
                        view.zoomBy(Math.pow(1.1, wheel.angleDelta.y / 120))
                        return
                    }
                    // 100 px a notch; a touchpad's own pixels as they come.
                    const dy = wheel.pixelDelta.y !== 0 ? -wheel.pixelDelta.y
                                                        : -wheel.angleDelta.y / 120 * 100
                    const dx = wheel.pixelDelta.x !== 0 ? -wheel.pixelDelta.x
                                                        : -wheel.angleDelta.x / 120 * 100
                    if (dy !== 0)
                        view.scrollBy(dy)
                    if (dx !== 0)
                        view.moveX(flick.contentX + dx)
                }
            }
        }

        PinchHandler {
            target: null
            onActiveScaleChanged: if (active) view.liveScale = activeScale
            onActiveChanged: {
                if (!active) {
                    const factor = view.liveScale
                    view.liveScale = 1
                    view.zoomBy(factor)
                }
            }
        }
    }
}

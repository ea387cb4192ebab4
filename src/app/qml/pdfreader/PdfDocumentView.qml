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
    property real anchorX: 0
    // The last jump, made again when the layout changes before the user scrolls away from it.
    property var lastJump: null
    // A zoom about a point, waiting for the pages to be laid out at the new scale.
    property var pendingZoom: null
    // What floats over the bottom of the view (the scrubber): a jump's target stays above it.
    property real bottomInset: 0
    // The layout revision the view was last placed for: positions seen under an older or newer
    // one are not reported (the content may be clamped before the view has moved).
    property int settledRevision: -1
    // Pinch scale shown before the pages are laid out again, about the pinch's centre in the view.
    property real liveScale: 1
    property point pinchAt: Qt.point(width / 2, height / 2)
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
        const page = layout.currentPage(viewTop, movedTo, stillThere)
        rememberAnchor(page)
        if (page !== reportedPage) {
            reportedPage = page
            controller.handlePageChange(page, layout.pageCount)
        }
    }

    // The page being read and the point of it under the view's centre, in points from its top
    // left corner: a change of layout puts that point back under the centre.
    function rememberAnchor(page) {
        const box = layout.pageRect(page)
        anchorPage = page
        anchorOffset = Math.max(0, Math.min(box.height, viewTop + flick.height / 2 - box.y))
            / layout.scale
        anchorX = (flick.contentX + flick.width / 2 - box.x) / layout.scale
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
        lastJump = null
    }

    function scrollBy(delta) {
        userScrolled()
        flick.cancelFlick()
        moveTo(layout.scrolledBy(viewTop, delta))
    }

    // Sideways, a content span is brought inside the view: centred when it fits, else from its
    // left edge; one already inside stays where it is.
    function revealX(left, right) {
        const margin = 12
        if (left >= flick.contentX + margin && right <= flick.contentX + flick.width - margin)
            return
        if (right - left + 2 * margin <= flick.width)
            moveX((left + right - flick.width) / 2)
        else
            moveX(left - margin)
    }

    // Where a jump puts the view: the page at the point (or its top), and the box it is for wholly
    // in view both ways, above what floats over the bottom.
    function placeJump(jump) {
        let y = jump.hasPoint ? layout.contentYForPoint(jump.page, jump.x, jump.y)
                              : layout.contentYFor(jump.page)
        const page = layout.pageRect(jump.page)
        let span = { left: page.x, right: page.x + page.width }
        if (jump.box && jump.box.width > 0 && jump.box.height > 0) {
            const box = layout.contentRect(jump.page, jump.box.x, jump.box.y, jump.box.width,
                jump.box.height)
            const visible = flick.height - bottomInset
            const margin = 12
            if (box.y + box.height > y + visible - margin)
                y = box.y + box.height - visible + margin
            if (box.y < y + margin)
                y = box.y - margin
            span = { left: box.x, right: box.x + box.width }
        }
        moveTo(y)
        revealX(span.left, span.right)
    }

    function goTo(page, hasPoint, x, y, box) {
        flick.cancelFlick()
        // Placed on the layout as it is now, the jump settles a change still waiting, which would
        // otherwise put back the place read before it.
        if (placed) {
            settledRevision = layout.revision
            pendingZoom = null
        }
        movedTo = page
        stillThere = true
        lastJump = { page: page, hasPoint: hasPoint, x: x, y: y, box: box }
        placeJump(lastJump)
    }

    function placeInitial() {
        if (placed || flick.width <= 0 || flick.height <= 0 || layout.pageCount < 1)
            return
        movedTo = controller.initialPage
        stillThere = true
        placed = true
        settledRevision = layout.revision
        lastJump = { page: controller.initialPage, hasPoint: false, x: 0, y: 0, box: null }
        moveTo(layout.contentYFor(controller.initialPage))
        flick.contentX = Math.max(0, (flick.contentWidth - flick.width) / 2)
    }

    // In the single modes the view stands within one row: the page's own.
    function inRowOf(page, y) {
        if (layout.continuous)
            return y
        const row = layout.rowOfPage(page)
        const top = layout.rowTop(row)
        return Math.max(top, Math.min(y, top + layout.rowHeight(row) - flick.height))
    }

    // The layout changed (mode, zoom, view size): the page being read stays on screen and stays
    // the one reported. A jump not yet scrolled away from is made again; a zoom about a point
    // keeps that point where it was; otherwise the point under the centre stays there.
    function restoreAnchor() {
        if (!placed) {
            placeInitial()
            return
        }
        settledRevision = layout.revision
        const page = Math.max(0, Math.min(layout.pageCount - 1, anchorPage))
        const zoomAt = pendingZoom
        const jumpHolds = stillThere && lastJump && lastJump.page === page
        pendingZoom = null
        movedTo = page
        stillThere = true
        if (zoomAt) {
            const box = layout.pageRect(zoomAt.page)
            moveTo(inRowOf(zoomAt.page, box.y + zoomAt.pageY * layout.scale - zoomAt.viewY))
            moveX(box.x + zoomAt.pageX * layout.scale - zoomAt.viewX)
            const shown = layout.pageRect(page)
            stillThere = shown.y < viewTop + flick.height && shown.y + shown.height > viewTop
            reportPage()
            return
        }
        if (jumpHolds) {
            placeJump(lastJump)
            return
        }
        // Kept within the page: its new size may be smaller than the one the point was taken on.
        const box = layout.pageRect(page)
        const offset = Math.min(anchorOffset * layout.scale, box.height)
        moveTo(inRowOf(page, box.y + offset - flick.height / 2))
        moveX(box.x + Math.min(anchorX * layout.scale, box.width) - flick.width / 2)
        reportPage()
    }

    // A page turn in the single modes: the next or previous row, from its top.
    function step(rows) {
        userScrolled()
        const target = Math.max(0, Math.min(layout.rowCount - 1, layout.rowAt(viewTop) + rows))
        moveTo(layout.rowTop(target))
    }

    // A zoom about a point of the view (the pointer, a pinch's centre): what lies under it stays.
    function zoomAbout(factor, viewX, viewY) {
        // A zoom still waiting to be placed is placed first, so this one starts from it.
        if (layout.revision !== settledRevision)
            restoreAnchor()
        const at = layout.pageNear(flick.contentX + viewX, viewTop + viewY)
        if (at.page !== undefined) { // qmllint disable
            const box = layout.pageRect(at.page)
            pendingZoom = {
                page: at.page,
                pageX: (flick.contentX + viewX - box.x) / layout.scale,
                pageY: (viewTop + viewY - box.y) / layout.scale,
                viewX: viewX,
                viewY: viewY
            }
        }
        controller.applyUserZoom(layout.effectiveZoom * factor)
        if (layout.revision === settledRevision)
            pendingZoom = null
    }

    function zoomBy(factor) {
        zoomAbout(factor, flick.width / 2, flick.height / 2)
    }

    Connections {
        target: view.layout
        function onChanged() { Qt.callLater(view.restoreAnchor) } // qmllint disable type
    }
    Connections {
        target: view.controller
        function onGoToRequested(page, hasPoint, x, y, box) { view.goTo(page, hasPoint, x, y, box) }
    }
    // Placed before the first frame, so the saved page is the first one drawn; a view not
    // sized yet is placed once it is.
    Component.onCompleted: placeInitial()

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
        onContentXChanged: view.reportPage()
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
            // A pinch scales what is shown about its centre.
            transform: Scale {
                origin.x: flick.contentX + view.pinchAt.x
                origin.y: view.viewTop + view.pinchAt.y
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
                        const at = mapToItem(view, wheel.x, wheel.y)
                        view.zoomAbout(Math.pow(1.1, wheel.angleDelta.y / 120), at.x, at.y)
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
                if (active) {
                    view.pinchAt = view.mapFromItem(null, centroid.scenePosition.x, centroid.scenePosition.y)
                } else {
                    const factor = view.liveScale
                    view.liveScale = 1
                    view.zoomAbout(factor, view.pinchAt.x, view.pinchAt.y)
                }
            }
        }
    }
}

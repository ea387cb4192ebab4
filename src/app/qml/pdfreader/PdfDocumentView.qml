import QtQuick
import QtQuick.Controls
import Quillmere

// The pages of an open PDF, laid out by the reader's layout: continuous modes scroll freely,
// single modes move one row at a time. It reports the page it shows, moves when the reader asks,
// draws stored highlights and the live selection, selects text by dragging, and zooms by pinch
// and Ctrl+wheel.
Item {
    id: view
    objectName: "pdfDocumentView"

    required property var controller
    readonly property var layout: controller.layout
    // Set once the first placement has run; no page is reported before it.
    property bool placed: false
    property int reportedPage: -1
    // The place kept through a change of layout: a page and how far down it, in points.
    property int anchorPage: 0
    property real anchorOffset: 0
    // The layout revision the view was last placed for: positions seen under an older or newer
    // one are not reported (the content may be clamped before the view has moved).
    property int settledRevision: -1
    // Pinch scale shown before the pages are laid out again.
    property real liveScale: 1

    signal selectionMenuRequested(real x, real y)

    clip: true
    focus: true

    Binding { target: view.layout; property: "viewportWidth"; value: flick.width }
    Binding { target: view.layout; property: "viewportHeight"; value: flick.height }

    function reportPage() {
        if (!placed || layout.revision !== settledRevision)
            return
        const page = layout.currentPage(flick.contentY)
        rememberAnchor(page)
        if (page !== reportedPage) {
            reportedPage = page
            controller.handlePageChange(page, layout.pageCount)
        }
    }

    function rememberAnchor(page) {
        anchorPage = page
        const top = layout.pageRect(page).y
        anchorOffset = Math.max(0, flick.contentY - top) / layout.scale
    }

    function scrollTo(y) {
        const limit = Math.max(0, flick.contentHeight - flick.height)
        flick.contentY = Math.max(0, Math.min(y, limit))
    }

    function goTo(page, hasPoint, x, y) {
        flick.cancelFlick()
        scrollTo(hasPoint ? layout.contentYForPoint(page, x, y) : layout.contentYFor(page))
        reportPage()
    }

    function placeInitial() {
        if (placed || flick.width <= 0 || flick.height <= 0 || layout.pageCount < 1)
            return
        scrollTo(layout.contentYFor(controller.initialPage))
        flick.contentX = Math.max(0, (flick.contentWidth - flick.width) / 2)
        placed = true
        settledRevision = layout.revision
        reportPage()
    }

    function restoreAnchor() {
        if (!placed) {
            placeInitial()
            return
        }
        if (layout.continuous && anchorOffset > 0) {
            const top = layout.pageRect(anchorPage).y
            scrollTo(top + anchorOffset * layout.scale)
        } else {
            scrollTo(layout.contentYFor(anchorPage))
        }
        flick.contentX = Math.max(0, Math.min(flick.contentX, flick.contentWidth - flick.width))
        settledRevision = layout.revision
        reportPage()
    }

    function step(rows) {
        const row = layout.rowOfPage(reportedPage < 0 ? 0 : reportedPage)
        const target = Math.max(0, Math.min(layout.rowCount - 1, row + rows))
        goTo(target * (layout.mode >= 2 ? 2 : 1), false, 0, 0)
    }

    function zoomBy(factor) {
        controller.applyUserZoom(layout.zoom * factor)
    }

    Connections {
        target: view.layout
        function onChanged() { Qt.callLater(view.restoreAnchor) }
    }
    Connections {
        target: view.controller
        function onGoToRequested(page, hasPoint, x, y) { view.goTo(page, hasPoint, x, y) }
    }
    Component.onCompleted: Qt.callLater(placeInitial)

    Keys.onPressed: event => {
        const continuous = layout.continuous
        switch (event.key) {
        case Qt.Key_PageDown:
        case Qt.Key_Space:
            continuous ? scrollTo(flick.contentY + flick.height * 0.9) : step(1)
            break
        case Qt.Key_PageUp:
            continuous ? scrollTo(flick.contentY - flick.height * 0.9) : step(-1)
            break
        case Qt.Key_Down:
        case Qt.Key_Right:
            continuous ? scrollTo(flick.contentY + 60) : step(1)
            break
        case Qt.Key_Up:
        case Qt.Key_Left:
            continuous ? scrollTo(flick.contentY - 60) : step(-1)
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
        contentHeight: view.layout.contentHeight
        interactive: view.layout.continuous
        boundsBehavior: Flickable.StopAtBounds
        onContentYChanged: view.reportPage()
        onWidthChanged: Qt.callLater(view.placeInitial)
        onHeightChanged: Qt.callLater(view.placeInitial)

        ScrollBar.vertical: ScrollBar { policy: view.layout.continuous ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
        ScrollBar.horizontal: ScrollBar { }

        Item {
            id: pages
            width: flick.contentWidth
            height: flick.contentHeight
            transformOrigin: Item.Center
            scale: view.liveScale

            Repeater {
                model: PdfVisiblePages {
                    id: nearPages
                    objectName: "pdfNearPages"
                    layout: view.layout
                    viewTop: flick.contentY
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
                        border.color: Qt.rgba(0, 0, 0, 0.14)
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
                    color: Qt.rgba(base.r, base.g, base.b, 0.4)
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
                    color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.28)
                }
            }

            MouseArea {
                id: selector
                objectName: "pdfSelector"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                preventStealing: true
                cursorShape: Qt.IBeamCursor
                property var anchor: null

                onPressed: mouse => {
                    view.forceActiveFocus()
                    if (mouse.button === Qt.RightButton) {
                        if (view.controller.hasSelection)
                            view.selectionMenuRequested(mouse.x, mouse.y)
                        return
                    }
                    anchor = view.layout.pageNear(mouse.x, mouse.y)
                    view.controller.clearSelection()
                }
                onPositionChanged: mouse => {
                    if (!anchor || anchor.page === undefined || !(mouse.buttons & Qt.LeftButton))
                        return
                    const end = view.layout.pageNear(mouse.x, mouse.y)
                    if (end.page !== undefined)
                        view.controller.selectBetween(anchor.page, anchor.x, anchor.y,
                            end.page, end.x, end.y)
                }
                onReleased: anchor = null
                onPressAndHold: mouse => {
                    if (view.controller.hasSelection)
                        view.selectionMenuRequested(mouse.x, mouse.y)
                }
                onWheel: wheel => {
                    if (wheel.modifiers & Qt.ControlModifier) {
                        view.zoomBy(Math.pow(1.1, wheel.angleDelta.y / 120))
                        return
                    }
                    if (!view.layout.continuous) {
                        if (wheel.angleDelta.y !== 0)
                            view.step(wheel.angleDelta.y < 0 ? 1 : -1)
                        return
                    }
                    wheel.accepted = false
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

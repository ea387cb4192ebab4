import QtQuick
import QtQuick.Controls
import QtTest
import Quillmere

Item {
    id: host
    width: 900
    height: 760

    Component {
        id: readerComponent
        PDFReaderView { anchors.fill: parent }
    }

    TestCase {
        name: "PDFReaderView"
        when: windowShown

        function openReader(book) {
            const reader = createTemporaryObject(readerComponent, host, { "book": book })
            verify(reader)
            // The file is opened in the background and laid out when that is done.
            tryVerify(() => !controllerOf(reader).isLoading)
            return reader
        }
        function inSheet(reader, sheet, name) {
            return findChild(findChild(reader, sheet).contentItem, name)
        }
        function controllerOf(reader) { return findChild(reader, "pdfReaderController") }
        function pageItem(reader, page) {
            const slot = findChild(reader, "pdfPage" + page)
            return slot ? slot.children[1] : null
        }
        function waitForPage(reader, page) {
            tryVerify(() => pageItem(reader, page) !== null && pageItem(reader, page).hasImage, 10000)
            wait(50)
        }

        function test_sampleInEachDisplayMode() {
            const book = testSupport.sampleBook()
            verify(book.bookId !== undefined)
            const reader = openReader(book)
            const controller = controllerOf(reader)
            compare(controller.contentState, PdfReaderController.Open)
            verify(testSupport.stored(book.bookId).opened)
            verify(controller.pageCount >= 1)
            compare(findChild(reader, "pageMenuButton").text, "1 / " + controller.pageCount)
            verify(findChild(reader, "searchButton").enabled)
            verify(!findChild(reader, "failurePanel").visible)
            verify(findChild(reader, "pdfScrubber").visible)
            verify(!findChild(reader, "selectionBar").visible)

            const names = ["single", "continuous", "two-up", "two-up-continuous"]
            for (const mode of [0, 1, 2, 3]) {
                controller.displayMode = mode
                compare(testSupport.setting("pdf.displayMode." + book.bookId), String(mode))
                const view = findChild(reader, "pdfDocumentView")
                tryVerify(() => view.settledRevision === controller.layout.revision)
                waitForPage(reader, 0)
                testSupport.screenshot(reader, "pdf-reader-" + names[mode])
                const slot = findChild(reader, "pdfPage0")
                // The first page is on screen, inside the view, drawn on white.
                verify(slot.width > 100 && slot.height > 100)
                verify(slot.width <= view.width)
                const image = grabImage(host)
                // The top margin of the page is the page's paper, not the window's background.
                const margin = slot.mapToItem(host, slot.width / 2, slot.height * 0.04)
                const paper = image.pixel(Math.round(margin.x), Math.round(margin.y))
                verify(paper.r > 0.97 && paper.g > 0.97 && paper.b > 0.95,
                    String(paper) + " at " + margin.x + "," + margin.y)
            }
            // The view's own fitting stored no zoom.
            compare(testSupport.setting("pdf.scale." + book.bookId), undefined)
        }

        function test_selectionBarAndHighlight() {
            const book = testSupport.sampleBook()
            const reader = openReader(book)
            const controller = controllerOf(reader)
            controller.displayMode = 1
            waitForPage(reader, 0)
            const slot = findChild(reader, "pdfPage0")
            const selector = findChild(reader, "pdfSelector")
            const from = slot.mapToItem(selector, slot.width * 0.1, slot.height * 0.2)
            const to = slot.mapToItem(selector, slot.width * 0.9, slot.height * 0.3)
            mousePress(selector, from.x, from.y)
            mouseMove(selector, (from.x + to.x) / 2, (from.y + to.y) / 2)
            mouseMove(selector, to.x, to.y)
            mouseRelease(selector, to.x, to.y)
            tryVerify(() => controller.hasSelection)
            // A right click on the selection offers its menu.
            mouseClick(selector, to.x, to.y, Qt.RightButton)
            const menu = findChild(reader, "selectionMenu")
            tryVerify(() => menu.opened)
            compare(menu.count, 3)
            compare(menu.itemAt(0).text, "划线")
            compare(menu.itemAt(2).text, "拷贝")
            menu.close()
            tryVerify(() => !menu.visible)
            verify(controller.hasSelection)
            const bar = findChild(reader, "selectionBar")
            verify(bar.visible)
            testSupport.screenshot(reader, "pdf-reader-selection")
            const before = testSupport.stored(book.bookId).notes
            mouseClick(findChild(reader, "highlightButton"))
            verify(!controller.hasSelection)
            verify(!bar.visible)
            compare(testSupport.stored(book.bookId).notes, before + 1)
            verify(controller.highlights.length > 0)
            wait(50)
            testSupport.screenshot(reader, "pdf-reader-highlight")
            // Yellow at 0.4 over the white page: the colour met most often across the highlight
            // (the rest is glyphs).
            const box = findChild(reader, "pdfHighlight_0")
            verify(box && box.width > 10 && box.height > 4)
            const image = grabImage(host)
            const seen = {}
            let common = ""
            for (let i = 1; i < 20; ++i) {
                for (let j = 1; j < 5; ++j) {
                    const at = box.mapToItem(host, box.width * i / 20, box.height * j / 5)
                    const c = image.pixel(Math.round(at.x), Math.round(at.y))
                    const key = [Math.round(c.r * 255), Math.round(c.g * 255), Math.round(c.b * 255)].join(",")
                    seen[key] = (seen[key] || 0) + 1
                    if (common === "" || seen[key] > seen[common])
                        common = key
                }
            }
            const rgb = common.split(",").map(Number)
            const expected = [255, 255 * 0.6 + 204 * 0.4, 255 * 0.6]
            for (let k = 0; k < 3; ++k)
                verify(Math.abs(rgb[k] - expected[k]) <= 2, common + ", expected " + expected.join(","))
        }

        function test_jumpKeepsThePage() {
            const book = testSupport.fixtureBook("pages.pdf")
            const reader = openReader(book)
            const controller = controllerOf(reader)
            waitForPage(reader, 0)
            controller.jumpToPage(6)
            wait(50)
            compare(controller.currentPage, 6)
            compare(testSupport.stored(book.bookId).location, 6)
            compare(findChild(reader, "pageMenuButton").text, "7 / 10")
            // The page shown is drawn; pages far away keep no image.
            tryVerify(() => pageItem(reader, 6).hasImage)
            const far = pageItem(reader, 0)
            verify(far === null || !far.hasImage)
            // The page menu picks the display mode.
            mouseClick(findChild(reader, "pageMenuButton"))
            const menu = findChild(reader, "pageMenu")
            tryVerify(() => menu.opened)
            wait(100)
            testSupport.screenshot(reader, "pdf-reader-page-menu")
            const twoUp = findChild(menu.contentItem, "displayMode2")
            verify(twoUp)
            mouseClick(twoUp)
            compare(controller.displayMode, 2)
            compare(testSupport.setting("pdf.displayMode." + book.bookId), "2")
            wait(50)
            // After the layout changes the spread of that page is shown.
            compare(controller.currentPage, 6)
        }

        function test_outlineSheetJumps() {
            const book = testSupport.fixtureBook("outline.pdf")
            const reader = openReader(book)
            const controller = controllerOf(reader)
            waitForPage(reader, 0)
            mouseClick(findChild(reader, "tocButton"))
            verify(controller.showTOC)
            tryVerify(() => inSheet(reader, "outlineSheet", "contentsRow_2") !== null)
            wait(200)
            testSupport.screenshot(reader, "pdf-reader-outline")
            // The entry that points nowhere can't be chosen.
            verify(!inSheet(reader, "outlineSheet", "contentsRow_3").enabled)
            mouseClick(inSheet(reader, "outlineSheet", "contentsRow_2"))
            verify(!controller.showTOC)
            compare(controller.currentPage, 2)
            wait(50)
            compare(testSupport.stored(book.bookId).location, 2)
            compare(findChild(reader, "pageMenuButton").text, "3 / 3")
        }

        function test_searchSheetSelectsTheHit() {
            const book = testSupport.fixtureBook("text.pdf")
            const reader = openReader(book)
            const controller = controllerOf(reader)
            waitForPage(reader, 0)
            mouseClick(findChild(reader, "searchButton"))
            verify(controller.showSearch)
            const field = inSheet(reader, "searchSheet", "searchField")
            tryVerify(() => field.activeFocus)
            keyClick(Qt.Key_P)
            keyClick(Qt.Key_D)
            keyClick(Qt.Key_F)
            verify(inSheet(reader, "searchSheet", "searchBusy").visible)
            tryVerify(() => inSheet(reader, "searchSheet", "resultRow_2") !== null, 5000)
            compare(controller.search.count, 3)
            wait(200)
            testSupport.screenshot(reader, "pdf-reader-search")
            mouseClick(inSheet(reader, "searchSheet", "resultRow_2"))
            verify(!controller.showSearch)
            verify(controller.hasSelection)
            compare(controller.currentPage, 1)
            tryVerify(() => findChild(reader, "selectionBar").visible)
            // Shown again, the sheet starts empty.
            controller.showSearch = true
            compare(controller.search.query, "")
            verify(inSheet(reader, "searchSheet", "searchMessage").visible)
            compare(inSheet(reader, "searchSheet", "searchMessage").text, "输入关键词搜索 PDF 全文。")
            controller.showSearch = false
        }

        function test_zoomIsStoredAndRestored() {
            const book = testSupport.fixtureBook("text.pdf")
            let reader = openReader(book)
            waitForPage(reader, 0)
            const fitted = findChild(reader, "pdfPage0").width
            const selector = findChild(reader, "pdfSelector")
            mouseWheel(selector, 100, 100, 0, 240, Qt.NoButton, Qt.ControlModifier)
            const stored = Number(testSupport.setting("pdf.scale." + book.bookId))
            verify(Math.abs(stored - 1.21) < 1e-6, String(stored))
            reader.destroy()
            wait(50)
            // Opened again: the stored zoom, not the fit, and the fit didn't overwrite it.
            reader = openReader(book)
            waitForPage(reader, 0)
            const zoomed = findChild(reader, "pdfPage0").width
            verify(Math.abs(zoomed / fitted - 1.21) < 0.01, String(zoomed / fitted))
            compare(Number(testSupport.setting("pdf.scale." + book.bookId)), stored)
            // A change of mode keeps the zoom.
            controllerOf(reader).displayMode = 3
            compare(Number(testSupport.setting("pdf.scale." + book.bookId)), stored)
            compare(controllerOf(reader).layout.zoom, stored)
        }

        function test_bookmarkAndNoteFromTheToolbar() {
            const book = testSupport.fixtureBook("pages.pdf")
            const reader = openReader(book)
            const controller = controllerOf(reader)
            controller.displayMode = 0
            waitForPage(reader, 0)
            // Single page: the keys move one page at a time.
            findChild(reader, "pdfDocumentView").forceActiveFocus()
            keyClick(Qt.Key_PageDown)
            keyClick(Qt.Key_PageDown)
            compare(controller.currentPage, 2)
            mouseClick(findChild(reader, "bookmarksButton"))
            verify(controller.showBookmarks)
            tryVerify(() => inSheet(reader, "bookmarksSheet", "addBookmarkButton") !== null)
            mouseClick(inSheet(reader, "bookmarksSheet", "addBookmarkButton"))
            tryVerify(() => inSheet(reader, "bookmarksSheet", "bookmarkRow_0") !== null)
            compare(findChild(inSheet(reader, "bookmarksSheet", "bookmarkRow_0"), "titleLabel").text,
                "第 3 页")
            wait(200)
            testSupport.screenshot(reader, "pdf-reader-bookmarks")
            controller.showBookmarks = false
            tryVerify(() => !findChild(reader, "bookmarksSheet").visible)

            // "笔记" on a selection opens the notes sheet with the selection as the excerpt.
            controller.selectBetween(2, 10, 724, 2, 600, 724)
            tryVerify(() => findChild(reader, "selectionBar").visible)
            mouseClick(findChild(reader, "noteButton"))
            verify(controller.showNotes)
            const draft = controller.noteDraft()
            compare(draft.quote, "page 3 of ten")
            compare(draft.location, 2)
            controller.showNotes = false
        }

        function viewOf(reader) { return findChild(reader, "pdfDocumentView") }
        function settle(reader) {
            const controller = controllerOf(reader)
            tryVerify(() => viewOf(reader).settledRevision === controller.layout.revision
                && viewOf(reader).placed)
            wait(20)
        }

        // A page zoomed past the view scrolls within itself before the next page comes, by
        // keys, wheel and scroll bar, in both single modes.
        function test_zoomedPageScrollsWithinItself_data() {
            return [{ tag: "single", mode: 0, next: 1 }, { tag: "two-up", mode: 2, next: 2 }]
        }
        function test_zoomedPageScrollsWithinItself(data) {
            const book = testSupport.generatedBook(24, 612, 792)
            const reader = openReader(book)
            const controller = controllerOf(reader)
            controller.displayMode = data.mode
            settle(reader)
            controller.applyUserZoom(4)
            settle(reader)
            const view = viewOf(reader)
            const flick = findChild(reader, "pdfFlickable")
            const end = flick.contentHeight - flick.height
            verify(end > flick.height * 2, String(end))
            verify(flick.contentWidth > flick.width)
            verify(findChild(reader, "pdfVerticalScrollBar").visible)
            compare(flick.contentY, 0)
            view.forceActiveFocus()
            // A screen at a time within the page, the page reported all along.
            keyClick(Qt.Key_PageDown)
            compare(flick.contentY, flick.height * 0.9)
            compare(controller.currentPage, 0)
            keyClick(Qt.Key_Down)
            compare(flick.contentY, flick.height * 1.8)
            const selector = findChild(reader, "pdfSelector")
            mouseWheel(viewOf(reader), 100, 100, 0, -120)
            compare(flick.contentY, Math.min(end, flick.height * 1.8 + 100))
            compare(controller.currentPage, 0)
            testSupport.screenshot(reader, "pdf-reader-zoomed-" + data.tag)
            let guard = 0
            while (flick.contentY < flick.contentHeight - flick.height - 0.5 && guard++ < 20)
                keyClick(Qt.Key_PageDown)
            compare(controller.currentPage, 0)
            // Its end shown, the next step turns the page, to the next page's top.
            keyClick(Qt.Key_PageDown)
            compare(controller.currentPage, data.next)
            compare(flick.contentY, 0)
            // Back: the end of the page before.
            keyClick(Qt.Key_PageUp)
            compare(controller.currentPage, 0)
            verify(Math.abs(flick.contentY - (flick.contentHeight - flick.height)) < 1)
            // By hand with the middle button, within the page only.
            const held = flick.contentY
            mousePress(view, 300, 300, Qt.MiddleButton)
            mouseMove(view, 280, 500, -1, Qt.MiddleButton)
            mouseRelease(view, 280, 500, Qt.MiddleButton)
            verify(Math.abs(flick.contentY - (held - 200)) < 1, String(flick.contentY))
            compare(controller.currentPage, 0)
            mousePress(view, 300, 100, Qt.MiddleButton)
            mouseMove(view, 300, 700, -1, Qt.MiddleButton)
            mouseMove(view, 300, 100, -1, Qt.MiddleButton)
            mouseMove(view, 300, 700, -1, Qt.MiddleButton)
            mouseMove(view, 300, 100, -1, Qt.MiddleButton)
            mouseRelease(view, 300, 100, Qt.MiddleButton)
            compare(controller.currentPage, 0)
            // Sideways by the keys when the page is wider than the view.
            const x = flick.contentX
            keyClick(Qt.Key_Right)
            verify(flick.contentX !== x)
            compare(controller.currentPage, 0)
            // Not zoomed, a step is a page.
            controller.applyUserZoom(1)
            settle(reader)
            keyClick(Qt.Key_Down)
            compare(controller.currentPage, data.next)
            keyClick(Qt.Key_Right)
            compare(controller.currentPage, 2 * data.next)
        }

        // The page reported is the page being read: the last page at the end, the page jumped
        // to, a right-hand page of a spread, in every mode.
        function test_reportedPage_data() {
            const rows = []
            const names = ["single", "continuous", "two-up", "two-up-continuous"]
            for (const mode of [0, 1, 2, 3]) {
                rows.push({ tag: names[mode] + ", short landscape pages", mode: mode,
                    width: 842, height: 300 })
                rows.push({ tag: names[mode] + ", portrait pages", mode: mode,
                    width: 612, height: 792 })
            }
            return rows
        }
        function test_reportedPage(data) {
            const book = testSupport.generatedBook(100, data.width, data.height)
            let reader = openReader(book)
            let controller = controllerOf(reader)
            controller.displayMode = data.mode
            settle(reader)
            compare(controller.currentPage, 0)
            let view = viewOf(reader)
            // Scrolled to the end as the scroll bar or a flick would: the last page, finished.
            view.userScrolled()
            view.moveTo(1e9)
            compare(controller.currentPage, 99)
            controller.saveNow()
            compare(testSupport.stored(book.bookId).location, 99)
            compare(testSupport.stored(book.bookId).progress, 1)
            compare(findChild(reader, "pageMenuButton").text, "100 / 100")
            // Reopened, it is at the last page and stays finished.
            reader.destroy()
            wait(20)
            reader = openReader(testSupport.storedBook(book.bookId))
            controller = controllerOf(reader)
            settle(reader)
            view = viewOf(reader)
            compare(controller.currentPage, 99)
            compare(testSupport.stored(book.bookId).progress, 1)
            // A jump to a right-hand page is saved as that page, also after a resize.
            controller.jumpToPage(41)
            wait(20)
            compare(controller.currentPage, 41)
            compare(testSupport.stored(book.bookId).location, 41)
            waitForPage(reader, 41)
            testSupport.screenshot(reader, "pdf-reader-page-42-" + data.tag.replace(/[ ,]+/g, "-"))
            host.height = 700
            settle(reader)
            compare(controller.currentPage, 41)
            host.height = 760
            settle(reader)
            compare(controller.currentPage, 41)
            // Back at the start: the first page.
            view.userScrolled()
            view.moveTo(0)
            compare(controller.currentPage, 0)
        }

        // Zooming in far past the largest drawable size: the first step out shrinks the page.
        function test_zoomStopsAtTheLargestSize() {
            const book = testSupport.generatedBook(12, 612, 792)
            const reader = openReader(book)
            const controller = controllerOf(reader)
            controller.displayMode = 1
            settle(reader)
            const selector = findChild(reader, "pdfSelector")
            for (let i = 0; i < 40; ++i)
                mouseWheel(viewOf(reader), 100, 100, 0, 120, Qt.NoButton, Qt.ControlModifier)
            settle(reader)
            const layout = controller.layout
            compare(layout.scale, 8)
            const stored = Number(testSupport.setting("pdf.scale." + book.bookId))
            verify(Math.abs(stored - 8 / layout.fitScale) < 1e-9, String(stored))
            const widest = layout.pageRect(0).width
            mouseWheel(viewOf(reader), 100, 100, 0, -120, Qt.NoButton, Qt.ControlModifier)
            settle(reader)
            verify(layout.pageRect(0).width < widest - 1)
            for (let i = 0; i < 60; ++i)
                mouseWheel(viewOf(reader), 100, 100, 0, -120, Qt.NoButton, Qt.ControlModifier)
            compare(layout.scale, 0.25)
            mouseWheel(viewOf(reader), 100, 100, 0, 120, Qt.NoButton, Qt.ControlModifier)
            verify(layout.scale > 0.25)
        }

        // Only pages near the view have delegates, in a long book, and the far ones none.
        function test_longBookKeepsOnlyNearPages() {
            const book = testSupport.generatedBook(3000, 612, 792)
            const reader = openReader(book)
            const controller = controllerOf(reader)
            controller.displayMode = 1
            settle(reader)
            controller.jumpToPage(2990)
            waitForPage(reader, 2990)
            compare(controller.currentPage, 2990)
            verify(findChild(reader, "pdfPage0") === null)
            const near = findChild(reader, "pdfNearPages")
            verify(near.lastPage - near.firstPage < 10)
            testSupport.screenshot(reader, "pdf-reader-3000-pages")
        }

        // One long generated book for the tests that read near its end.
        property var longBook: null
        function longBookOnce() {
            if (!longBook)
                longBook = testSupport.generatedBook(3000, 612, 792)
            return longBook
        }
        // The page's rectangle meets what the view shows, both ways.
        function onScreen(reader, page) {
            const view = viewOf(reader)
            const flick = findChild(reader, "pdfFlickable")
            const box = controllerOf(reader).layout.pageRect(page)
            return box.y < view.viewTop + flick.height && box.y + box.height > view.viewTop
                && box.x < flick.contentX + flick.width && box.x + box.width > flick.contentX
        }
        // A right-hand page near the end, read on a little by the keys where they scroll (in the
        // single modes they would turn the page).
        function readNearTheEnd(reader) {
            const controller = controllerOf(reader)
            controller.jumpToPage(2997)
            settle(reader)
            if (controller.layout.continuous) {
                keyClick(Qt.Key_Down)
                keyClick(Qt.Key_Down)
            }
            const page = controller.currentPage
            verify(page >= 2996 && page <= 2998, String(page))
            verify(onScreen(reader, page))
            return page
        }

        // The screen comes up loading; the file's pages then come up placed at the saved page,
        // so it is the first one laid out and drawn, in every mode: the first page never has a
        // delegate, and the place is not written again.
        function test_openShowsTheSavedPageFirst_data() {
            return [{ tag: "single", mode: 0 }, { tag: "continuous", mode: 1 },
                { tag: "two-up", mode: 2 }, { tag: "two-up-continuous", mode: 3 }]
        }
        function test_openShowsTheSavedPageFirst(data) {
            const first = longBookOnce()
            testSupport.setSetting("pdf.displayMode." + first.bookId, String(data.mode))
            const book = testSupport.bookSavedAt(first.bookId, 2900, 3000)
            const reader = createTemporaryObject(readerComponent, host, { "book": book })
            verify(reader)
            const controller = controllerOf(reader)
            compare(controller.contentState, PdfReaderController.Loading)
            verify(findChild(reader, "loadingView").visible)
            let shown = null
            findChild(reader, "pdfPagesLoader").loaded.connect(() => {
                const near = findChild(reader, "pdfNearPages")
                shown = { placed: viewOf(reader).placed, first: near.firstPage,
                    last: near.lastPage, page: controller.currentPage }
            })
            tryVerify(() => shown !== null)
            verify(shown.placed)
            verify(shown.first > 0 && shown.first <= 2900 && shown.last >= 2900,
                JSON.stringify(shown))
            compare(shown.page, 2900)
            compare(controller.displayMode, data.mode)
            waitForPage(reader, 2900)
            verify(onScreen(reader, 2900))
            verify(findChild(reader, "pdfPage0") === null)
            compare(findChild(reader, "pageMenuButton").text, "2901 / 3000")
            compare(testSupport.stored(book.bookId).location, 2900)
        }

        // A change of display mode keeps the page being read on screen and reported: from each
        // mode to each other, near the end of a long book.
        function test_modeChangeKeepsThePage_data() {
            const names = ["single", "continuous", "two-up", "two-up-continuous"]
            const rows = []
            for (const from of [0, 1, 2, 3]) {
                for (const to of [0, 1, 2, 3]) {
                    if (from !== to)
                        rows.push({ tag: names[from] + " to " + names[to], from: from, to: to })
                }
            }
            return rows
        }
        function test_modeChangeKeepsThePage(data) {
            const reader = openReader(longBookOnce())
            const controller = controllerOf(reader)
            controller.applyUserZoom(1)
            controller.displayMode = data.from
            settle(reader)
            const page = readNearTheEnd(reader)
            controller.displayMode = data.to
            settle(reader)
            compare(controller.currentPage, page)
            verify(onScreen(reader, page))
            waitForPage(reader, page)
            testSupport.screenshot(reader, "pdf-reader-mode-" + data.tag.replace(/ /g, "-"))
            // And back again.
            controller.displayMode = data.from
            settle(reader)
            compare(controller.currentPage, page)
            verify(onScreen(reader, page))
        }

        // A zoom by Ctrl+wheel keeps what lies under the pointer there; zooms and a resize of the
        // window keep the page being read, in every mode.
        function test_zoomAndResizeKeepThePage_data() {
            return [{ tag: "single", mode: 0 }, { tag: "continuous", mode: 1 },
                { tag: "two-up", mode: 2 }, { tag: "two-up-continuous", mode: 3 }]
        }
        function test_zoomAndResizeKeepThePage(data) {
            const reader = openReader(longBookOnce())
            const controller = controllerOf(reader)
            const layout = controller.layout
            controller.applyUserZoom(1)
            controller.displayMode = data.mode
            settle(reader)
            const page = readNearTheEnd(reader)
            const view = viewOf(reader)
            const flick = findChild(reader, "pdfFlickable")
            // In the single modes a page shorter than the view stands centred in it: zoomed past
            // the view first, so there is room to keep the point.
            const base = layout.continuous ? 1 : 1.6
            controller.applyUserZoom(base)
            settle(reader)
            compare(controller.currentPage, page)
            verify(layout.continuous || layout.pageRect(page).height > flick.height)
            const pointer = Qt.point(flick.width * 0.7, flick.height * 0.4)
            const under = layout.pageNear(flick.contentX + pointer.x, view.viewTop + pointer.y)
            mouseWheel(view, pointer.x, pointer.y, 0, 120, Qt.NoButton, Qt.ControlModifier)
            mouseWheel(view, pointer.x, pointer.y, 0, 120, Qt.NoButton, Qt.ControlModifier)
            settle(reader)
            verify(Math.abs(layout.effectiveZoom - base * 1.21) < 0.01, String(layout.effectiveZoom))
            const after = layout.pageNear(flick.contentX + pointer.x, view.viewTop + pointer.y)
            compare(after.page, under.page)
            verify(Math.abs(after.y - under.y) < 1, JSON.stringify([under, after]))
            // Sideways where the pages have grown wider than the view.
            if (flick.contentWidth > flick.width + 1)
                verify(Math.abs(after.x - under.x) < 1, JSON.stringify([under, after]))
            compare(controller.currentPage, page)
            verify(onScreen(reader, page))
            // Zoomed out past the fit and in again: still that page.
            controller.applyUserZoom(0.6)
            settle(reader)
            compare(controller.currentPage, page)
            verify(onScreen(reader, page))
            controller.applyUserZoom(2)
            settle(reader)
            compare(controller.currentPage, page)
            verify(onScreen(reader, page))
            for (const size of [[700, 600], [900, 760]]) {
                host.width = size[0]
                host.height = size[1]
                settle(reader)
                compare(controller.currentPage, page)
                verify(onScreen(reader, page))
            }
            testSupport.screenshot(reader, "pdf-reader-zoomed-resized-" + data.tag)
            controller.applyUserZoom(1)
        }

        // A search hit on a right-hand page of a zoomed spread: the hit's box is wholly in view,
        // clear of the scrubber, in every mode.
        function test_zoomedJumpShowsTheHit_data() {
            return [{ tag: "single", mode: 0 }, { tag: "continuous", mode: 1 },
                { tag: "two-up", mode: 2 }, { tag: "two-up-continuous", mode: 3 }]
        }
        function test_zoomedJumpShowsTheHit(data) {
            const reader = openReader(longBookOnce())
            const controller = controllerOf(reader)
            const layout = controller.layout
            controller.displayMode = data.mode
            controller.applyUserZoom(2.5)
            settle(reader)
            controller.showSearch = true
            controller.search.query = "page 2860 line 3"
            tryVerify(() => !controller.search.isSearching && controller.search.count > 0, 60000)
            compare(controller.search.count, 1)
            controller.selectSearchResult(0)
            settle(reader)
            compare(controller.currentPage, 2859)
            const lines = controller.selectionLines
            verify(lines.length > 0)
            const view = viewOf(reader)
            const flick = findChild(reader, "pdfFlickable")
            const line = lines[0]
            compare(line.page, 2859)
            const box = layout.contentRect(line.page, line.x, line.y, line.width, line.height)
            const scrubber = findChild(reader, "pdfScrubber")
            const scrubberTop = scrubber.mapToItem(view, 0, 0).y
            const top = box.y - view.viewTop
            const left = box.x - flick.contentX
            verify(left >= 0 && left + box.width <= flick.width,
                "sideways " + left + "…" + (left + box.width) + " of " + flick.width)
            verify(top >= 0 && top + box.height <= scrubberTop,
                "down " + top + "…" + (top + box.height) + ", scrubber at " + scrubberTop)
            waitForPage(reader, 2859)
            testSupport.screenshot(reader, "pdf-reader-zoomed-hit-" + data.tag)
            controller.applyUserZoom(1)
        }

        // A jump in the same turn as a change of layout goes to its page, not back to the page
        // read before.
        function test_jumpWithALayoutChange_data() {
            return [{ tag: "single, zoom", mode: 0, change: "zoom" },
                { tag: "continuous, zoom", mode: 1, change: "zoom" },
                { tag: "two-up, zoom", mode: 2, change: "zoom" },
                { tag: "two-up-continuous, zoom", mode: 3, change: "zoom" },
                { tag: "single to continuous", mode: 0, change: "mode" },
                { tag: "two-up-continuous to two-up", mode: 3, change: "mode" }]
        }
        function test_jumpWithALayoutChange(data) {
            const reader = openReader(longBookOnce())
            const controller = controllerOf(reader)
            controller.applyUserZoom(1)
            controller.displayMode = data.mode
            settle(reader)
            controller.jumpToPage(100)
            settle(reader)
            compare(controller.currentPage, 100)
            if (data.change === "zoom")
                controller.applyUserZoom(1.5)
            else
                controller.displayMode = data.mode === 0 ? 1 : 2
            controller.jumpToPage(2950)
            settle(reader)
            compare(controller.currentPage, 2950)
            verify(onScreen(reader, 2950))
            compare(testSupport.stored(controller.bookId).location, 2950)
            controller.applyUserZoom(1)
        }

        // A long book whose pages past the 64th differ from it in size: the real sizes are read
        // after the open and replace the ones taken until then.
        property var mixedBook: null
        function mixedBookOnce() {
            if (!mixedBook)
                mixedBook = testSupport.mixedSizesBook(3000)
            return mixedBook
        }
        // The 67th page is landscape once its own size is known.
        function realSizesIn(controller) {
            const box = controller.layout.pageRect(66)
            return box.width > box.height
        }
        // Opened at its saved page near the end with the display mode stored, the real sizes held
        // back until `release`. The window is not drawn meanwhile: its painting needs the pool.
        function openHeld(mode) {
            const first = mixedBookOnce()
            testSupport.setSetting("pdf.displayMode." + first.bookId, String(mode))
            const book = testSupport.bookSavedAt(first.bookId, 2900, 3000)
            host.Window.window.hide()
            verify(testSupport.holdBackgroundWork())
            const reader = openReader(book)
            settle(reader)
            verify(!realSizesIn(controllerOf(reader)))
            return reader
        }

        // When the real sizes replace the ones taken, the page being read stays shown, reported
        // and saved as it was: the saved page, a page jumped to, a place scrolled to near the foot
        // of a page shorter than taken, a note's lines jumped to; in every mode.
        function test_realSizesKeepThePlace_data() {
            const names = ["single", "continuous", "two-up", "two-up-continuous"]
            const rows = []
            for (const mode of [0, 1, 2, 3]) {
                rows.push({ tag: names[mode] + ", saved page", mode: mode, how: "saved",
                    page: 2900, progress: 2901 / 3000 })
                rows.push({ tag: names[mode] + ", jumped", mode: mode, how: "jumped",
                    page: 2950, progress: 2951 / 3000 })
                rows.push({ tag: names[mode] + ", note", mode: mode, how: "note",
                    page: 2950, progress: 2951 / 3000 })
                // Whether the scroll is saved yet depends on the time since the open's save.
                rows.push({ tag: names[mode] + ", scrolled", mode: mode, how: "scrolled",
                    page: 2951 })
            }
            return rows
        }
        function test_realSizesKeepThePlace(data) {
            let reader = null
            try {
                reader = openHeld(data.mode)
                const controller = controllerOf(reader)
                const layout = controller.layout
                const view = viewOf(reader)
                const flick = findChild(reader, "pdfFlickable")
                compare(controller.displayMode, data.mode)
                compare(controller.currentPage, 2900)
                verify(onScreen(reader, 2900))
                let line = null
                if (data.how === "jumped") {
                    controller.jumpToPage(2950)
                } else if (data.how === "note") {
                    controller.jumpToPage(2950)
                    controller.selectBetween(2950, 10, 724, 2950, 600, 724)
                    verify(controller.selectionLines.length > 0)
                    line = controller.selectionLines[0]
                    controller.quickHighlightSelection()
                    controller.jumpToPage(2900)
                    controller.jumpToNote(testSupport.lastNoteId(controller.bookId))
                } else if (data.how === "scrolled") {
                    const box = layout.pageRect(2951)
                    view.userScrolled()
                    view.moveTo(box.y + box.height * 0.9 - flick.height / 2)
                }
                settle(reader)
                const page = controller.currentPage
                if (data.how === "scrolled" && layout.rowOfPage(2950) === layout.rowOfPage(2951))
                    compare(page, 2950)
                else
                    compare(page, data.page)
                const saved = testSupport.stored(controller.bookId)
                if (data.progress !== undefined) {
                    compare(saved.location, data.page)
                    compare(saved.progress, data.progress)
                }

                release()
                tryVerify(() => realSizesIn(controller), 10000)
                settle(reader)
                compare(controller.currentPage, page)
                verify(onScreen(reader, page))
                // The view's centre is on the page's row: reading on goes on from there.
                compare(layout.rowAt(view.viewTop + flick.height / 2), layout.rowOfPage(page))
                if (line) {
                    const box = layout.contentRect(line.page, line.x, line.y, line.width,
                        line.height)
                    verify(box.y >= view.viewTop && box.y + box.height <= view.viewTop + flick.height,
                        JSON.stringify(box) + " at " + view.viewTop)
                }
                compare(findChild(reader, "pageMenuButton").text, (page + 1) + " / 3000")
                // Nothing was written for the new sizes.
                compare(testSupport.stored(controller.bookId).location, saved.location)
                compare(testSupport.stored(controller.bookId).progress, saved.progress)
                controller.close()
                compare(testSupport.stored(controller.bookId).location, page)
            } finally {
                release()
            }
        }

        function release() {
            testSupport.releaseBackgroundWork()
            host.Window.window.show()
        }

        // A reader closed while the sizes are still being read takes nothing from the read when
        // it ends, and leaves the saved place alone.
        function test_closedDuringTheSizeRead() {
            let reader = null
            try {
                reader = openHeld(1)
                const controller = controllerOf(reader)
                const bookId = controller.bookId
                controller.jumpToPage(2950)
                settle(reader)
                controller.close()
                const revision = controller.layout.revision
                release()
                verify(testSupport.finishBackgroundWork())
                wait(50)
                compare(controller.layout.revision, revision)
                verify(!realSizesIn(controller))
                compare(testSupport.stored(bookId).location, 2950)
                // And gone altogether before the read ends.
                reader.destroy()
                reader = openHeld(1)
                reader.destroy()
                wait(20)
                release()
                verify(testSupport.finishBackgroundWork())
                wait(50)
                compare(testSupport.stored(bookId).location, 2900)
            } finally {
                release()
            }
        }

        function test_failurePanel() {
            const book = testSupport.fixtureBook("locked.pdf")
            const reader = openReader(book)
            const controller = controllerOf(reader)
            compare(controller.contentState, PdfReaderController.Failed)
            verify(findChild(reader, "failurePanel").visible)
            compare(findChild(reader, "failureMessage").text, "这份 PDF 已加密，暂不支持打开。")
            verify(!findChild(reader, "searchButton").enabled)
            verify(!findChild(reader, "pageMenuButton").visible)
            verify(!findChild(reader, "bottomOverlay").visible)
            verify(testSupport.stored(book.bookId).opened)
            testSupport.screenshot(reader, "pdf-reader-failed")
        }
    }
}

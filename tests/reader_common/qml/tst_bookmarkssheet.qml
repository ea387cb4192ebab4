import QtQuick
import QtQuick.Controls
import QtTest
import Quillmere

Item {
    id: host
    width: 900
    height: 800

    property string bookId

    Component {
        id: sheetComponent
        BookmarksSheet { bookId: host.bookId }
    }

    SignalSpy { id: addSpy; signalName: "addRequested" }
    SignalSpy { id: jumpSpy; signalName: "jumpRequested" }

    TestCase {
        name: "BookmarksSheet"
        when: windowShown

        function initTestCase() {
            host.bookId = testSupport.makeBook("春晓书签")
            verify(host.bookId.length > 0)
        }

        function openSheet() {
            const sheet = createTemporaryObject(sheetComponent, host)
            sheet.presented = true
            tryCompare(sheet, "opened", true)
            addSpy.clear()
            addSpy.target = sheet
            jumpSpy.clear()
            jumpSpy.target = sheet
            return sheet
        }

        function row(sheet, index) { return findChild(sheet.contentItem, "bookmarkRow_" + index) }

        function test_1_emptyAndAdd() {
            const sheet = openSheet()
            verify(findChild(sheet.contentItem, "emptyText").visible)
            mouseClick(findChild(sheet.contentItem, "addBookmarkButton"))
            mouseClick(findChild(sheet.contentItem, "addBookmarkButton"))
            compare(addSpy.count, 2)
            verify(sheet.opened)
        }

        function test_2_percentages_data() {
            return [
                { tag: "0.125", progress: 0.125, shown: "13%" },
                { tag: "0.994", progress: 0.994, shown: "99%" },
                { tag: "0.995", progress: 0.995, shown: "100%" },
                { tag: "1.3", progress: 1.3, shown: "100%" },
                { tag: "-0.2", progress: -0.2, shown: "0%" },
                { tag: "NaN", progress: NaN, shown: "0%" },
            ]
        }

        function test_2_percentages(data) {
            const sheet = openSheet()
            // The newest bookmark is the first row.
            testSupport.addBookmark(host.bookId, 900000000 + testSupport.bookmarks(host.bookId).length,
                                    "第" + data.tag + "处", data.progress)
            tryVerify(function() { return row(sheet, 0) && findChild(row(sheet, 0), "titleLabel").text === "第" + data.tag + "处" })
            compare(findChild(row(sheet, 0), "percentLabel").text, data.shown)
        }

        function test_3_sameDateKeepsStoredOrderAndTapJumps() {
            testSupport.addBookmark(host.bookId, 950000000, "甲", 0.5)
            testSupport.addBookmark(host.bookId, 950000000, "乙", 0.5)
            testSupport.addBookmark(host.bookId, 940000000, "一个很长很长的书签标题，长到一行放不下，会被截断在这一行的末尾而不会换行", 0.3)
            const sheet = openSheet()
            compare(findChild(row(sheet, 0), "titleLabel").text, "甲")
            compare(findChild(row(sheet, 1), "titleLabel").text, "乙")
            verify(findChild(row(sheet, 2), "titleLabel").truncated)
            mouseClick(row(sheet, 1), 60, row(sheet, 1).height / 2)
            compare(jumpSpy.count, 1)
            compare(jumpSpy.signalArguments[0][0].title, "乙")
            verify(sheet.opened)
            wait(150)
            testSupport.screenshot(host, "bookmarks-sheet")
        }

        function test_4_deleteWithoutConfirmation() {
            const sheet = openSheet()
            const before = testSupport.bookmarks(host.bookId).length
            const first = row(sheet, 0)
            const title = findChild(first, "titleLabel").text
            // A swipe all the way across only reveals the button.
            mouseDrag(first, first.width - 10, first.height / 2, -first.width + 20, 0)
            tryCompare(first.swipe, "complete", true)
            compare(testSupport.bookmarks(host.bookId).length, before)
            mouseClick(first.swipe.rightItem)
            tryCompare(testSupport.bookmarks(host.bookId), "length", before - 1)
            verify(testSupport.bookmarks(host.bookId).every(function(b) { return b.title !== title }))

            // The context menu deletes at once too (once the new rows are laid out).
            waitForRendering(host)
            const next = row(sheet, 0)
            mouseClick(next, 60, next.height / 2, Qt.RightButton)
            const menu = findChild(next, "bookmarkMenu")
            tryCompare(menu, "opened", true)
            mouseClick(menu.itemAt(0))
            tryCompare(testSupport.bookmarks(host.bookId), "length", before - 2)
        }

        function test_5_doneClosesWithNothingElse() {
            const sheet = openSheet()
            const before = testSupport.bookmarks(host.bookId).length
            mouseClick(findChild(sheet.contentItem, "sheetConfirmButton"))
            tryCompare(sheet, "visible", false)
            compare(addSpy.count + jumpSpy.count, 0)
            compare(testSupport.bookmarks(host.bookId).length, before)
        }
    }
}

/*
 * Checks the arithmetic that places PDF pages in a scrolled view: rows, scale, page rectangles,
 * and the way points and scroll positions map to pages. A test typically builds a layout from page
 * sizes, mode, viewport and zoom, then compares its queries with each other or with numbers worked
 * out by hand. Two coordinate systems meet here: content space, whose y grows downwards over the
 * scrolled area, and page space, in points from a page's bottom left corner. A slot ending in
 * _data fills the table for the slot of the same name, which Qt Test runs once per row.
 */
#include "PdfPageLayout.h"

#include <QtTest>

using namespace quillmere;
using Mode = PdfPageLayout::Mode;

// Table columns hold their values through Qt's meta-type system, so the enum is declared to it
// here. The macro specialises a template and has to stand outside any namespace.
Q_DECLARE_METATYPE(PdfPageLayout::Mode)

namespace {

// Four portrait pages and one landscape page, in a view taller than wide.
PdfPageLayout layoutFor(Mode mode, double zoom = 1)
{
    PdfPageLayout layout;
    // Page index 2 is the landscape one. rows() relies on that index, and on pages 2 and 3 forming
    // the widest spread: 800 + 600 = 1400 points.
    layout.setPageSizes({ { 600, 800 }, { 600, 800 }, { 800, 600 }, { 600, 800 }, { 600, 800 } });
    layout.setMode(mode);
    layout.setViewportSize({ 800, 1000 });
    // Zoom multiplies the fit scale and is no scale itself: in continuous mode the fit is 0.98, so
    // zoom 2.5 gives a scale of 2.45.
    layout.setZoom(zoom);
    return layout;
}

} // namespace

class PdfLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void storedModes_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<Mode>("mode");
        QTest::newRow("0") << qint64(0) << Mode::singlePage;
        QTest::newRow("1") << qint64(1) << Mode::singlePageContinuous;
        QTest::newRow("2") << qint64(2) << Mode::twoUp;
        QTest::newRow("3") << qint64(3) << Mode::twoUpContinuous;
        // Numbers outside 0 to 3 fall back to the continuous single page rather than to the
        // nearest mode.
        QTest::newRow("7") << qint64(7) << Mode::singlePageContinuous;
        QTest::newRow("-1") << qint64(-1) << Mode::singlePageContinuous;
        // The low 32 bits of 2^40 are all zero, so cutting the number to an int before the range
        // check would turn it into mode 0 instead of the fallback.
        QTest::newRow("huge") << (qint64(1) << 40) << Mode::singlePageContinuous;
    }
    void storedModes()
    {
        // QFETCH looks the column up by the variable's name and type, so both have to match the
        // addColumn call.
        QFETCH(qint64, raw);
        QFETCH(Mode, mode);
        QCOMPARE(PdfPageLayout::modeForRawValue(raw), mode);
    }

    void rows_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("rows");
        // Five pages in spreads make the rows 0-1, 2-3 and 4, so the last row holds a single page
        // in two-up modes as well.
        QTest::addColumn<QList<int>>("lastRow");
        // One page per row leaves 800 - 16 = 784 for the page, two leave 800 - 24 = 776. The
        // height bound, 984 / 800 = 1.23, is larger than both width results (0.98 and about
        // 0.554), so with these sizes the width decides in all four modes.
        QTest::addColumn<double>("fit");

        // Continuous: the widest row (800 points, or 600 + 800 side by side) fills the width
        // between the gaps; single: the tallest row also fits the height.
        QTest::newRow("single page")
            << Mode::singlePage << 5 << QList<int>{ 4 } << std::min(784.0 / 800, 984.0 / 800);
        QTest::newRow("continuous")
            << Mode::singlePageContinuous << 5 << QList<int>{ 4 } << 784.0 / 800;
        QTest::newRow("two up") << Mode::twoUp << 3 << QList<int>{ 4 }
                                << std::min(776.0 / 1400, 984.0 / 800);
        QTest::newRow("two up continuous")
            << Mode::twoUpContinuous << 3 << QList<int>{ 4 } << 776.0 / 1400;
    }
    void rows()
    {
        QFETCH(Mode, mode);
        QFETCH(int, rows);
        QFETCH(QList<int>, lastRow);
        QFETCH(double, fit);
        const PdfPageLayout layout = layoutFor(mode);
        QCOMPARE(layout.rowCount(), rows);
        QCOMPARE(layout.pagesInRow(rows - 1), lastRow);
        QCOMPARE(layout.fitScale(), fit);
        // layoutFor() uses zoom 1 unless told otherwise, which makes the scale equal to the fit.
        QCOMPARE(layout.scale(), fit);

        // Pages never overlap, keep their proportions and lie inside the content.
        const QRectF content(QPointF(), layout.contentSize());
        for (int page = 0; page < layout.pageCount(); ++page) {
            const QRectF rect = layout.pageRect(page);
            QVERIFY2(content.contains(rect), qPrintable(QString::number(page)));
            // Width and height have to share one scale, so the ratio stays that of the page in
            // points; page 2 is the landscape one.
            QCOMPARE(rect.width() / rect.height(), page == 2 ? 800.0 / 600 : 600.0 / 800);
            for (int other = page + 1; other < layout.pageCount(); ++other)
                QVERIFY(!rect.intersects(layout.pageRect(other)));
        }
        // Spreads sit side by side with the left page first.
        if (layout.pagesPerRow() == 2) {
            // The left page starting above the right page's bottom rules out a spread stacked
            // downwards, which the left-to-right check alone would let through.
            QCOMPARE(layout.pageRect(0).top() < layout.pageRect(1).bottom(), true);
            QVERIFY(layout.pageRect(0).right() < layout.pageRect(1).left());
        }
        // A single mode gives every row one whole view height.
        if (!layout.isContinuous()) {
            // 1000 is the viewport height, so row 2 starts at 2000 even though its page is only
            // 588 high in single page mode.
            for (int row = 0; row < rows; ++row)
                QCOMPARE(layout.rowTop(row), row * 1000.0);
        }
    }

    void goingToAPageShowsIt_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::newRow("single page") << Mode::singlePage;
        QTest::newRow("continuous") << Mode::singlePageContinuous;
        QTest::newRow("two up") << Mode::twoUp;
        QTest::newRow("two up continuous") << Mode::twoUpContinuous;
    }
    void goingToAPageShowsIt()
    {
        QFETCH(Mode, mode);
        // At zoom 1 the 800 point pages fit into the view of 1000 whole; at 2.5 they are at least
        // 1108 high in every mode and outgrow it.
        for (const double zoom : { 1.0, 2.5 }) {
            const PdfPageLayout layout = layoutFor(mode, zoom);
            for (int page = 0; page < layout.pageCount(); ++page) {
                const double y = layout.contentYFor(page);
                // The page jumped to, also where the view can't bring it to the top.
                QCOMPARE(layout.currentPage(y, page, true), page);
                // Together with the next check this asks that some part of the page lies between y
                // and y + 1000, not that the page starts at y.
                QVERIFY(layout.pageRect(page).bottom() > y);
                QVERIFY(layout.pageRect(page).top() < y + 1000);
            }
            // Page numbers outside the document are pulled to its first or last page.
            QCOMPARE(layout.contentYFor(-3), layout.contentYFor(0));
            QCOMPARE(layout.contentYFor(99), layout.contentYFor(4));
        }
    }

    // The page being read: the page under the centre line, the last page at the end of the
    // scroll range, the first at its start; of a spread, the page moved to when it is in it.
    void reportedPage_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QSizeF>("pageSize");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<double>("zoom");
        // In the single page modes these pages are drawn 784 / 842 * 300, about 279 high, so
        // nearly five fit into the view of 1400. At the end of the scroll range the centre line
        // then lies well above the last page, which the end rule has to report all the same.
        const QSizeF landscape(842, 300);
        const QSizeF portrait(612, 792);
        const QSizeF tall(800, 1400);
        const QSizeF wide(900, 700);
        const char *names[] = { "single", "continuous", "two up", "two up continuous" };
        for (int m = 0; m < 4; ++m) {
            // The cast counts on the modes being numbered 0 to 3 in the order of the names above,
            // the numbering storedModes_data() also uses.
            const Mode mode = Mode(m);
            QTest::addRow("%s, short landscape pages, tall view", names[m])
                << mode << landscape << tall << 1.0;
            QTest::addRow("%s, portrait pages", names[m]) << mode << portrait << wide << 1.0;
            QTest::addRow("%s, portrait pages zoomed", names[m]) << mode << portrait << wide << 2.0;
        }
    }
    void reportedPage()
    {
        QFETCH(Mode, mode);
        QFETCH(QSizeF, pageSize);
        QFETCH(QSizeF, view);
        QFETCH(double, zoom);
        PdfPageLayout layout;
        const int count = 100;
        layout.setPageSizes(QList<QSizeF>(count, pageSize));
        layout.setMode(mode);
        layout.setViewportSize(view);
        layout.setZoom(zoom);
        const double limit = layout.scrollLimit();
        // Without room to scroll, start and end would be the same position, and the checks for the
        // first and the last page would contradict each other.
        QVERIFY(limit > 0);

        // Read to the end: the last page, so the book reopens there finished.
        QCOMPARE(layout.currentPage(limit), count - 1);
        // Positions and steps far past the end have to come out at the limit, where the last page
        // is reported, and not at some row near it.
        QCOMPARE(layout.currentPage(layout.clampScroll(1e9)), count - 1);
        QCOMPARE(layout.currentPage(layout.scrolledBy(limit, 1e6)), count - 1);
        QCOMPARE(layout.currentPage(0), 0);

        // In between: the row under the centre line.
        for (double y = 1; y < limit - 1; y += limit / 53) {
            const double at = layout.clampScroll(y);
            // Both ends follow their own rule instead of the centre line, so samples next to them
            // are left out.
            if (at <= 0.5 || at >= limit - 0.5)
                continue;
            const int page = layout.currentPage(at);
            const int row = layout.rowOfPage(page);
            const double centre = at + view.height() / 2;
            QVERIFY2(layout.rowTop(row) <= centre, qPrintable(QString::number(at)));
            // The next row has to start below the centre line. With the check before it, this pins
            // the row down, gaps included: a gap belongs to the row above it.
            QVERIFY(row == layout.rowCount() - 1 || layout.rowTop(row + 1) > centre);
            // With no page passed in, a spread is reported by its left page.
            QCOMPARE(page, layout.pagesInRow(row).first());
        }

        // A jump to a right-hand page keeps it, also once the user scrolls within its spread.
        const int right = 41;
        const double jumped = layout.contentYFor(right);
        QCOMPARE(layout.currentPage(jumped, right, true), right);
        // A jump brings the target's row towards the top, so with short pages in a tall view the
        // centre line falls on a later row. Without the flag for a fresh jump that row wins, and
        // page 41 is kept only if the centre line is still in its own row.
        const int rowOfRight = layout.rowAt(jumped + view.height() / 2);
        QCOMPARE(layout.currentPage(jumped, right, false),
            layout.rowOfPage(right) == rowOfRight ? right : layout.pagesInRow(rowOfRight).first());
        // The page before the last, jumped to, stays the page reported at the end of the range.
        QCOMPARE(layout.currentPage(layout.contentYFor(count - 2), count - 2, true), count - 2);
    }

    void pointsMapToPagesAndBack_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<double>("zoom");
        QTest::newRow("continuous") << Mode::singlePageContinuous << 1.0;
        QTest::newRow("continuous zoomed") << Mode::singlePageContinuous << 3.0;
        QTest::newRow("two up") << Mode::twoUp << 1.0;
        QTest::newRow("two up continuous zoomed out") << Mode::twoUpContinuous << 0.5;
    }
    void pointsMapToPagesAndBack()
    {
        QFETCH(Mode, mode);
        QFETCH(double, zoom);
        const PdfPageLayout layout = layoutFor(mode, zoom);
        for (int page = 0; page < layout.pageCount(); ++page) {
            // The points stay below 600 both ways, the shorter side of the 600 by 800 and the 800
            // by 600 pages, so they lie on each of the five.
            for (const QPointF point : { QPointF(10, 10), QPointF(300, 300), QPointF(590, 590) }) {
                const QPointF content = layout.contentPoint(page, point);
                const auto found = layout.pageAt(content);
                QVERIFY(found);
                QCOMPARE(found->first, page);
                // Mapping to content and back multiplies and divides by the scale, so the result
                // is compared within a tolerance instead of exactly.
                QVERIFY(qAbs(found->second.x() - point.x()) < 1e-6);
                QVERIFY(qAbs(found->second.y() - point.y()) < 1e-6);
            }
        }
        // Page space has its origin at the bottom left: y = 0 is the page's lower edge.
        const QRectF first = layout.pageRect(0);
        QCOMPARE(layout.contentPoint(0, QPointF(0, 0)), first.bottomLeft());
        QCOMPARE(layout.contentPoint(0, QPointF(0, 800)), first.topLeft());
        // From a margin or a gap, the nearest page.
        const auto near = layout.pageNear(QPointF(first.left() - 5, first.top() + 10));
        QVERIFY(near);
        QCOMPARE(near->first, 0);
        // The point isn't pulled onto the page: left of the page's edge its x stays negative.
        QVERIFY(near->second.x() < 0);
        QCOMPARE(layout.pageNear(layout.contentPoint(3, QPointF(5, 5)))->first, 3);
        // Between the pages there is no page.
        QVERIFY(!layout.pageAt(QPointF(first.center().x(), first.bottom() + 4)));
        QVERIFY(!layout.pageAt(QPointF(1, first.center().y())));
    }

    void goingToAPointOffsetsFromTheRowTop()
    {
        const PdfPageLayout layout = layoutFor(Mode::singlePageContinuous, 2);
        const double s = layout.scale();
        const double top = layout.contentYFor(1);
        QCOMPARE(layout.contentYFor(1, QPointF(0, 800)), layout.pageRect(1).top());
        // Page y counts upwards, so 500 on a page 800 high lies 300 points below its top edge: at
        // scale 1.96 that is 588 further down.
        QCOMPARE(layout.contentYFor(1, QPointF(0, 500)), layout.pageRect(1).top() + 300 * s);
        // A jump to the page as a whole may leave the gap above it in view, so it can stop a
        // little before the page's edge.
        QVERIFY(top <= layout.pageRect(1).top());
        // Past the end the view stops at the content's end.
        const double limit = layout.contentSize().height() - 1000;
        QCOMPARE(layout.contentYFor(4, QPointF(0, 0)), limit);
    }

    void zoomIsKeptToTheScaleRange_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("scale");
        const double fit = 784.0 / 800;
        QTest::newRow("fit") << 1.0 << fit;
        QTest::newRow("twice") << 2.0 << 2 * fit;
        // The limits apply to the resulting scale and not to the zoom: 100 * 0.98 = 98 is cut to
        // the maximum, 0.01 * 0.98 = 0.0098 raised to the minimum.
        QTest::newRow("far too close") << 100.0 << PdfPageLayout::maximumScale;
        QTest::newRow("far too small") << 0.01 << PdfPageLayout::minimumScale;
        // A zoom that is no positive number counts as 1.
        QTest::newRow("not a number") << qQNaN() << fit;
        QTest::newRow("negative") << -2.0 << fit;
    }
    void zoomIsKeptToTheScaleRange()
    {
        QFETCH(double, zoom);
        QFETCH(double, scale);
        QCOMPARE(layoutFor(Mode::singlePageContinuous, zoom).scale(), scale);
    }

    // A long document of mixed sizes: the indexed queries give what a walk over every page
    // gives, in every mode.
    void longDocumentQueriesMatchAWalkOverEveryPage_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<double>("zoom");
        QTest::newRow("single page") << Mode::singlePage << 1.0;
        QTest::newRow("single page zoomed") << Mode::singlePage << 3.0;
        QTest::newRow("continuous") << Mode::singlePageContinuous << 1.0;
        QTest::newRow("continuous zoomed out") << Mode::singlePageContinuous << 0.3;
        QTest::newRow("two up") << Mode::twoUp << 1.0;
        QTest::newRow("two up continuous") << Mode::twoUpContinuous << 2.0;
    }
    void longDocumentQueriesMatchAWalkOverEveryPage()
    {
        QFETCH(Mode, mode);
        QFETCH(double, zoom);
        QList<QSizeF> sizes;
        // The first test wins where both match: page 10 has 10 % 7 == 3 and is landscape although
        // 10 % 5 == 0. The odd count leaves the last spread with one page.
        for (int i = 0; i < 3001; ++i)
            sizes << (i % 7 == 3 ? QSizeF(842, 595)
                    : i % 5 == 0 ? QSizeF(300, 900)
                                 : QSizeF(612, 792));
        PdfPageLayout layout;
        layout.setPageSizes(sizes);
        layout.setMode(mode);
        layout.setViewportSize({ 900, 700 });
        layout.setZoom(zoom);

        // Rows follow one another without overlapping, and the content ends after the last.
        double bottom = 0;
        for (int row = 0; row < layout.rowCount(); ++row) {
            // bottom still holds the end of the row before, so this compares neighbours.
            QVERIFY(layout.rowTop(row) >= bottom);
            bottom = layout.rowTop(row) + layout.rowHeight(row);
            // A row includes its own top edge, and a point just above its bottom still belongs to
            // it.
            QCOMPARE(layout.rowAt(layout.rowTop(row)), row);
            QCOMPARE(layout.rowAt(bottom - 0.01), row);
        }
        QVERIFY(layout.contentSize().height() >= bottom);

        // Each sample walks over all 3001 pages for six x values, so about 300 heights are sampled
        // instead of every unit.
        const double step = layout.contentSize().height() / 301;
        for (double y = 0; y < layout.contentSize().height(); y += step) {
            // -40 and 2000 lie left and right of the pages at each zoom in the table, where
            // pageAt() finds nothing and pageNear() still has to answer.
            for (const double x : { -40.0, 5.0, 300.0, 450.0, 880.0, 2000.0 }) {
                const QPointF point(x, y);
                int walkedAt = -1;
                int walkedNear = -1;
                double nearest = 0;
                for (int page = 0; page < layout.pageCount(); ++page) {
                    const QRectF rect = layout.pageRect(page);
                    if (rect.contains(point))
                        walkedAt = page;
                    // Distance to the rectangle along one axis: zero between its edges, otherwise
                    // the way to the nearer edge. With left = 106 and x = 5 it is 101.
                    const double dx = std::max({ rect.left() - x, 0.0, x - rect.right() });
                    const double dy = std::max({ rect.top() - y, 0.0, y - rect.bottom() });
                    // Squared distances order the same way as distances, so no root is needed. The
                    // strict comparison keeps the lower page on a tie, and pageNear() has to
                    // decide ties alike.
                    if (walkedNear < 0 || dx * dx + dy * dy < nearest) {
                        walkedNear = page;
                        nearest = dx * dx + dy * dy;
                    }
                }
                const auto at = layout.pageAt(point);
                QCOMPARE(at ? at->first : -1, walkedAt);
                QCOMPARE(layout.pageNear(point)->first, walkedNear);
            }
            // The pages near a stretch of content are exactly those whose rows meet it.
            const auto [first, last] = layout.pagesBetween(y, y + 700);
            QVERIFY(first <= last);
            QVERIFY(layout.pageRect(first).top() <= y + 700);
            const int lastRow = layout.rowOfPage(last);
            QVERIFY(layout.rowTop(lastRow) <= y + 700);
            // The row after the last one returned has to start beyond the stretch, otherwise the
            // range stopped too early.
            QVERIFY(lastRow == layout.rowCount() - 1 || layout.rowTop(lastRow + 1) > y + 700);
        }
    }

    void emptyDocumentHasNoRows()
    {
        PdfPageLayout layout;
        layout.setViewportSize({ 400, 400 });
        QCOMPARE(layout.rowCount(), 0);
        QCOMPARE(layout.contentYFor(3), 0.0);
        // 0 is also the answer without pages and doesn't mean that a page 0 exists: its rectangle
        // is null.
        QCOMPARE(layout.currentPage(100), 0);
        QVERIFY(layout.pageRect(0).isNull());
        QVERIFY(!layout.pageAt(QPointF(10, 10)));
        QVERIFY(!layout.pageNear(QPointF(10, 10)));
        QCOMPARE(layout.contentSize().height(), 0.0);
    }
};

// Pure arithmetic needs no window system, so a core application object is enough.
QTEST_GUILESS_MAIN(PdfLayoutTest)

#include "tst_pdflayout.moc"

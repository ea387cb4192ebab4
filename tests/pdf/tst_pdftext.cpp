/*
 * Tests what is read out of a PDF as text: characters with their boxes, selections built from
 * points or character ranges, and the search. Selections reach the text through a lookup function
 * that asks the document for a page, so a search hit's page and character range can be passed
 * straight on as a selection. Expected values come from small fixture files or from PDFs generated
 * into a temporary folder. Boxes are in page space, with y growing upwards, so a QRectF's top() is
 * the lower edge on the page and bottom() the upper one.
 */
#include "GeneratedPdf.h"
#include "PdfDocument.h"
#include "PdfPageText.h"
#include "PdfSelection.h"
#include "PdfTextSearch.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using namespace quillmere;

namespace {

QString fixture(const char *name)
{
    // The macro has to be a string literal: the compiler joins it with the slash before
    // QStringLiteral sees it.
    return QStringLiteral(QUILLMERE_PDF_FIXTURES "/") + QLatin1String(name);
}

std::unique_ptr<PdfDocument> opened(const char *name)
{
    PdfDocument::OpenResult result = PdfDocument::open(fixture(name));
    // The check macros of Qt Test return from a void function and can't be used in a helper with a
    // result. qFatal ends the whole run instead, naming the fixture.
    if (result.status != PdfDocument::OpenStatus::opened)
        qFatal("fixture %s does not open", name);
    // The document is a member of a local and not the local itself, so it isn't moved implicitly;
    // the unique_ptr needs the explicit move.
    return std::move(result.document);
}

PdfSelection::TextLookup lookup(const PdfDocument &document)
{
    // The lambda keeps a reference, so the document has to outlive every use of the lookup.
    return [&document](int page) { return document.pageText(page); };
}

} // namespace

class PdfTextTest : public QObject
{
    Q_OBJECT

private slots:
    void pageTextHasLinesAndBoxesInPageSpace()
    {
        const auto document = opened("text.pdf");
        const PdfPageText *text = document->pageText(0);
        QVERIFY(text);
        QCOMPARE(text->text, QStringLiteral("Hello PDF world\nsecond line of Pdf text\n"));
        // Each character has a box, line breaks included, so one index serves both the text and
        // the boxes.
        QCOMPARE(text->boxes.size(), text->text.size());
        QCOMPARE(text->lines.first(), 0);
        // lines holds a line number per character. The first "s" is at index 16, right after the
        // 15 characters of "Hello PDF world" and the line break.
        QCOMPARE(text->lines.at(text->text.indexOf(u's')), 1);
        // The first line is drawn from x 72 on the baseline y 720: its box sits around there,
        // measured from the bottom of the page.
        const QRectF h = text->boxes.first();
        QVERIFY2(qAbs(h.left() - 72) < 1, qPrintable(QString::number(h.left())));
        // top() is the lower edge here: the letter starts at about the baseline of 720 and reaches
        // above 725.
        QVERIFY(h.top() < 722 && h.bottom() > 725);
        const QRectF second = text->boxes.at(text->text.indexOf(u's'));
        // The second line's upper edge may pass the first line's lower edge by less than one
        // point.
        QVERIFY(second.bottom() < h.top() + 1);
        // The file has pages 0 to 2. Outside them the answer is null, which callers have to check
        // before use.
        QVERIFY(!document->pageText(3));
        QVERIFY(!document->pageText(-1));
    }

    void selectionBetweenPoints_data()
    {
        QTest::addColumn<int>("pageA");
        QTest::addColumn<QPointF>("pointA");
        QTest::addColumn<int>("pageB");
        QTest::addColumn<QPointF>("pointB");
        QTest::addColumn<QString>("text");
        // One entry per selected line, so two lines of page 0 give 0 twice.
        QTest::addColumn<QList<int>>("linePages");

        // Line 1 of each page sits on y 720, line 2 on y 700; x from 72.
        QTest::newRow("one word") << 0 << QPointF(71, 724) << 0 << QPointF(100, 724)
                                  << QStringLiteral("Hello ") << QList<int>{ 0 };
        // Start and end may come in either order: the same two points swapped give the same text.
        QTest::newRow("backwards") << 0 << QPointF(100, 724) << 0 << QPointF(71, 724)
                                   << QStringLiteral("Hello ") << QList<int>{ 0 };
        // x 10 is left of the text and x 600 right of it, so the points in the margins take in
        // both lines from end to end, with the final line break.
        QTest::newRow("two lines")
            << 0 << QPointF(10, 724) << 0 << QPointF(600, 704)
            << QStringLiteral("Hello PDF world\nsecond line of Pdf text\n") << QList<int>{ 0, 0 };
        // Joining pages adds no separator of its own: the break between the two lines is the one
        // that ends the first.
        QTest::newRow("from the margin onto the next page")
            << 0 << QPointF(10, 704) << 1 << QPointF(600, 724)
            << QStringLiteral("second line of Pdf text\nanother pdf page\n") << QList<int>{ 0, 1 };
    }
    void selectionBetweenPoints()
    {
        QFETCH(int, pageA);
        QFETCH(QPointF, pointA);
        QFETCH(int, pageB);
        QFETCH(QPointF, pointB);
        QFETCH(QString, text);
        QFETCH(QList<int>, linePages);
        const auto document = opened("text.pdf");
        const PdfSelection selection
            = PdfSelection::between(pageA, pointA, pageB, pointB, lookup(*document));
        QCOMPARE(selection.text(), text);
        QList<int> pages;
        for (const PdfSelection::Line &line : selection.lines()) {
            pages << line.page;
            // A line box that collapsed to a sliver couldn't be seen when drawn.
            QVERIFY(line.bounds.width() > 0.5 && line.bounds.height() > 0.5);
        }
        QCOMPARE(pages, linePages);
        QCOMPARE(selection.pages().first(), std::min(pageA, pageB));
    }

    void selectionRangesAreCutToThePage()
    {
        const auto document = opened("text.pdf");
        // Ranges are page, first character and the character after the last. The first is cut from
        // 1000 to the end of page 2: 8 plus the 13 characters of "to find here" with its break, so
        // 21. Page 7 doesn't exist and the range 3 to 3 is empty, so both drop out.
        const PdfSelection selection(
            { { 2, 8, 1000 }, { 7, 0, 4 }, { 1, 3, 3 } }, lookup(*document));
        QCOMPARE(selection.ranges().size(), 1);
        QCOMPARE(selection.text(), QStringLiteral("to find here\n"));
        QCOMPARE(selection.pages(), QList<int>{ 2 });
        QCOMPARE(selection.lines().size(), 1);
    }

    void search_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("hits");

        // Hits are written as page and matched text. The text is the document's own spelling and
        // not that of the query.
        QTest::newRow("any letter case, page order")
            << fixture("text.pdf") << QStringLiteral("pdf") << 200
            << QStringList{ "0:PDF", "0:Pdf", "1:pdf" };
        QTest::newRow("trimmed query") << fixture("text.pdf") << QStringLiteral("  middle \n")
                                       << 200 << QStringList{ "1:middle" };
        QTest::newRow("not there")
            << fixture("text.pdf") << QStringLiteral("水") << 200 << QStringList{};
        // Trimming leaves nothing to look for, which gives no hits rather than a hit at each
        // position.
        QTest::newRow("blank query")
            << fixture("text.pdf") << QStringLiteral(" \n ") << 200 << QStringList{};
        // The double letter in "Hello" counts as two hits, followed by those in "world" and
        // "line"; the one on page 1 is in "middle".
        QTest::newRow("no overlaps") << fixture("text.pdf") << QStringLiteral("l") << 200
                                     << QStringList{ "0:l", "0:l", "0:l", "0:l", "1:l" };
        // A file that can't be opened ends like a search without hits, and isn't marked as
        // cancelled.
        QTest::newRow("unreadable file")
            << fixture("truncated.pdf") << QStringLiteral("a") << 200 << QStringList{};
    }
    void search()
    {
        QFETCH(QString, file);
        QFETCH(QString, query);
        QFETCH(int, limit);
        QFETCH(QStringList, hits);
        const PdfTextSearch::Outcome outcome = PdfTextSearch::findInFile(file, query, limit);
        QStringList found;
        for (const PdfSearchHit &hit : outcome.hits)
            found << QStringLiteral("%1:%2").arg(hit.page).arg(hit.text);
        QCOMPARE(found, hits);
        QVERIFY(!outcome.cancelled);
    }

    void chineseIsFoundAcrossLineBreaks()
    {
        // "乃重修" ends a line of the sample's first page, "岳阳楼" starts the next.
        const PdfTextSearch::Outcome outcome = PdfTextSearch::findInFile(
            QStringLiteral(QUILLMERE_SAMPLE_PDF), QStringLiteral("重修岳阳楼"));
        QCOMPARE(outcome.hits.size(), 1);
        const PdfSearchHit &hit = outcome.hits.first();
        QCOMPARE(hit.text, QStringLiteral("重修岳阳楼"));
        const auto document = PdfDocument::open(QStringLiteral(QUILLMERE_SAMPLE_PDF)).document;
        const PdfSelection selection({ { hit.page, hit.from, hit.to } }, lookup(*document));
        // The hit's text has no line break, but its range runs across one in the page text, so the
        // selection made from it covers two lines.
        QCOMPARE(selection.lines().size(), 2);
        // Latin lines are not joined: "world" ends one line, "second" starts the next.
        QVERIFY(PdfTextSearch::findInFile(fixture("text.pdf"), QStringLiteral("worldsecond"))
                    .hits.isEmpty());
    }

    void searchStopsAtTheLimit()
    {
        const auto document = opened("many.pdf");
        // A limit above the number of hits shows the true total of 350, so the 200 below can only
        // come from the default limit.
        QCOMPARE(PdfTextSearch::find(*document, QStringLiteral("pdf"), 1000).hits.size(), 350);
        const auto limited = PdfTextSearch::find(*document, QStringLiteral("PDF"));
        QCOMPARE(limited.hits.size(), 200);
        // The limit runs over the whole document and not per page: the first page has fewer than
        // 200 hits and the second fills up the rest.
        QCOMPARE(limited.hits.last().page, 1);
    }

    void searchIsCancelledBetweenPages()
    {
        const auto document = opened("text.pdf");
        int asked = 0;
        // The callback says no the first time and yes the second. Page 0 is searched in between,
        // and its hits, "PDF" and "Pdf", are kept although the outcome is marked as cancelled.
        const auto outcome = PdfTextSearch::find(
            *document, QStringLiteral("pdf"), 200, [&asked] { return ++asked > 1; });
        QVERIFY(outcome.cancelled);
        QCOMPARE(outcome.hits.size(), 2); // the first page only
    }

    // Each page's text is read for the search and dropped: the document keeps none, and the hits
    // are those of a walk over every page's text, in the same order.
    void searchKeepsNoPageText()
    {
        QTemporaryDir dir;
        QList<generatedpdf::Page> pages = generatedpdf::textPages(40);
        // Indices 0, 3, ... 39 make 14 pages with three matches each, two in the first added line
        // and one in the second: 42 in all.
        for (int i = 0; i < pages.size(); i += 3)
            pages[i].lines << QStringLiteral("a Needle and a needle again")
                           << QStringLiteral("NEEDLE");
        const QString path = dir.filePath("search.pdf");
        QVERIFY(generatedpdf::write(path, pages));
        const auto document = PdfDocument::open(path).document;
        QVERIFY(document);
        const auto outcome = PdfTextSearch::find(*document, QStringLiteral("needle"));
        // Has to come before the walk below, which asks the document for page texts itself.
        QCOMPARE(document->keptPageTexts(), 0);

        QList<PdfSearchHit> walked;
        for (int page = 0; page < document->pageCount(); ++page) {
            const QString &text = document->pageText(page)->text;
            // Each round continues 6 characters on, the length of "needle", so the walk finds
            // matches that don't overlap, as the search does.
            for (qsizetype at = 0;
                 (at = text.indexOf(QStringLiteral("needle"), at, Qt::CaseInsensitive)) >= 0;
                 at += 6)
                walked.append({ page, int(at), int(at) + 6, text.mid(at, 6) });
        }
        QCOMPARE(walked.size(), 14 * 3);
        QCOMPARE(outcome.hits.size(), walked.size());
        for (int i = 0; i < walked.size(); ++i) {
            const PdfSearchHit &hit = outcome.hits.at(i);
            QCOMPARE(hit.page, walked.at(i).page);
            QCOMPARE(hit.from, walked.at(i).from);
            QCOMPARE(hit.to, walked.at(i).to);
            QCOMPARE(hit.text, walked.at(i).text);
        }
        // Opening the file by path has to find as many hits as searching a document that is
        // already open.
        QCOMPARE(
            PdfTextSearch::findInFile(path, QStringLiteral("needle")).hits.size(), walked.size());
    }

    // On rotated pages and on pages cropped away from the origin, the selection's line boxes
    // cover the glyphs as they are drawn.
    void selectionCoversTheDrawnGlyphs_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QSizeF>("displayed");
        QTest::newRow("upright") << 0 << QSizeF(612, 792);
        // A quarter turn swaps the sides, and a crop box replaces the page's size, so 400 by 500
        // turned by 270 shows as 500 by 400.
        QTest::newRow("rotated 90") << 3 << QSizeF(792, 612);
        QTest::newRow("cropped") << 7 << QSizeF(400, 500);
        QTest::newRow("rotated 270 and cropped") << 9 << QSizeF(500, 400);
        QTest::newRow("rotated 180") << 11 << QSizeF(612, 792);
    }
    void selectionCoversTheDrawnGlyphs()
    {
        QFETCH(int, page);
        QFETCH(QSizeF, displayed);
        QTemporaryDir dir;
        QList<generatedpdf::Page> pages = generatedpdf::textPages(12, { 612, 792 }, 0);
        for (generatedpdf::Page &p : pages) {
            p.fontSize = 18;
            p.top = 260;
            // x 150 lies within the crop box's 100 to 500, so the text is also seen on the cropped
            // pages.
            p.left = 150;
            p.lines = { QStringLiteral("Wide glyphs: MWgjpq"), QStringLiteral("second line ()"),
                QStringLiteral("third") };
        }
        // The indices match those in the table; page 0 stays as generated for the upright case.
        pages[3].rotate = 90;
        pages[7].cropBox = QRectF(100, 150, 400, 500);
        pages[9].rotate = 270;
        pages[9].cropBox = QRectF(100, 150, 400, 500);
        pages[11].rotate = 180;
        const QString path = dir.filePath("turned.pdf");
        QVERIFY(generatedpdf::write(path, pages));
        const auto document = PdfDocument::open(path).document;
        QVERIFY(document);
        // The page size is the displayed one, after turning and cropping. The flip of y below
        // depends on that.
        QCOMPARE(document->pageSize(page), displayed);

        const PdfPageText *text = document->pageText(page);
        // The whole page as one range: its three lines have to come back as three boxes.
        const PdfSelection selection({ { page, 0, text->size() } }, lookup(*document));
        QCOMPARE(selection.lines().size(), 3);
        const double scale = 2;
        const QImage image = document->renderPage(page, scale);
        QVERIFY(!image.isNull());
        QList<QRect> boxes;
        for (const PdfSelection::Line &line : selection.lines()) {
            // For y the distance from the top edge is needed: on a page 792 high, a box reaching
            // up to y 700 starts at (792 - 700) * 2 = 184 pixels. The box is rounded outwards
            // first and then widened by 3 pixels, 1.5 points at this scale.
            const QRectF &b = line.bounds;
            // Page space has its origin at the bottom left; the image at the top left.
            boxes << QRectF(b.left() * scale, (displayed.height() - b.bottom()) * scale,
                b.width() * scale, b.height() * scale)
                         .toAlignedRect()
                         .adjusted(-3, -3, 3, 3); // anti-aliasing, about a point
        }
        QList<int> inked(boxes.size(), 0);
        int dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Background and the pale rims of glyphs are passed over; what is left is ink that
                // a box has to cover.
                if (qGray(image.pixel(x, y)) > 100)
                    continue;
                ++dark;
                bool covered = false;
                for (int i = 0; i < boxes.size(); ++i) {
                    if (boxes.at(i).contains(x, y)) {
                        covered = true;
                        // The widened boxes may overlap, so a pixel can count for more than one
                        // line.
                        ++inked[i];
                    }
                }
                QVERIFY2(covered, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
            }
        }
        // Guards against passing on an empty image, where no pixel could lie outside a box.
        QVERIFY(dark > 500);
        // Covering all ink isn't enough, since one huge box would do that: each line's box also
        // has to contain ink of its own.
        for (const int count : inked)
            QVERIFY(count > 50);
    }

    void hitTextBecomesASelection()
    {
        const auto document = opened("text.pdf");
        // The hit is copied on purpose: the outcome is a temporary, and a reference into its list
        // would dangle after this statement. Index 2 is the third hit, the one on page 1.
        const auto hit = PdfTextSearch::find(*document, QStringLiteral("pdf")).hits.at(2);
        const PdfSelection selection({ { hit.page, hit.from, hit.to } }, lookup(*document));
        QCOMPARE(selection.text(), QStringLiteral("pdf"));
        QCOMPARE(selection.pages(), QList<int>{ 1 });
        QCOMPARE(selection.lines().size(), 1);
    }
};

QTEST_GUILESS_MAIN(PdfTextTest)

#include "tst_pdftext.moc"

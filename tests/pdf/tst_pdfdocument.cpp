/*
 * Checks PdfDocument and PdfPageRenderer against small fixture files and against PDFs built in
 * memory by the generatedpdf helpers. Tests with a table take one row per run from the slot of the
 * same name ending in _data. Fixtures come in through fixture() and opened(), while generated
 * bytes are written to a temporary folder first, since the code under test opens files by path.
 * Drawn pages are judged by size and a few sampled pixels, and outlines by a list of strings from
 * flatten(). Asynchronous results arrive as futures, which are waited for before their results are
 * counted or read.
 */
#include "GeneratedPdf.h"
#include "PdfDocument.h"
#include "PdfPageRenderer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmere;

// Both enums are columns in the data tables, and QTest carries column values by meta-type.
Q_DECLARE_METATYPE(PdfDocument::OpenStatus)
Q_DECLARE_METATYPE(PdfRender::Outcome)

namespace {

QString fixture(const char *name)
{
    // The slash is joined on by the preprocessor, so QUILLMERE_PDF_FIXTURES has to be a string
    // literal. The file is not looked for here, which lets a test ask for one that does not exist.
    return QStringLiteral(QUILLMERE_PDF_FIXTURES "/") + QLatin1String(name);
}

std::unique_ptr<PdfDocument> opened(const char *name)
{
    PdfDocument::OpenResult result = PdfDocument::open(fixture(name));
    // QVERIFY only works in functions returning void, so a bad fixture ends the whole run here. An
    // empty document counts as a failure too: no-pages.pdf cannot come through this helper.
    if (result.status != PdfDocument::OpenStatus::opened)
        qFatal("fixture %s does not open", name);
    // The pointer is a member of a local, which a return does not move by itself, and a unique_ptr
    // cannot be copied.
    return std::move(result.document);
}

void flatten(const QList<PdfOutlineItem> &items, int depth, QStringList &out)
{
    // Parents come before their children, so depth and order together pin down the tree. An entry
    // reads depth|title|page|x,y: "1|第一节|1|0,792" is a child of the entry above it, leading to the
    // second page. A dash stands for an entry without a page.
    for (const PdfOutlineItem &item : items) {
        out << QStringLiteral("%1|%2|%3|%4,%5")
                   .arg(depth)
                   .arg(item.title)
                   .arg(item.pageIndex ? QString::number(*item.pageIndex) : QStringLiteral("-"))
                   .arg(item.destination.x())
                   .arg(item.destination.y());
        flatten(item.children, depth + 1, out);
    }
}

bool isBlack(QRgb pixel)
{
    // The margin of 40 lets slightly uneven black through. Alpha has to be checked as well, since
    // a fully transparent pixel can also have zero red, green and blue.
    return qAlpha(pixel) == 255 && qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
}

bool isWhite(QRgb pixel)
{
    return qAlpha(pixel) == 255 && qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245;
}

bool allWhite(const QImage &image)
{
    // Every seventh pixel each way is enough for pages filled edge to edge: a 306 x 396 image
    // takes 44 x 57 samples. Smaller marks can fall between them. An image without pixels passes,
    // so callers compare the size first.
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (!isWhite(image.pixel(x, y)))
                return false;
        }
    }
    return true;
}

} // namespace

class PdfDocumentTest : public QObject
{
    Q_OBJECT

private slots:
    void opens_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<PdfDocument::OpenStatus>("status");
        // Compared only when a document is handed back, so the 0 in the locked and unreadable rows
        // is just a filler.
        QTest::addColumn<int>("pages");

        using S = PdfDocument::OpenStatus;
        QTest::newRow("rotated page") << fixture("rotated.pdf") << S::opened << 1;
        QTest::newRow("outline") << fixture("outline.pdf") << S::opened << 3;
        QTest::newRow("owner password only") << fixture("owner-only.pdf") << S::opened << 1;
        QTest::newRow("user password") << fixture("locked.pdf") << S::locked << 0;
        // A well-formed file without pages still gives a document, whose count is 0, unlike the
        // unreadable rows below.
        QTest::newRow("zero pages") << fixture("no-pages.pdf") << S::empty << 0;
        QTest::newRow("truncated") << fixture("truncated.pdf") << S::unreadable << 0;
        QTest::newRow("missing") << fixture("missing.pdf") << S::unreadable << 0;
        QTest::newRow("not a PDF")
            << QStringLiteral(QUILLMERE_PDF_FIXTURES "/make-fixtures.py") << S::unreadable << 0;
    }
    void opens()
    {
        QFETCH(QString, file);
        QFETCH(PdfDocument::OpenStatus, status);
        QFETCH(int, pages);
        const PdfDocument::OpenResult result = PdfDocument::open(file);
        QCOMPARE(result.status, status);
        // A document comes with opened and empty, and must be null for locked and unreadable.
        QCOMPARE(bool(result.document),
            status == PdfDocument::OpenStatus::opened || status == PdfDocument::OpenStatus::empty);
        if (result.document)
            QCOMPARE(result.document->pageCount(), pages);
    }

    void readsMetadata_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title"); // empty: absent
        QTest::addColumn<QString>("author");

        QTest::newRow("spaced title and author") << "outline.pdf"
                                                 << "间隔 标题"
                                                 << "Ann Author";
        // Blank text has to come back as no value at all, the same as a file with no info
        // dictionary.
        QTest::newRow("blank title, empty author") << "blank-title.pdf" << QString() << QString();
        QTest::newRow("no info dictionary") << "rotated.pdf" << QString() << QString();
        QTest::newRow("encrypted string") << "owner-only.pdf"
                                          << "受限" << QString();
    }
    void readsMetadata()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, author);
        // The temporary byte array lives until the end of this statement, so the pointer is good
        // for the whole call.
        const auto document = opened(file.toLatin1().constData());
        // Checked apart from the value, because value_or() alone would let a title that is present
        // but empty pass as absent.
        QCOMPARE(document->title().has_value(), !title.isEmpty());
        QCOMPARE(document->title().value_or(QString()), title);
        QCOMPARE(document->author().has_value(), !author.isEmpty());
        QCOMPARE(document->author().value_or(QString()), author);
    }

    void readsOutline()
    {
        const auto document = opened("outline.pdf");
        QStringList tree;
        flatten(document->outline(), 0, tree);
        // Destinations in page space: the crop box starts at (50, 100), so (100, 300) in PDF
        // user space is (50, 200); an unset point is the top left corner.
        QCOMPARE(tree,
            (QStringList{
                "0|第一章|0|50,200", "1|第一节|1|0,792", "0|第二章|2|0,792", "0|Nowhere|-|0,0" }));
    }

    void laysOutAndRendersPages_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSizeF>("size");
        // A point of (-1, -1) means the page has no black to look for.
        QTest::addColumn<QPoint>("black");
        QTest::addColumn<QPoint>("white");

        // Each fixture draws a black square at the bottom left of its unrotated crop box.
        QTest::newRow("turned a quarter clockwise")
            << "rotated.pdf" << QSizeF(300, 200) << QPoint(10, 10) << QPoint(290, 190);
        // Image rows count downwards, so the bottom left of a 300 x 400 page is near (10, 390). In
        // the row above, the clockwise turn carries that corner to the top left, near (10, 10).
        QTest::newRow("offset crop box")
            << "outline.pdf" << QSizeF(300, 400) << QPoint(10, 390) << QPoint(10, 10);
        QTest::newRow("encrypted content, owner password only")
            << "owner-only.pdf" << QSizeF(300, 400) << QPoint(10, 390) << QPoint(150, 200);
        QTest::newRow("nothing drawn")
            << "blank-title.pdf" << QSizeF(300, 400) << QPoint(-1, -1) << QPoint(150, 200);
    }
    void laysOutAndRendersPages()
    {
        QFETCH(QString, file);
        QFETCH(QSizeF, size);
        QFETCH(QPoint, black);
        QFETCH(QPoint, white);
        const auto document = opened(file.toLatin1().constData());
        // The size is that of the page as shown, after cropping and rotation: the quarter turn
        // makes 300 x 200 out of a 200 x 300 crop box.
        QCOMPARE(document->pageSize(0), size);
        // The page count is the first index past the end; it and -1 must give an empty size.
        QVERIFY(document->pageSize(document->pageCount()).isEmpty());
        QVERIFY(document->pageSize(-1).isEmpty());

        // At scale 1.0 one point becomes one pixel, so the points in the table can be used as
        // pixel positions.
        const QImage image = document->renderPage(0, 1.0);
        QCOMPARE(image.size(), size.toSize());
        QVERIFY(!image.hasAlphaChannel());
        if (black.x() >= 0)
            QVERIFY(isBlack(image.pixel(black)));
        QVERIFY(isWhite(image.pixel(white)));
        QCOMPARE(document->renderPage(0, 2.0).size(), size.toSize() * 2);
        QVERIFY(document->renderPage(1 + document->pageCount(), 1.0).isNull());
    }

    void thumbnailIsWhiteAroundThePage()
    {
        // A 300 x 400 page in 480 x 680 is 480 x 640 with white bands of 20 above and below.
        const auto document = opened("blank-title.pdf");
        const QImage thumbnail = document->thumbnail(0, QSize(480, 680));
        QCOMPARE(thumbnail.size(), QSize(480, 680));
        QVERIFY(!thumbnail.hasAlphaChannel());
        // One point in the top band, one on the page and one in the bottom band, which starts at y
        // = 660.
        for (const QPoint &point : { QPoint(240, 5), QPoint(240, 340), QPoint(2, 675) })
            QVERIFY2(isWhite(thumbnail.pixel(point)), qPrintable(QString::number(point.y())));

        const auto rotated = opened("rotated.pdf");
        const QImage landscape = rotated->thumbnail(0, QSize(480, 680));
        // 300 x 200 scales by 1.6 to 480 x 320, centred: the square lands at (0, 180)..(80, 260).
        QVERIFY(isBlack(landscape.pixel(20, 200)));
        // Above the page, which starts at y = 180, so this is the band and not the paper.
        QVERIFY(isWhite(landscape.pixel(20, 100)));
    }

    void rendersOnAPool()
    {
        PdfPageRenderer renderer(fixture("outline.pdf"), 3);
        QList<QFuture<QImage>> renders;
        // The futures stay in the order of the requests, so each can be matched to its page
        // whatever order the drawing finishes in.
        for (int i = 0; i < 12; ++i)
            renders << renderer.render(i % 3, 0.5);
        // There is no page 7; its future must still finish, and with a null image as its result.
        renders << renderer.render(7, 1.0);
        for (int i = 0; i < 12; ++i) {
            renders[i].waitForFinished();
            // Page 0 is cropped to 300 x 400 and the other two are 612 x 792, all halved here.
            const QSize expected = i % 3 == 0 ? QSize(150, 200) : QSize(306, 396);
            QCOMPARE(renders[i].result().size(), expected);
        }
        renders.last().waitForFinished();
        QVERIFY(renders.last().result().isNull());

        // A file that does not open shows up only in the renders: each future still carries a null
        // image.
        PdfPageRenderer unreadable(fixture("truncated.pdf"));
        QFuture<QImage> none = unreadable.render(0, 1.0);
        none.waitForFinished();
        QVERIFY(none.result().isNull());
    }

    // A tiny file whose image declares 100000 x 100000 pixels would take many seconds to
    // draw, and no drawing stops inside one image: the page is drawn blank at once.
    void pageOverItsBudgetIsDrawnBlank_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("timeMs");
        QTest::addColumn<PdfRender::Outcome>("outcome");

        using O = PdfRender::Outcome;
        // Both image rows allow the same ten seconds; they differ only in the pixels declared,
        // 10,000,000,000 against 4,000,000.
        QTest::newRow("image of 100000 x 100000 pixels")
            << generatedpdf::declaredImage(100000, 100000) << 10000 << O::blank;
        QTest::newRow("image of 2000 x 2000 pixels")
            << generatedpdf::declaredImage(2000, 2000) << 10000 << O::drawn;
        QTest::newRow("filled 20,000 times, a tenth of a second allowed")
            << generatedpdf::repeatedFills(20000) << 100 << O::blank;
        // The fills alternate between grey and black and an even number ends on black, so a
        // finished page cannot pass for a blank one.
        QTest::newRow("filled 20 times") << generatedpdf::repeatedFills(20) << 10000 << O::drawn;
    }
    void pageOverItsBudgetIsDrawnBlank()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, timeMs);
        QFETCH(PdfRender::Outcome, outcome);
        // Declared before the document, so the document is gone before the folder and its file are
        // removed.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("page.pdf"));
        QVERIFY(generatedpdf::writeBytes(path, file));
        PdfDocument::OpenResult opened = PdfDocument::open(path);
        QCOMPARE(opened.status, PdfDocument::OpenStatus::opened);

        PdfRenderBudget budget;
        budget.time = std::chrono::milliseconds(timeMs);
        const PdfRender render = opened.document->render(0, 0.5, budget);
        QCOMPARE(render.outcome, outcome);
        // A blank page keeps the full size, 612 x 792 halved, so it can stand in for the drawn
        // one.
        QCOMPARE(render.image.size(), QSize(306, 396));
        // White throughout also shows that no half-finished fills are left in the picture.
        if (outcome == PdfRender::Outcome::blank)
            QVERIFY(allWhite(render.image));
        else
            QVERIFY(!allWhite(render.image));
        // The book stays usable: its page is there, and asking again answers the same.
        QCOMPARE(opened.document->pageSize(0), QSizeF(612, 792));
        QCOMPARE(opened.document->render(0, 0.5, budget).outcome, outcome);
    }

    void cancelledRenderGivesNoImage()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("fills.pdf"));
        QVERIFY(generatedpdf::writeBytes(path, generatedpdf::repeatedFills(20000)));
        PdfDocument::OpenResult opened = PdfDocument::open(path);
        PdfRenderBudget budget;
        // Says yes from the first time it is asked. Unlike a page over its budget, which gives a
        // white image, a cancelled one gives none.
        budget.cancelled = [] { return true; };
        const PdfRender render = opened.document->render(0, 1.0, budget);
        QCOMPARE(render.outcome, PdfRender::Outcome::cancelled);
        QVERIFY(render.image.isNull());
    }

    // Closing a reader ends its renderer while pages are still being drawn: the renders in
    // flight are called off instead of being waited for.
    void closingCallsOffRendersInFlight()
    {
        QTemporaryDir folder;
        const QString fills = folder.filePath(QStringLiteral("fills.pdf"));
        // Seconds of drawing each at this scale.
        QVERIFY(generatedpdf::writeBytes(fills, generatedpdf::repeatedFills(50000)));
        QList<QFuture<QImage>> renders;
        {
            // The inner scope ends the renderer right after the requests, while the futures
            // outlive it.
            PdfPageRenderer slow(fills, 2);
            for (int i = 0; i < 4; ++i)
                renders << slow.render(0, 2.0);
        }
        for (QFuture<QImage> &render : renders) {
            // Called-off futures must still finish, or this would wait for ever. They hold no
            // result, so the results are counted and never read.
            render.waitForFinished();
            QCOMPARE(render.resultCount(), 0);
        }

        PdfPageRenderer renderer(fills, 2);
        QFuture<QImage> called = renderer.render(0, 2.0);
        QFuture<QImage> older = renderer.render(0, 1.0);
        // Two ways of calling off: one render through its own future, the other through the
        // renderer. The request made after cancelAll() must be drawn as usual.
        called.cancel();
        renderer.cancelAll();
        QFuture<QImage> after = renderer.render(0, 0.05);
        for (QFuture<QImage> *render : { &called, &older, &after })
            render->waitForFinished();
        QCOMPARE(called.resultCount(), 0);
        QCOMPARE(older.resultCount(), 0);
        QCOMPARE(after.resultCount(), 1);
        // 612 x 792 at 0.05 is 30.6 x 39.6, rounded to whole pixels. The small scale also keeps
        // this render short.
        QCOMPARE(after.result().size(), QSize(31, 40));
    }
    // A long document's sizes and outline are read on a thread: the same answers as reading
    // them here, with pages of other sizes among them, and no answer once called off.
    void readsTheLayoutInTheBackground()
    {
        QList<generatedpdf::Page> pages = generatedpdf::textPages(1000);
        // Pages 3, 10, 17 and so on up to 997 turn wide, among them page 500, which the outline
        // points to. Page 998 keeps 612 x 792.
        for (int i = 3; i < 1000; i += 7)
            pages[i].size = QSizeF(842, 595);
        pages[999].size = QSizeF(300, 400);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("long.pdf"));
        QVERIFY(generatedpdf::write(path, pages,
            { { QStringLiteral("Start"), 0, 700 }, { QStringLiteral("Wide"), 500, 500 },
                { QStringLiteral("End"), 999, 390 } }));

        QFuture<PdfDocument::Layout> reading = PdfDocument::readLayout(path);
        reading.waitForFinished();
        QCOMPARE(reading.resultCount(), 1);
        const PdfDocument::Layout layout = reading.result();
        QCOMPARE(layout.pageSizes.size(), 1000);
        QCOMPARE(layout.pageSizes.at(0), QSizeF(612, 792));
        QCOMPARE(layout.pageSizes.at(3), QSizeF(842, 595));
        QCOMPARE(layout.pageSizes.at(999), QSizeF(300, 400));
        QStringList tree;
        flatten(layout.outline, 0, tree);
        // These pages have no crop box, so the heights come back as written, still measured from
        // the bottom.
        QCOMPARE(tree, QStringList({ "0|Start|0|0,700", "0|Wide|500|0,500", "0|End|999|0,390" }));

        PdfDocument::OpenResult opened = PdfDocument::open(path);
        const PdfDocument &document = *opened.document;
        QCOMPARE(document.pageSizes(0, 1000), layout.pageSizes);
        // A range running past the end is cut short: only pages 998 and 999 are left of the 64
        // asked for. One starting at the page count is empty.
        QCOMPARE(
            document.pageSizes(998, 64), QList<QSizeF>({ QSizeF(612, 792), QSizeF(300, 400) }));
        QVERIFY(document.pageSizes(1000, 5).isEmpty());
        QStringList here;
        flatten(document.outline(), 0, here);
        QCOMPARE(here, tree);

        QFuture<PdfDocument::Layout> called = PdfDocument::readLayout(path);
        called.cancel();
        called.waitForFinished();
        QCOMPARE(called.resultCount(), 0);
    }
};

// Drawing into a QImage needs no window system, so the tests run without a GUI application. The
// moc include below is needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(PdfDocumentTest)
#include "tst_pdfdocument.moc"

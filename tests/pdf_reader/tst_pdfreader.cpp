/*
 * Runs a PdfReaderController against fixture PDFs, with a library and settings file in a temporary
 * folder, and checks what it shows against what ends up stored. A test imports a book, may seed
 * settings, opens the reader and waits for loading to end, then acts on it and reads the book back
 * from the library. Time is a number the test advances by hand, so rules about save intervals are
 * exact; only opening and searching wait on the event loop. Settings must be seeded before the
 * reader opens, because it takes its display mode and zoom from them at that moment. The last two
 * tests cover which pages get a delegate and which highlight lines are drawn.
 */
#include "AppState.h"
#include "BookLibrary.h"
#include "Bookmark.h"
#include "GeneratedPdf.h"
#include "PdfDocument.h"
#include "PdfReaderController.h"
#include "PdfViewLayout.h"
#include "PdfVisiblePages.h"
#include "ReadingNote.h"
#include "ReadingNotesModel.h"
#include "SceneMonitor.h"
#include "SearchSession.h"
#include "UserDefaults.h"
#include "UuidText.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace quillmere;

// Test tables carry their columns as QVariant, which needs both types known to the meta-type
// system. The macro specialises a Qt template, so it has to stand outside any namespace and ahead
// of the first use.
Q_DECLARE_METATYPE(PdfReaderController::ContentState)
Q_DECLARE_METATYPE(QList<PdfOutlineItem>)

namespace {

// The macro must expand to a string literal: it is joined with "/" by literal concatenation,
// inside QStringLiteral.
QString fixture(const QString &name)
{
    return QStringLiteral(QUILLMERE_PDF_FIXTURES "/") + name;
}

// One library and settings file per test function.
struct Library
{
    // Declared first because the members below build their paths from it. Members are destroyed in
    // reverse order, so the folder is removed only after the library and the settings are gone.
    QTemporaryDir dir;
    // AppState takes ownership of the BookLibrary; tests that need to go beneath it reach the same
    // object through appState.library().
    AppState appState{ std::make_unique<BookLibrary>(
                           dir.filePath("Books"), dir.filePath("index.json")),
        AppState::Options{} };
    // Readers are handed a pointer to this object, so what a test writes here is what the next
    // reader finds, and what a reader writes can be read back at once.
    UserDefaults defaults{ dir.filePath("settings.ini") };
    // The time in seconds that a reader opened by open() sees. It stands still unless a test adds
    // to it, so two actions without an addition between them happen at the same instant, inside
    // the save interval.
    double clock = 100;

    // Imports a fixture and returns a copy of its record. The location is stored as given, even
    // when negative or past the last page, so that tests can see how the reader copes with it.
    Book add(const QString &fixtureName, std::optional<qint64> location = std::nullopt)
    {
        Book book = appState.library().importBook(fixture(fixtureName), true, std::nullopt);
        if (location) {
            book.location = *location;
            appState.library().update(book);
        }
        // The import and the update went straight to the library; AppState has to read it again
        // before it can find the book by its id.
        appState.reload();
        return *appState.book(book.id());
    }
    // Reads the library's record, not the reader's state or the copy made at import, so it shows
    // what was really saved. The book must exist, as the result is dereferenced unchecked.
    Book stored(const Book &book) { return *appState.library().book(book.id()); }

    // Returns a reader whose opening has ended, in success or failure. The reader keeps hold of
    // appState, the settings and a clock that captures this Library, so the Library must outlive
    // it; tests declare it first for that reason.
    std::unique_ptr<PdfReaderController> open(const Book &book)
    {
        auto reader = std::make_unique<PdfReaderController>(appState, book, &defaults);
        // Set before appear(), since a successful opening saves the page and that save starts the
        // interval the tests measure.
        reader->setClock([this] { return clock; });
        reader->appear();
        // The file is opened off the GUI thread; its outcome arrives as an event.
        if (!QTest::qWaitFor([&] { return !reader->isLoading(); }))
            qWarning("the reader is still opening");
        // After a timeout the reader is still handed back, so the calling test fails at its own
        // checks, with the warning to explain why.
        return reader;
    }
    // Display mode and zoom are kept per book under "prefix.uuid". Tests use the same key to seed
    // a value and to see what the reader wrote.
    QString key(const char *prefix, const Book &book) const
    {
        return QLatin1String(prefix) + u'.' + uuidText(book.id());
    }
};

// The arguments of one goToRequested signal, unpacked.
struct GoTo
{
    int page;
    bool hasPoint;
    // In page coordinates, where y grows upwards: the top of a page 792 high is y = 792. It
    // carries meaning only when hasPoint is true.
    QPointF point;
};

// Reads the arguments by position: page, whether there is a point, then x and y. The spy must have
// caught at least one signal, as last() may not be called on an empty list.
GoTo lastGoTo(const QSignalSpy &spy)
{
    const QList<QVariant> args = spy.last();
    return { args.at(0).toInt(), args.at(1).toBool(),
        QPointF(args.at(2).toDouble(), args.at(3).toDouble()) };
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. Library is a local in each function that uses one, so no saved page, setting or clock
// carries over from row to row.
class PdfReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void opening_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<PdfReaderController::ContentState>("state");
        QTest::addColumn<QString>("message");
        // Zero stands for a file that fails to open; the checks on the document, the stored total
        // and the saved page all branch on this column.
        QTest::addColumn<int>("pages");

        using S = PdfReaderController::ContentState;
        QTest::newRow("readable") << "text.pdf" << S::Open << QString() << 3;
        QTest::newRow("encrypted")
            << "locked.pdf" << S::Failed << QStringLiteral("这份 PDF 已加密，暂不支持打开。") << 0;
        QTest::newRow("no pages") << "no-pages.pdf" << S::Failed
                                  << QStringLiteral("这个 PDF 没有可显示的页面。") << 0;
        QTest::newRow("damaged") << "truncated.pdf" << S::Failed
                                 << QStringLiteral(
                                        "无法读取这个 PDF 文件。它可能已损坏，或者不是有效的 PDF。")
                                 << 0;
    }
    // Covers both ends of an opening: what the reader reports, and what it leaves in the library.
    // A failed file is still marked as opened but gets no page total.
    void opening()
    {
        QFETCH(QString, file);
        QFETCH(PdfReaderController::ContentState, state);
        QFETCH(QString, message);
        QFETCH(int, pages);
        Library library;
        const Book book = library.add(file);
        QVERIFY(!book.lastOpenedAt);
        const auto reader = library.open(book);
        QCOMPARE(reader->contentState(), state);
        QCOMPARE(reader->errorMessageText(), message);
        QCOMPARE(reader->pageCount(), pages);
        QCOMPARE(reader->hasDocument(), pages > 0);
        const Book after = library.stored(book);
        // Opened even when the file then fails to open.
        QVERIFY(after.lastOpenedAt);
        // Only a document that opens writes its page, once.
        QCOMPARE(after.totalLocations, pages > 0 ? std::optional<qint64>(pages) : std::nullopt);
        // -1 means that nothing has been saved yet, which keeps it apart from page 0, the page a
        // new book is saved at once it opens.
        QCOMPARE(reader->lastSavedPage(), pages > 0 ? 0 : -1);
    }

    // Page numbers count from 0 inside and from 1 in the label, so the last page of three is 2 and
    // reads "3 / 3".
    void savedPageIsKeptToTheDocument_data()
    {
        QTest::addColumn<qint64>("saved");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("label");
        QTest::newRow("inside") << qint64(1) << 1 << QStringLiteral("2 / 3");
        QTest::newRow("past the end") << qint64(7) << 2 << QStringLiteral("3 / 3");
        QTest::newRow("negative") << qint64(-4) << 0 << QStringLiteral("1 / 3");
        // The location has 64 bits and a page is an int. The low 32 bits of 2^40 are all zero, so
        // narrowing before limiting would give page 0 rather than the last page, 2.
        QTest::newRow("huge") << (qint64(1) << 40) << 2 << QStringLiteral("3 / 3");
    }
    void savedPageIsKeptToTheDocument()
    {
        QFETCH(qint64, saved);
        QFETCH(int, page);
        QFETCH(QString, label);
        Library library;
        const auto reader = library.open(library.add("text.pdf", saved));
        QCOMPARE(reader->initialPage(), page);
        QCOMPARE(reader->currentPage(), page);
        QCOMPARE(reader->pageMenuLabel(), label);
        // Progress counts the page being read as done: page 1 of 3 gives 2/3, and the last page
        // gives exactly 1.
        QCOMPARE(reader->scrubberProgress(), (page + 1) / 3.0);
    }

    // The clock runs from 100. The opening saves page 3 at 100; the report at 100.5 is held back
    // and the one at 100.9 is written, so the interval lies above 0.5 s and is at most 0.9 s.
    void pageReportsSaveAfterTheInterval()
    {
        Library library;
        const Book book = library.add("pages.pdf", 3);
        const auto reader = library.open(book);
        QCOMPARE(library.stored(book).location, 3);

        // 0.5 s after the open's save: shown, not written.
        library.clock += 0.5;
        reader->handlePageChange(4, 10);
        QCOMPARE(reader->currentPage(), 4);
        // The scrubber follows each report at once, even one that is not written: (4 + 1) / 10.
        QCOMPARE(reader->scrubberProgress(), 0.5);
        QCOMPARE(library.stored(book).location, 3);
        // 0.9 s after that save: written.
        library.clock += 0.4;
        reader->handlePageChange(5, 10);
        QCOMPARE(library.stored(book).location, 5);
        QCOMPARE(library.stored(book).progress, 0.6);
        // The page saved last is never written again, however late.
        library.clock += 60;
        reader->handlePageChange(5, 10);
        QCOMPARE(reader->lastSavedPage(), 5);
        // Same instant as the repeated report of page 5. Page 8 is written, so a report that
        // writes nothing does not restart the interval.
        reader->handlePageChange(8, 10);
        QCOMPARE(library.stored(book).location, 8);
        // Leaving writes a page that differs.
        library.clock += 0.1;
        reader->handlePageChange(9, 10);
        QCOMPARE(library.stored(book).location, 8);
        // Only 0.1 s has passed since page 8 was saved, so resignActive() has to ignore the
        // interval or page 9 would be lost.
        reader->resignActive();
        QCOMPARE(library.stored(book).location, 9);
        QCOMPARE(library.stored(book).progress, 1.0);
        library.clock += 0.1;
        reader->handlePageChange(6, 10);
        // close() writes the held page in the same way, and must do so before the reader stops
        // taking reports.
        reader->close();
        QCOMPARE(library.stored(book).location, 6);
        QCOMPARE(library.stored(book).progress, 0.7);
        // A closed reader takes no more reports.
        reader->handlePageChange(2, 10);
        QCOMPARE(reader->currentPage(), 6);
    }

    // Same rule as resignActive(), reached through the scene. The clock never moves, so page 3 is
    // held until the scene leaves the foreground, and is written before handleScenePhase()
    // returns.
    void leavingTheForegroundSaves()
    {
        Library library;
        const Book book = library.add("pages.pdf");
        // Declared before the reader, so it is destroyed after the reader that was given its
        // address.
        SceneMonitor scene(nullptr);
        const auto reader = library.open(book);
        reader->setScene(&scene);
        reader->handlePageChange(3, 10);
        QCOMPARE(library.stored(book).location, 0);
        scene.handleScenePhase(false);
        QCOMPARE(library.stored(book).location, 3);
    }

    // A failed save moves lastSavedPage on and starts the interval as a good one would. Without
    // that, each further report would try the failing write again while the reader scrolls.
    void failedWriteCountsAsSaved()
    {
        Library library;
        const Book book = library.add("pages.pdf");
        const auto reader = library.open(book);
        // A folder where the index file was: every write of the index fails from now on.
        const QString index = library.dir.filePath("index.json");
        // The file has to go first: mkpath() cannot make a folder where a file of that name
        // stands.
        QVERIFY(QFile::remove(index));
        QVERIFY(QDir().mkpath(index));
        library.clock += 5;
        reader->handlePageChange(5, 10);
        QCOMPARE(reader->lastSavedPage(), 5);
        // The library still gives the old page, so the reader's lastSavedPage and the stored
        // location now differ.
        QCOMPARE(library.stored(book).location, 0);
        // A failed page save stays silent; an alert here would interrupt reading.
        QVERIFY(!library.appState.hasAlert());
        // Within the interval of that attempt nothing is tried; the page keeps showing.
        library.clock += 0.5;
        reader->handlePageChange(6, 10);
        QCOMPARE(reader->lastSavedPage(), 5);
        QCOMPARE(reader->currentPage(), 6);
    }

    // The reader keeps the title it started with, even after the library and AppState both hold
    // the new one.
    void titleIsTheOneAtOpening()
    {
        Library library;
        const Book book = library.add("text.pdf");
        const auto reader = library.open(book);
        QCOMPARE(reader->title(), QStringLiteral("text"));
        library.appState.library().updateTitle(book.id(), QStringLiteral("另一个名字"));
        library.appState.reload();
        QCOMPARE(reader->title(), QStringLiteral("text"));
    }

    // A report with a page count of 0 resets the page and the count, but leaves the scrubber at (3
    // + 1) / 10 = 0.4 and the stored location alone. The clock is moved 5 s first, so the interval
    // is not what prevents the write.
    void reportWithoutPagesWritesNothing()
    {
        Library library;
        const Book book = library.add("pages.pdf", 3);
        const auto reader = library.open(book);
        library.clock += 5;
        reader->handlePageChange(6, 0);
        QCOMPARE(reader->currentPage(), 0);
        QCOMPARE(reader->pageCount(), 0);
        QCOMPARE(reader->scrubberProgress(), 0.4);
        QCOMPARE(library.stored(book).location, 3);
    }

    // The rows for ten pages fit ceil(fraction * 10) - 1, kept within 0 to 9, which undoes
    // progress = (page + 1) / 10. So 0.1 gives page 0, 0.11 gives ceil(1.1) - 1 = 1, and 0.95
    // gives ceil(9.5) - 1 = 9.
    void scrubberTargets_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("page");
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("0.1") << 0.1 << 0;
        QTest::newRow("0.11") << 0.11 << 1;
        QTest::newRow("0.5") << 0.5 << 4;
        QTest::newRow("0.95") << 0.95 << 9;
        QTest::newRow("1") << 1.0 << 9;
        QTest::newRow("above 1") << 3.0 << 9;
        QTest::newRow("negative") << -0.5 << 0;
        // NaN and infinity both go to the first page, so infinity is not treated like 3.0, which
        // goes to the last. Turning either into an int is undefined in C++, so they must be sorted
        // out before the conversion.
        QTest::newRow("NaN") << qQNaN() << 0;
        QTest::newRow("infinite") << qInf() << 0;
    }
    void scrubberTargets()
    {
        QFETCH(double, fraction);
        QFETCH(int, page);
        Library library;
        const auto reader = library.open(library.add("pages.pdf"));
        QCOMPARE(reader->targetPage(fraction), page);
    }

    // Dragging only changes the scrubber's value; the move and the save come when
    // setScrubbing(false) ends the drag.
    void scrubberMovesOnRelease()
    {
        Library library;
        const Book book = library.add("pages.pdf", 8);
        const auto reader = library.open(book);
        QSignalSpy goTo(reader.get(), &PdfReaderController::goToRequested);
        reader->setScrubbing(true);
        reader->setScrubberProgress(0.5);
        // While dragged, reports move the page but not the scrubber.
        library.clock += 5;
        reader->handlePageChange(7, 10);
        QCOMPARE(reader->scrubberProgress(), 0.5);
        QCOMPARE(goTo.count(), 0);
        // The release turns 0.5 into page 4 and saves it, though the clock has not moved since the
        // report of page 7: a jump does not wait for the interval.
        reader->setScrubbing(false);
        QCOMPARE(goTo.count(), 1);
        QCOMPARE(lastGoTo(goTo).page, 4);
        QVERIFY(!lastGoTo(goTo).hasPoint);
        const Book stored = library.stored(book);
        QCOMPARE(stored.location, 4);
        QCOMPARE(stored.totalLocations, 10);
        QCOMPARE(stored.progress, 0.5);
        // Released on the page saved last: it moves there again and writes nothing.
        reader->setScrubbing(true);
        // The scrubber still stands at 0.5, so this release leads to page 4 again. The view is
        // asked to move even so, because it may have drifted from the page saved last.
        reader->setScrubbing(false);
        QCOMPARE(goTo.count(), 2);
        QCOMPARE(reader->lastSavedPage(), 4);
    }

    // Jumps close their sheet, limit the page to the document and save at once: the clock stays
    // put from the opening to the end of the test.
    void bookmarksAndNotesJump()
    {
        Library library;
        const Book book = library.add("pages.pdf");
        // Location 12 lies past the ten pages, so the jump ends on the last one, 9.
        const Bookmark far(QUuid::createUuid(), Date(1), QStringLiteral("x"), 1, 12, std::nullopt);
        // It has a progress of 1 but no location. The jump does not work out a page from the
        // progress.
        const Bookmark none(
            QUuid::createUuid(), Date(2), QStringLiteral("y"), 1, std::nullopt, std::nullopt);
        library.appState.addBookmark(far, book.id());
        library.appState.addBookmark(none, book.id());
        const auto reader = library.open(book);
        QSignalSpy goTo(reader.get(), &PdfReaderController::goToRequested);
        reader->setShowBookmarks(true);
        reader->jumpToBookmark(uuidText(far.id()));
        QVERIFY(!reader->showBookmarks());
        QCOMPARE(lastGoTo(goTo).page, 9);
        QCOMPARE(library.stored(book).location, 9);
        QCOMPARE(library.stored(book).progress, 1.0);
        // Without a page, the sheet closes and nothing moves.
        reader->setShowBookmarks(true);
        reader->jumpToBookmark(uuidText(none.id()));
        QVERIFY(!reader->showBookmarks());
        QCOMPARE(goTo.count(), 1);

        // A note goes to the page it was made on, not to its lines.
        const ReadingNote note({ .createdAt = Date(3),
            .quote = QStringLiteral("q"),
            .progress = 0.3,
            .location = 2,
            .pdfHighlights = QList<PDFHighlightLine>{ { 7, 1, 1, 50, 10 } } });
        // Added after the reader opened, so the jump has to look the note up in the current data
        // and not in the book the reader was built with.
        library.appState.addNote(note, book.id());
        reader->setShowNotes(true);
        reader->jumpToNote(uuidText(note.id()));
        QVERIFY(!reader->showNotes());
        QCOMPARE(lastGoTo(goTo).page, 2);
        QCOMPARE(reader->scrubberProgress(), 0.3);
        QCOMPARE(library.stored(book).location, 2);
    }

    // A null string means that nothing is stored. The mode column is what displayMode() reports,
    // laidOut what the layout uses: an unknown integer such as 7 is reported as it is but laid out
    // as 1, while text that is no integer counts as nothing stored and gives 1 for both.
    void displayModeFromStorage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("laidOut");

        QTest::newRow("never stored") << QString() << 1 << 1;
        QTest::newRow("two up") << QStringLiteral("2") << 2 << 2;
        QTest::newRow("single page") << QStringLiteral("0") << 0 << 0;
        QTest::newRow("outside the modes") << QStringLiteral("7") << 7 << 1;
        QTest::newRow("negative") << QStringLiteral("-3") << -3 << 1;
        QTest::newRow("fraction") << QStringLiteral("2.5") << 1 << 1;
        QTest::newRow("text") << QStringLiteral("two") << 1 << 1;
    }
    void displayModeFromStorage()
    {
        QFETCH(QString, stored);
        QFETCH(int, mode);
        QFETCH(int, laidOut);
        Library library;
        const Book book = library.add("text.pdf");
        const QString key = library.key("pdf.displayMode", book);
        if (!stored.isNull())
            library.defaults.setString(key, stored);
        const auto reader = library.open(book);
        QCOMPARE(reader->displayMode(), mode);
        // The fallback takes place on the way to the layout, so the reported and the applied mode
        // can differ.
        QCOMPARE(reader->viewLayout()->modeValue(), laidOut);
        // What was stored stays as it was.
        QCOMPARE(library.defaults.string(key),
            stored.isNull() ? std::nullopt : std::optional<QString>(stored));
    }

    // The new mode is written during setDisplayMode(), not at close, and reaches the next reader
    // through the settings.
    void choosingADisplayModeIsStoredAtOnce()
    {
        Library library;
        const Book book = library.add("text.pdf");
        {
            const auto reader = library.open(book);
            // Written behind the open reader, which read its zoom at opening and stays at 1.0. The
            // value also shows that changing the mode and ending the reader write no zoom:
            // otherwise the second reader would not find 1.5.
            library.defaults.setDouble(library.key("pdf.scale", book), 1.5);
            reader->setDisplayMode(2);
            QCOMPARE(library.defaults.integer(library.key("pdf.displayMode", book)), 2);
            // The zoom stays through a change of mode.
            QCOMPARE(reader->viewLayout()->zoom(), 1.0);
        }
        const auto again = library.open(book);
        QCOMPARE(again->displayMode(), 2);
        QCOMPARE(again->viewLayout()->modeValue(), 2);
        QCOMPARE(again->viewLayout()->zoom(), 1.5);
    }

    // The zoom is a multiple of the fitting scale, so 1.0 means fitted. Values within 0.01 of it
    // count as fitted: 1.005 becomes 1.0 while 1.02 is kept. Zero, negative and NaN cannot scale a
    // page and also give 1.0.
    void storedZoom_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("zoom");
        QTest::newRow("none") << QString() << 1.0;
        QTest::newRow("1.5") << QStringLiteral("1.5") << 1.5;
        QTest::newRow("1.02") << QStringLiteral("1.02") << 1.02;
        QTest::newRow("within 0.01 above") << QStringLiteral("1.005") << 1.0;
        QTest::newRow("within 0.01 below") << QStringLiteral("0.995") << 1.0;
        QTest::newRow("zero") << QStringLiteral("0") << 1.0;
        QTest::newRow("negative") << QStringLiteral("-2") << 1.0;
        QTest::newRow("not a number") << QStringLiteral("nan") << 1.0;
    }
    void storedZoom()
    {
        QFETCH(QString, stored);
        QFETCH(double, zoom);
        Library library;
        const Book book = library.add("text.pdf");
        const QString key = library.key("pdf.scale", book);
        if (!stored.isNull())
            library.defaults.setString(key, stored);
        const auto reader = library.open(book);
        QCOMPARE(reader->viewLayout()->zoom(), zoom);
        // The view's own fitting, at its first size and after a resize, never replaces it.
        reader->viewLayout()->setViewportWidth(700);
        reader->viewLayout()->setViewportHeight(900);
        reader->viewLayout()->setViewportWidth(300);
        reader->setDisplayMode(3);
        // Compared as text, so even rewriting "1.005" as the 1.0 in use would show up.
        QCOMPARE(library.defaults.string(key),
            stored.isNull() ? std::nullopt : std::optional<QString>(stored));
    }

    // applyUserZoom() takes a multiple of the fitting scale, and the same number is stored. A
    // stored ratio still suits the book when the window has another size, which an absolute scale
    // would not.
    void userZoomIsStoredAsARatio_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("written");
        QTest::newRow("twice") << 2.0 << true;
        QTest::newRow("half") << 0.5 << true;
        QTest::newRow("zero") << 0.0 << false;
        QTest::newRow("negative") << -1.5 << false;
        QTest::newRow("infinite") << qInf() << false;
        QTest::newRow("NaN") << qQNaN() << false;
    }
    void userZoomIsStoredAsARatio()
    {
        QFETCH(double, ratio);
        QFETCH(bool, written);
        Library library;
        const Book book = library.add("text.pdf");
        const QString key = library.key("pdf.scale", book);
        // Differs from the default of 1.0, so a refused ratio that reset the zoom would be told
        // apart from one that changed nothing.
        library.defaults.setDouble(key, 1.25);
        const auto reader = library.open(book);
        // The viewport is set before zooming because the fitting scale, to which the ratio refers,
        // depends on it.
        reader->viewLayout()->setViewportWidth(800);
        reader->viewLayout()->setViewportHeight(600);
        reader->applyUserZoom(ratio);
        QCOMPARE(*library.defaults.doubleValue(key), written ? ratio : 1.25);
        QCOMPARE(reader->viewLayout()->zoom(), written ? ratio : 1.25);
    }

    // The drawn scale is fit * ratio and stops at maximumScale. The stored ratio is worked back
    // from that limit, maximumScale / fit, not the 1000 asked for; otherwise zooming out later
    // would start from a size that was never drawn.
    void zoomBeyondTheRangeIsStoredAsDrawn()
    {
        Library library;
        const Book book = library.add("text.pdf");
        const auto reader = library.open(book);
        reader->viewLayout()->setViewportWidth(628);
        reader->viewLayout()->setViewportHeight(600);
        reader->applyUserZoom(1000);
        const double fit = reader->viewLayout()->fitScale();
        QCOMPARE(*library.defaults.doubleValue(library.key("pdf.scale", book)),
            PdfPageLayout::maximumScale / fit);
    }

    // Each row is written as id|title|depth|page. The id is the path of positions in the tree, so
    // "0.0" is the first child of the first entry, and "-" marks an entry without a page.
    void outlineIsFlattenedInReadingOrder()
    {
        Library library;
        const auto reader = library.open(library.add("outline.pdf"));
        QStringList rows;
        const QList<ContentsEntry> &entries = reader->outlineModel()->entries();
        // outline() and the model's entries run in parallel, row for row. The loop uses one index
        // for both, so their sizes have to agree first.
        QCOMPARE(reader->outline().size(), entries.size());
        for (qsizetype row = 0; row < entries.size(); ++row) {
            const ContentsEntry &item = entries.at(row);
            const std::optional<int> pageIndex = reader->outline().at(row).pageIndex;
            rows << QStringLiteral("%1|%2|%3|%4")
                        .arg(item.id, item.title, QString::number(item.depth),
                            pageIndex ? QString::number(*pageIndex) : "-");
        }
        QCOMPARE(rows,
            QStringList({ "0|第一章|0|0", "0.0|第一节|1|1", "1|第二章|0|2", "2|Nowhere|0|-" }));
        QCOMPARE(reader->outlineModel()->headerText(), QStringLiteral("4 个目录项"));
        // Pages count from 0 in the data and from 1 on screen: index 2 is shown as page 3.
        QCOMPARE(entries.at(2).detail, QStringLiteral("第 3 页"));
        // Without a page there is nowhere to go, so the row is listed but cannot be chosen.
        QVERIFY(!entries.at(3).selectable);
    }

    // Titles are trimmed at the ends, with inner spaces kept. One that is blank after trimming is
    // named by its place in the flattened list, counted from 1.
    void outlineTitles_data()
    {
        QTest::addColumn<QList<PdfOutlineItem>>("tree");
        QTest::addColumn<QStringList>("titles");

        PdfOutlineItem blank{ QStringLiteral(" \n "), 1, QPointF(), {} };
        PdfOutlineItem named{ QStringLiteral("  甲 乙  "), 0, QPointF(), {} };
        // Flattened, the parent is 1, the named child 2 and the blank child 3. The blank one
        // becomes number 3, although it is only the second child.
        PdfOutlineItem parent{ QStringLiteral("上"), 0, QPointF(), { named, blank } };
        QTest::newRow("blank third entry, nested") << QList<PdfOutlineItem>{ parent,
            named } << QStringList{ "上", "甲 乙", "第 3 节", "甲 乙" };
        QTest::newRow("blank first") << QList<PdfOutlineItem>{ blank } << QStringList{ "第 1 节" };
        QTest::newRow("none") << QList<PdfOutlineItem>{} << QStringList{};
    }
    void outlineTitles()
    {
        QFETCH(QList<PdfOutlineItem>, tree);
        QFETCH(QStringList, titles);
        QStringList found;
        for (const ContentsEntry &item : flattenPdfOutline(tree).entries)
            found << item.title;
        QCOMPARE(found, titles);
    }

    // Rows are those of the flattened list: row 2 is the second chapter, on page 2, because row 1
    // is the first chapter's child.
    void outlineJumpGoesToTheDestination()
    {
        Library library;
        const Book book = library.add("outline.pdf");
        const auto reader = library.open(book);
        QSignalSpy goTo(reader.get(), &PdfReaderController::goToRequested);
        reader->setShowTOC(true);
        reader->selectOutlineItem(2);
        QVERIFY(!reader->showTOC());
        QCOMPARE(goTo.count(), 1);
        const GoTo target = lastGoTo(goTo);
        QCOMPARE(target.page, 2);
        // No point in the entry: the top left corner of the page.
        QVERIFY(target.hasPoint);
        QCOMPARE(target.point, QPointF(0, 792));
        QCOMPARE(reader->currentPage(), 2);
        QCOMPARE(library.stored(book).location, 2);
        // An entry that points nowhere closes the sheet and moves nothing.
        reader->setShowTOC(true);
        reader->selectOutlineItem(3);
        QVERIFY(!reader->showTOC());
        QCOMPARE(goTo.count(), 1);
    }

    // Each change of the query starts the pause afresh, and only the query that outlasts it is
    // searched. The state says Searching during the pause as well, before any search has started.
    void searchWaitsForAPause()
    {
        Library library;
        const auto reader = library.open(library.add("text.pdf"));
        SearchSession *search = reader->searchSession();
        search->setDelay(60);
        reader->setShowSearch(true);
        QCOMPARE(search->state(), SearchSession::Prompt);
        search->setQuery(QStringLiteral("p"));
        search->setQuery(QStringLiteral("pd"));
        search->setQuery(QStringLiteral("pdf"));
        QCOMPARE(search->state(), SearchSession::Searching);
        QTRY_COMPARE(search->state(), SearchSession::Results);
        // Three changes of the query, one search.
        QCOMPARE(search->searchesStarted(), 1);
        // Matching ignores case: the file has "PDF" and "Pdf" on its first page and "pdf" on its
        // second. The snippet keeps the spelling of the page.
        QCOMPARE(search->count(), 3);
        QCOMPARE(search->headerText(), QStringLiteral("3 个结果（最多显示 200 个）"));
        QCOMPARE(search->results()->rows().at(2).label, QStringLiteral("第 2 页"));
        QCOMPARE(search->results()->rows().at(0).snippet, QStringLiteral("PDF"));

        // A trailing space searches the same word again after its own pause.
        search->setQuery(QStringLiteral("pdf "));
        // Old hits go as soon as the query changes, so they cannot be chosen under a query they do
        // not belong to.
        QCOMPARE(search->count(), 0);
        QCOMPARE(search->state(), SearchSession::Searching);
        QTRY_COMPARE(search->state(), SearchSession::Results);
        QCOMPARE(search->searchesStarted(), 2);

        // Clearing while a search waits: the prompt at once, and that search never runs.
        search->setQuery(QStringLiteral("middle"));
        search->setQuery(QString());
        QCOMPARE(search->state(), SearchSession::Prompt);
        // Longer than the delay of 60 ms, so a search still pending would have started by now and
        // raised the count.
        QTest::qWait(150);
        QCOMPARE(search->searchesStarted(), 2);

        search->setQuery(QStringLiteral(" 水 "));
        QTRY_COMPARE(search->state(), SearchSession::NotFound);
        // The spaces around the query are trimmed for the message.
        QCOMPARE(search->notFoundText(), QStringLiteral("没有找到「水」相关的文字。"));

        // Closing the sheet forgets the query.
        reader->setShowSearch(false);
        QCOMPARE(search->query(), QString());
    }

    // The list stops at 200 hits. The header counts the listed hits, so it gives no sign of how
    // many more the file holds.
    void searchListsAtMost200Hits()
    {
        Library library;
        const auto reader = library.open(library.add("many.pdf"));
        SearchSession *search = reader->searchSession();
        search->setDelay(0);
        search->setQuery(QStringLiteral("PDF"));
        QTRY_COMPARE(search->state(), SearchSession::Results);
        QCOMPARE(search->count(), 200);
        QCOMPARE(search->headerText(), QStringLiteral("200 个结果（最多显示 200 个）"));
    }

    // Row 2 is the third hit, the only one spelled "pdf" in lower case, so the selected text
    // proves that the right hit was taken. The jump to its page is saved with the clock still at
    // the time of opening.
    void choosingAHitSelectsItAndSaves()
    {
        Library library;
        const Book book = library.add("text.pdf");
        const auto reader = library.open(book);
        QSignalSpy goTo(reader.get(), &PdfReaderController::goToRequested);
        SearchSession *search = reader->searchSession();
        search->setDelay(0);
        reader->setShowSearch(true);
        search->setQuery(QStringLiteral("pdf"));
        QTRY_COMPARE(search->state(), SearchSession::Results);
        reader->selectSearchResult(2);
        QVERIFY(!reader->showSearch());
        QVERIFY(reader->hasSelection());
        QCOMPARE(*reader->selectedText(), QStringLiteral("pdf"));
        QCOMPARE(reader->currentPage(), 1);
        QCOMPARE(lastGoTo(goTo).page, 1);
        QCOMPARE(library.stored(book).location, 1);
    }

    // The query is set and the reader closed before the event loop runs, so the search is either
    // still waiting or yet to deliver when the close comes. Neither may fill the list afterwards.
    void closedReaderTakesNoLateResults()
    {
        Library library;
        const auto reader = library.open(library.add("many.pdf"));
        SearchSession *search = reader->searchSession();
        search->setDelay(0);
        search->setQuery(QStringLiteral("pdf"));
        reader->close();
        QTest::qWait(200);
        QCOMPARE(search->count(), 0);
        QSignalSpy goTo(reader.get(), &PdfReaderController::goToRequested);
        // Page 1 exists in the file; the jump is dropped because the reader is closed.
        reader->jumpToPage(1);
        QCOMPARE(goTo.count(), 0);
    }

    // A reader closed, or gone, while its file is still opening takes nothing from the
    // opening when it ends: no pages, no save of a place.
    void closedWhileOpening_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("closed") << false;
        QTest::newRow("gone") << true;
    }
    void closedWhileOpening()
    {
        QFETCH(bool, destroyed);
        Library library;
        const QString path = library.dir.filePath(QStringLiteral("long.pdf"));
        // Enough pages to keep the opening busy while the test closes the reader.
        QVERIFY(generatedpdf::write(path, generatedpdf::textPages(5000, QSizeF(612, 792))));
        Book book = library.appState.library().importBook(path, true, std::nullopt);
        book.location = 4000;
        library.appState.library().update(book);
        library.appState.reload();
        // Built by hand because Library::open() returns only when loading has ended, and this test
        // has to act before that.
        auto reader = std::make_unique<PdfReaderController>(
            library.appState, *library.appState.book(book.id()), &library.defaults);
        QSignalSpy state(reader.get(), &PdfReaderController::contentStateChanged);
        reader->appear();
        // On a fast machine there may be nothing left to interrupt; the test then skips, as its
        // checks would say nothing about closing early.
        if (!reader->isLoading())
            QSKIP("the file opened before the reader could be closed");
        reader->close();
        if (destroyed)
            reader.reset();
        // A second reader of the same file: once it has opened, so has the first one's.
        const auto later = library.open(*library.appState.book(book.id()));
        QCOMPARE(later->pageCount(), 5000);
        // Gives an outcome of the first opening that is still queued the chance to arrive, so that
        // the checks below would notice it.
        QTest::qWait(50);
        if (!destroyed) {
            // A closed reader never leaves Loading, so no signal tells of a state that nobody
            // waits for.
            QCOMPARE(reader->contentState(), PdfReaderController::Loading);
            QVERIFY(!reader->hasDocument());
            QCOMPARE(reader->pageCount(), 0);
            QCOMPARE(state.count(), 0);
            QCOMPARE(reader->lastSavedPage(), -1);
        }
        // Opened twice, saved by the second reader alone.
        QVERIFY(library.stored(book).lastOpenedAt);
        // A save by the closed reader would have put its page 0 here, and the reader's place in
        // the book would be lost.
        QCOMPARE(library.stored(book).location, 4000);
        QCOMPARE(later->currentPage(), 4000);
    }

    // A null color leaves the setting unset. Names are matched with their case, so "Blue" is
    // unknown and falls back to yellow like a missing one.
    void quickHighlightStoresTheSelectedLines_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("stored");
        QTest::newRow("default") << QString() << QStringLiteral("yellow");
        QTest::newRow("blue") << QStringLiteral("blue") << QStringLiteral("blue");
        QTest::newRow("unknown") << QStringLiteral("Blue") << QStringLiteral("yellow");
    }
    // One highlight makes one note, with a rectangle for each selected line and the quote's lines
    // joined by a line break. The selection is cleared afterwards.
    void quickHighlightStoresTheSelectedLines()
    {
        QFETCH(QString, color);
        QFETCH(QString, stored);
        Library library;
        if (!color.isNull())
            library.defaults.setString(QStringLiteral("reader.highlightColor"), color);
        const Book book = library.add("text.pdf", 1);
        const auto reader = library.open(book);
        // Both lines of the first page, while the second page is shown.
        reader->selectBetween(0, 10, 724, 0, 600, 704);
        QVERIFY(reader->hasSelection());
        QSignalSpy highlights(reader.get(), &PdfReaderController::highlightsChanged);
        reader->quickHighlightSelection();
        QVERIFY(!reader->hasSelection());
        const QList<ReadingNote> notes = library.stored(book).notes;
        QCOMPARE(notes.size(), 1);
        const ReadingNote &note = notes.first();
        QCOMPARE(*note.quote, QStringLiteral("Hello PDF world\nsecond line of Pdf text"));
        QCOMPARE(note.note, QString());
        // The note records the page on show, 1, while its lines carry the page they were selected
        // on, 0. The two need not agree.
        QCOMPARE(note.location, 1);
        QCOMPARE(note.color.rawValue(), stored);
        QCOMPARE(note.pdfHighlights->size(), 2);
        for (const PDFHighlightLine &line : *note.pdfHighlights)
            QCOMPARE(line.pageIndex(), 0);
        // Lines are kept from top to bottom; y grows upwards, so the first one has the larger y.
        QVERIFY(note.pdfHighlights->at(0).y() > note.pdfHighlights->at(1).y());
        // Two lines were added, but listeners hear of it once.
        QCOMPARE(highlights.count(), 1);
        QCOMPARE(reader->highlightList().size(), 2);
    }

    // Text of only white space counts as no selection, so neither action makes a note or opens the
    // notes sheet.
    void blankSelectionMakesNothing()
    {
        Library library;
        const Book book = library.add("text.pdf");
        const auto reader = library.open(book);
        // Between two pages' margins: nothing but line breaks.
        reader->selectBetween(0, 500, 100, 0, 600, 90);
        QVERIFY(!reader->hasSelection());
        reader->quickHighlightSelection();
        reader->quickNoteSelection();
        QVERIFY(!reader->showNotes());
        QVERIFY(library.stored(book).notes.isEmpty());
    }

    // Follows an excerpt from the selection through the draft to the stored note. The reader holds
    // the excerpt until a save, so asking for the draft again or closing the sheet does not lose
    // it.
    void noteFromASelection()
    {
        Library library;
        const Book book = library.add("text.pdf");
        const auto reader = library.open(book);
        reader->selectBetween(1, 10, 724, 1, 600, 724);
        reader->quickNoteSelection();
        QVERIFY(reader->showNotes());
        const QVariantMap draft = reader->noteDraft();
        const auto note = ReadingNotesModel::noteFromValue(draft);
        QVERIFY(note);
        QCOMPARE(*note->quote, QStringLiteral("another pdf page"));
        QCOMPARE(note->pdfHighlights->size(), 1);
        QCOMPARE(note->pdfHighlights->first().pageIndex(), 1);
        // Two drafts of one visit carry the same excerpt.
        QCOMPARE(ReadingNotesModel::noteFromValue(reader->noteDraft())->quote, note->quote);
        // Closing the sheet without saving keeps the selection.
        reader->setShowNotes(false);
        QVERIFY(reader->hasSelection());
        // The draft was taken before the sheet closed and can still be saved. Only saving clears
        // the selection and the excerpt, so the next note starts empty.
        reader->saveNote(draft);
        QVERIFY(!reader->hasSelection());
        QVERIFY(!reader->pendingNoteQuote());
        QCOMPARE(library.stored(book).notes.size(), 1);

        // The toolbar with nothing selected: a draft without excerpt or lines.
        reader->captureNoteFromSelection();
        const auto plain = ReadingNotesModel::noteFromValue(reader->noteDraft());
        QVERIFY(!plain->quote);
        QVERIFY(!plain->pdfHighlights);
        // Selecting text on page 1 did not turn the page: the new draft is placed on page 0, which
        // is still the current one.
        QCOMPARE(plain->location, 0);
    }

    // Marking the same page twice gives two bookmarks. The title counts pages from 1 and the
    // progress is (0 + 1) / 10.
    void bookmarksAreTitledByPage()
    {
        Library library;
        const Book book = library.add("pages.pdf");
        const auto reader = library.open(book);
        reader->addBookmark();
        reader->addBookmark();
        const QList<Bookmark> bookmarks = library.stored(book).bookmarks;
        QCOMPARE(bookmarks.size(), 2);
        QCOMPARE(bookmarks.first().title, QStringLiteral("第 1 页"));
        QCOMPARE(bookmarks.first().progress, 0.1);
        QCOMPARE(bookmarks.first().location, 0);
    }

    // Without a document there is no page to mark, so adding a bookmark does nothing. Notes belong
    // to the book and still work, with their draft placed at the very start.
    void failedReaderAddsNoBookmarkButTakesNotes()
    {
        Library library;
        const Book book = library.add("locked.pdf");
        const auto reader = library.open(book);
        reader->addBookmark();
        reader->quickHighlightSelection();
        QVERIFY(library.stored(book).bookmarks.isEmpty());
        reader->captureNoteFromSelection();
        QVERIFY(reader->showNotes());
        const auto draft = ReadingNotesModel::noteFromValue(reader->noteDraft());
        QCOMPARE(draft->progress, 0.0);
        QCOMPARE(draft->location, 0);
    }

    // Only pages within a view height of the view get a delegate; scrolling adds and drops pages
    // at the ends and keeps the others.
    void nearPagesFollowTheView()
    {
        PdfViewLayout layout;
        layout.setPageSizes(QList<QSizeF>(3000, QSizeF(612, 792)));
        layout.setViewportWidth(800);
        layout.setViewportHeight(700);
        PdfVisiblePages pages;
        // The model is given the layout's address; the layout is declared first and so outlives
        // it.
        pages.setLayout(&layout);
        QCOMPARE(pages.firstPage(), 0);
        QVERIFY(pages.rowCount() >= 2 && pages.rowCount() <= 4);
        QCOMPARE(pages.data(pages.index(0), PdfVisiblePages::PageRole).toInt(), 0);

        QSignalSpy resets(&pages, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&pages, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&pages, &QAbstractItemModel::rowsRemoved);
        const double nearEnd = layout.layout().contentYFor(2990);
        // The pages near the new place share none with those near the top, so the model resets
        // once instead of removing and inserting thousands of rows.
        pages.setViewTop(nearEnd);
        QCOMPARE(resets.count(), 1);
        const int first = pages.firstPage();
        QVERIFY(first <= 2990 && first >= 2987);
        QVERIFY(pages.lastPage() <= 2994);
        // A small scroll: pages enter and leave at the ends.
        pages.setViewTop(nearEnd + 1500);
        // The window is about 2100 high: the view's 700 and as much again on each side. A scroll
        // of 1500 leaves an overlap, so the shared pages keep their rows, and with them their
        // delegates.
        QCOMPARE(resets.count(), 1);
        QVERIFY(inserted.count() >= 1);
        QVERIFY(removed.count() >= 1);
        QVERIFY(pages.firstPage() > first);
        // Rows stay consecutive after changes at both ends: row n is page firstPage() + n.
        for (int row = 0; row < pages.rowCount(); ++row)
            QCOMPARE(pages.data(pages.index(row), PdfVisiblePages::PageRole).toInt(),
                pages.firstPage() + row);
        // A change of mode places the same stretch again.
        layout.setMode(PdfPageLayout::Mode::twoUpContinuous);
        // Pages stand in pairs, 0 with 1 and 2 with 3, so the window has to begin with the even
        // page of a pair.
        QCOMPARE(pages.firstPage() % 2, 0);
        QVERIFY(pages.rowCount() <= 12);
    }

    void highlightsOnMissingPagesAreNotDrawn()
    {
        Library library;
        const Book book = library.add("text.pdf");
        // With three pages in the file, 50 and -1 do not exist, and a height of 0.5 is too thin to
        // draw. The last line has a negative width and height but is still drawn, so a rectangle
        // given from its opposite corner is accepted.
        const QList<PDFHighlightLine> lines{ { 50, 10, 10, 100, 12 }, { 0, 10, 10, 100, 0.5 },
            { -1, 10, 10, 100, 12 }, { 1, 10, 10, -100, -12 } };
        library.appState.addNote(ReadingNote({ .createdAt = Date(1),
                                     .quote = QStringLiteral("q"),
                                     .progress = 0.5,
                                     .location = 0,
                                     .pdfHighlights = lines,
                                     .color = HighlightColor::green }),
            book.id());
        const auto reader = library.open(book);
        // All four lines stay in the reader's data; the selection happens in highlightList(),
        // which feeds the drawing.
        QCOMPARE(reader->renderedHighlights().size(), 4);
        const QVariantList drawn = reader->highlightList();
        QCOMPARE(drawn.size(), 1);
        QCOMPARE(drawn.first().toMap().value("page"), 1);
        QCOMPARE(drawn.first().toMap().value("color"), QStringLiteral("green"));
    }
};

// Supplies an application object, without which neither the outcome of an opening nor the search
// delay would be delivered.
QTEST_MAIN(PdfReaderTest)

#include "tst_pdfreader.moc"

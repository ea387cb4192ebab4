/*
 * Drives EpubReaderController through a real library and real EPUB files, with the page played by
 * the test. init imports a fresh three-chapter book before each test, and open() builds a
 * controller on it with a clock the test moves by hand. The tests then emit the bridge's signals
 * as the page would (pageReady, locationReported, selectionReported) and watch what comes back
 * through signal spies and through the stored book. The settings store is shared by all tests, so
 * those that change it depend on values being put back. Two helpers step outside this pattern:
 * useBook swaps in another book, and FileSearch runs a search with no controller.
 */
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "Date.h"
#include "EpubContents.h"
#include "EpubFixture.h"
#include "EpubPageBridge.h"
#include "EpubReaderController.h"
#include "EpubSearchBackend.h"
#include "EpubStyle.h"
#include "Locator.h"
#include "ReaderSettings.h"
#include "SceneMonitor.h"
#include "SearchSession.h"
#include "UserDefaults.h"
#include "UuidText.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace quillmere;

// Lets pinching_data carry a list of scales in a table column.
Q_DECLARE_METATYPE(QList<double>)

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();

// A search over a book file alone, as the controller builds it.
struct FileSearch
{
    // The session owns the backend through the unique_ptr; this raw pointer is for calling it from
    // the tests. It must stay declared before the session, whose initialiser reads it.
    EpubSearchBackend *backend = new EpubSearchBackend;
    SearchSession session{ std::unique_ptr<SearchBackend>(backend) };
};

// Three chapters of 1, 3 and 1 units; the contents name the first two.
QString writeBook(const QString &folder, const QByteArray &title)
{
    // Returns the path of the written file, or an empty string when writing fails, which init
    // checks for.
    EpubFixture epub;
    epub.addContainer();
    epub.add("OEBPS/content.opf",
        packageDocument("3.0",
            "<dc:identifier id=\"uid\">urn:uuid:0f6e5d3c-1111-4222-8333-944455556666"
            "</dc:identifier><dc:title>"
                + title + "</dc:title><dc:language>zh</dc:language>",
            "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
            "properties=\"nav\"/>"
            "<item id=\"c1\" href=\"text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"c2\" href=\"text/c2.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"c3\" href=\"text/c3.xhtml\" media-type=\"application/xhtml+xml\"/>",
            "<spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/><itemref idref=\"c3\"/>"
            "</spine>"));
    // The second entry points into its chapter at s2, so that contentsJumps can follow a fragment.
    // The third chapter has no entry, which locatorTitles relies on.
    epub.add("OEBPS/nav.xhtml",
        navDocument("<nav epub:type=\"toc\"><ol><li><a href=\"text/c1.xhtml\">第一章</a></li>"
                    "<li><a href=\"text/c2.xhtml#s2\">第二章</a></li></ol></nav>"));
    epub.addStored("OEBPS/text/c1.xhtml", xhtmlPage("第一章"));
    // The trailing spaces make this chapter 3 of the book's 5 units. It therefore covers 0.2 to
    // 0.8 of the whole, and the third chapter begins at 0.8; several expected numbers below rest
    // on this.
    epub.addStored("OEBPS/text/c2.xhtml", xhtmlPage("第二章") + QByteArray(2600, ' '));
    epub.addStored("OEBPS/text/c3.xhtml", xhtmlPage("第三章"));
    const QString path = folder + QStringLiteral("/book.epub");
    return epub.write(path) ? path : QString();
}

} // namespace

// The EPUB reader's rules without a navigator: opening, positions and their saves, marks.
class EpubControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensAndTakesThePublicationTitle();
    void restoresTheStoredPlace_data();
    void restoresTheStoredPlace();
    void savesWhileReading_data();
    void savesWhileReading();
    void savesOnLeaving_data();
    void savesOnLeaving();
    void reportWithoutTotalOnlyMoves();
    void shortLastPageFinishesTheBook();
    void locatorTitles();
    void contentsJumps();
    void failedOpening();
    void quickHighlight();
    void blankSelectionStoresNothing();
    void bookmarkTitles_data();
    void bookmarkTitles();
    void flattening();
    void fontSizeRequests_data();
    void fontSizeRequests();
    void pinching_data();
    void pinching();
    void resigningActiveSaves();
    void bookmarksAndNotes();
    void stylePreferences_data();
    void stylePreferences();
    void styleChangesReachThePage();
    void navigation_data();
    void navigation();
    void searchAfterAPause();
    void searchNotices();
    void searchStopsAt200();
    void searchFailure();
    void searchSnippets_data();
    void searchSnippets();
    void sectionsTitlePlacesInAFile();
    void highlightsInAFileWhoseNameNeedsEscaping();
    void searchEndsOnAnUnreadableChapter();
    void bookWithoutTextCannotBeSearched();
    void selectionMenu_data();
    void selectionMenu();

private:
    // A null text, the default, leaves the stored progress as it is; any other text is stored as
    // the book's locator together with a progress of 0.2.
    std::unique_ptr<EpubReaderController> open(const QString &storedLocator = {});
    // Replaces the library's book by this one.
    void useBook(const EpubFixture &epub);
    // Reads the library anew at each call and returns a copy, so a test sees the latest save. The
    // book must exist, since the result is dereferenced unchecked.
    Book book() const { return *m_env->appState().book(m_bookID); }

    AppTestEnvironment *m_env = nullptr;
    QUuid m_bookID;
    // The time in seconds that the controller's clock returns. Tests add to it instead of waiting,
    // so the save interval can be checked to a tenth of a second.
    double m_now = 100;
};

void EpubControllerTest::initTestCase()
{
    m_env = &AppTestEnvironment::instance();
    // Points the reader settings at the test environment's store before any controller exists, so
    // that what a test writes to defaults() is what the controllers read.
    ReaderSettings::useSharedStore(&m_env->defaults());
}

void EpubControllerTest::init()
{
    const QString path = writeBook(m_env->root(), "古文两篇");
    QVERIFY(!path.isEmpty());
    AppState &state = m_env->appState();
    // With the library emptied first, the one book left after the import must be the new one, and
    // first() gives its id.
    for (const Book &existing : state.books())
        state.deleteBook(existing.id());
    state.importFiles({ path });
    QCOMPARE(state.books().size(), 1);
    m_bookID = state.books().first().id();
    // Tests move the clock forward; each starts again from the same moment.
    m_now = 100;
}

void EpubControllerTest::cleanup()
{
    // quickHighlight changes this setting, and the store outlives the test, so it is put back here
    // even when that test fails halfway.
    m_env->defaults().setString(QStringLiteral("reader.highlightColor"), QStringLiteral("yellow"));
}

std::unique_ptr<EpubReaderController> EpubControllerTest::open(const QString &storedLocator)
{
    // Tests for null, not for empty: an empty but non-null text would still be written.
    if (!storedLocator.isNull())
        m_env->appState().library().updateProgress(
            m_bookID, 0.2, std::nullopt, std::nullopt, storedLocator);
    auto controller = std::make_unique<EpubReaderController>();
    // The clock and the book are set before appear(), which starts the opening. The lambda reads
    // m_now at each call, so later changes to it reach the controller.
    controller->setClock([this] { return m_now; });
    controller->setAppState(&m_env->appState());
    controller->setBookIdText(uuidText(m_bookID));
    controller->appear();
    // The file opens one turn after the screen appears.
    QTest::qWait(0);
    // Runs what the first turn may have queued, so that callers find the book opened, or failed,
    // when open() returns.
    QCoreApplication::processEvents();
    return controller;
}

void EpubControllerTest::useBook(const EpubFixture &epub)
{
    const QString path = m_env->root() + QStringLiteral("/other.epub");
    // Tests share the root folder, so a file left by an earlier call is removed before the new one
    // is written.
    QFile::remove(path);
    // A failed check returns from this helper alone. The calling test carries on, still with the
    // earlier m_bookID.
    QVERIFY(epub.write(path));
    AppState &state = m_env->appState();
    for (const Book &existing : state.books())
        state.deleteBook(existing.id());
    state.importFiles({ path });
    QCOMPARE(state.books().size(), 1);
    m_bookID = state.books().first().id();
}

void EpubControllerTest::opensAndTakesThePublicationTitle()
{
    // The name given by the user does not survive opening: the publication's title replaces it
    // both on screen and in the library.
    m_env->appState().library().updateTitle(m_bookID, QStringLiteral("用户改过的名字"));
    const auto controller = open();
    QVERIFY(!controller->isLoading());
    QCOMPARE(controller->contentState(), EpubReaderController::Reading);
    QCOMPARE(controller->displayTitle(), QStringLiteral("古文两篇"));
    QCOMPARE(book().title, QStringLiteral("古文两篇"));
    QVERIFY(book().lastOpenedAt.has_value());
    QCOMPARE(controller->contentsModel()->count(), 2);
    QCOMPARE(controller->resourceIndex(), 0);
}

void EpubControllerTest::restoresTheStoredPlace_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("resource");
    // Here the href is known, so the chapter is found by name and the progression of 0.5 is kept
    // for the page.
    QTest::newRow("a locator into the second chapter") << QStringLiteral(
        R"({"href":"OEBPS/text/c2.xhtml","locations":{"progression":0.5},)"
        R"("type":"application/xhtml+xml"})") << 1;
    // The href is not in the book, so the total decides: 0.9 of 5 units is 4.5, and the third
    // chapter begins at 4, giving index 2.
    QTest::newRow("an unknown resource by its total progression") << QStringLiteral(
        R"({"href":"OEBPS/gone.xhtml","locations":{"totalProgression":0.9},)"
        R"("type":"application/xhtml+xml"})") << 2;
    // Without an href the text does not parse as a locator, so its total of 0.9 is not used
    // either.
    QTest::newRow("not a locator opens at the beginning")
        << QStringLiteral(R"({"locations":{"totalProgression":0.9}})") << 0;
}

void EpubControllerTest::restoresTheStoredPlace()
{
    QFETCH(QString, stored);
    QFETCH(int, resource);
    const auto controller = open(stored);
    QCOMPARE(controller->resourceIndex(), resource);
    // The scrubber shows the stored progress of 0.2, not the total named in the locator, until the
    // page reports a place.
    QCOMPARE(controller->scrubberProgress(), 0.2);
    // The page asks for its place once its script is connected.
    QSignalSpy goTo(controller->bridge(), &EpubPageBridge::goTo);
    // The spy is already listening, because the target is sent in answer to this signal. One goTo
    // is expected even for a book that opens at its beginning.
    emit controller->bridge()->pageReady(controller->resourceUrl(resource).toString());
    QCOMPARE(goTo.size(), 1);
    if (resource == 1)
        QCOMPARE(goTo.first().first().toMap().value(QStringLiteral("progression")).toDouble(), 0.5);
    // The stored text is left alone until the next save.
    QCOMPARE(book().epubLocator, stored);
}

void EpubControllerTest::savesWhileReading_data()
{
    // A save while reading needs both a move of about 0.002 and about 1.2 seconds since the last
    // save. The rows stand close on either side: 0.0019 fails after a long wait, 0.0021 passes at
    // 1.3 s and fails at 1.1 s.
    QTest::addColumn<double>("moveTo");
    QTest::addColumn<double>("after");
    QTest::addColumn<bool>("saved");
    QTest::newRow("0.0019 is not enough") << 0.2019 << 2.0 << false;
    QTest::newRow("0.0021 after 1.3 s saves") << 0.2021 << 1.3 << true;
    QTest::newRow("0.0021 within 1.2 s waits") << 0.2021 << 1.1 << false;
}

void EpubControllerTest::savesWhileReading()
{
    QFETCH(double, moveTo);
    QFETCH(double, after);
    QFETCH(bool, saved);
    m_env->appState().library().updateProgress(m_bookID, 0.2);
    const auto controller = open();
    // A first save starts the interval.
    Locator first = controller->locatorAt(0, 0);
    first.totalProgression = 0.5;
    controller->handleLocationChange(first);
    QCOMPARE(book().progress, 0.5);
    Locator back = first;
    back.totalProgression = 0.2;
    // Far enough past the interval for the move back to 0.2 to be saved too. That save is the one
    // the row's time and distance are measured from.
    m_now += 5;
    controller->handleLocationChange(back);
    QCOMPARE(book().progress, 0.2);

    m_now += after;
    Locator next = first;
    next.totalProgression = moveTo;
    controller->handleLocationChange(next);
    QCOMPARE(book().progress, saved ? moveTo : 0.2);
    // The scrubber follows each report at once, whether or not it was saved.
    QCOMPARE(controller->scrubberProgress(), moveTo);
    if (saved)
        QCOMPARE(Locator::fromJson(*book().epubLocator)->totalProgression, moveTo);
}

void EpubControllerTest::savesOnLeaving_data()
{
    // Leaving uses a finer threshold than reading does: 0.001 is too small a move to save while
    // reading but is written on close, while 0.0004 counts as no move.
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("saved");
    QTest::newRow("0.001 away is written") << 0.001 << true;
    QTest::newRow("0.0004 away is not") << 0.0004 << false;
}

void EpubControllerTest::savesOnLeaving()
{
    QFETCH(double, distance);
    QFETCH(bool, saved);
    m_env->appState().library().updateProgress(m_bookID, 0.2);
    auto controller = open();
    Locator locator = controller->locatorAt(1, 0);
    locator.totalProgression = 0.2 + distance;
    // Well within the save interval, and the move is small as well, so the report itself saves
    // nothing and the outcome is left to close().
    m_now += 0.1;
    controller->handleLocationChange(locator);
    QCOMPARE(book().progress, 0.2);
    controller->close();
    QCOMPARE(book().progress, saved ? 0.2 + distance : 0.2);
    // A closed reader takes no more reports.
    locator.totalProgression = 0.9;
    controller->handleLocationChange(locator);
    QCOMPARE(controller->displayedProgress(), saved ? 0.2 + distance : 0.2 + distance);
}

void EpubControllerTest::reportWithoutTotalOnlyMoves()
{
    const auto controller = open();
    Locator locator = controller->locatorAt(1, 0.5);
    // Without a total there is nothing to compare or store: the current place changes, but the
    // scrubber stays at 0 and no locator is written.
    locator.totalProgression.reset();
    controller->handleLocationChange(locator);
    QCOMPARE(controller->currentLocator(), locator);
    QCOMPARE(controller->scrubberProgress(), 0.0);
    QVERIFY(!book().epubLocator);
}

void EpubControllerTest::shortLastPageFinishesTheBook()
{
    const auto controller = open();
    // Walks forward as the page would, answering each load with pageReady before asking for the
    // next neighbour.
    emit controller->bridge()->pageReady(controller->resourceUrl(0).toString());
    emit controller->bridge()->neighbourRequested(1);
    emit controller->bridge()->pageReady(controller->resourceUrl(1).toString());
    emit controller->bridge()->neighbourRequested(1);
    QCOMPARE(controller->resourceIndex(), 2);
    emit controller->bridge()->pageReady(controller->resourceUrl(2).toString());
    // A last page too short to scroll would report 0 for good and the book would never be
    // finished. With false as the third argument, a progression of 0 in the last chapter therefore
    // counts as 1.0 of the whole book.
    emit controller->bridge()->locationReported(controller->resourceUrl(2).toString(), 0, false);
    QCOMPARE(controller->displayedProgress(), 1.0);
    QCOMPARE(book().progress, 1.0);
    // A short page elsewhere stays at its start.
    emit controller->bridge()->locationReported(controller->resourceUrl(2).toString(), 0.4, true);
    QCOMPARE(controller->currentLocator()->progression, 0.4);
}

void EpubControllerTest::locatorTitles()
{
    const auto controller = open();
    QCOMPARE(controller->locatorAt(0, 0).title, QStringLiteral("第一章"));
    QCOMPARE(controller->locatorAt(1, 0.5).title, QStringLiteral("第二章"));
    // No entry of its own: the nearest one before it.
    QCOMPARE(controller->locatorAt(2, 0).title, QStringLiteral("第二章"));
    const Locator middle = controller->locatorAt(1, 0.5);
    QCOMPARE(middle.href, QStringLiteral("OEBPS/text/c2.xhtml"));
    QCOMPARE(middle.type, QStringLiteral("application/xhtml+xml"));
    // One unit lies before the second chapter, 1/5 = 0.2, and half of its 3 units adds 1.5/5 =
    // 0.3, so the middle of the chapter is 0.5 of the book.
    QCOMPARE(middle.totalProgression, 0.2 + 0.5 * 3 / 5.0);
}

void EpubControllerTest::contentsJumps()
{
    const auto controller = open();
    // The first page has to be connected before the spies start, or the goTo it receives would be
    // counted with those of the jumps.
    emit controller->bridge()->pageReady(controller->resourceUrl(0).toString());
    QSignalSpy loads(controller.get(), &EpubReaderController::loadRequested);
    QSignalSpy goTo(controller->bridge(), &EpubPageBridge::goTo);
    controller->setShowTOC(true);
    // Row 1 is text/c2.xhtml#s2, in another file than the one shown, so the jump begins with a
    // load and its goTo has to wait for the new page.
    controller->selectContentsEntry(1);
    QVERIFY(!controller->showTOC());
    QCOMPARE(loads.size(), 1);
    QCOMPARE(loads.first().first().toUrl().fragment(), QStringLiteral("s2"));
    QCOMPARE(controller->resourceIndex(), 1);
    // The new page, once connected, is told its target.
    emit controller->bridge()->pageReady(loads.first().first().toUrl().toString());
    QCOMPARE(goTo.size(), 1);
    QCOMPARE(goTo.first().first().toMap().value(QStringLiteral("fragment")).toString(),
        QStringLiteral("s2"));
    // Within the page shown, no reload.
    controller->selectContentsEntry(1);
    QCOMPARE(loads.size(), 1);
    // The page is already connected, so the target goes to it at once, even though it is the same
    // one as before.
    QCOMPARE(goTo.size(), 2);
    // A row that is not there only closes the sheet.
    controller->setShowTOC(true);
    controller->selectContentsEntry(7);
    QVERIFY(!controller->showTOC());
    QCOMPARE(goTo.size(), 2);
}

void EpubControllerTest::failedOpening()
{
    // Keeps the record as it was before opening, for the comparison at the end.
    const Book stored = book();
    QFile::remove(*m_env->appState().library().fileURL(stored));
    // The file is ruined after the import, at the library's own path, so that importing succeeds
    // and opening is what fails.
    QFile file(*m_env->appState().library().fileURL(stored));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a zip at all");
    file.close();
    const auto controller = open();
    QCOMPARE(controller->contentState(), EpubReaderController::Failed);
    QCOMPARE(controller->errorMessage(),
        QStringLiteral("无法读取 EPUB 文件。它可能已损坏，或者不是有效的 EPUB。"));
    // A failed opening still counts as one for the time stamp.
    QVERIFY(book().lastOpenedAt.has_value());
    // With no publication open, neither seeking nor closing may overwrite the reader's stored
    // progress.
    controller->seek(0.5);
    controller->close();
    QCOMPARE(book().progress, stored.progress);
}

void EpubControllerTest::quickHighlight()
{
    // The setting says purple, yet the note is expected to be yellow: the quick highlight does not
    // take this setting's colour.
    m_env->defaults().setString(QStringLiteral("reader.highlightColor"), QStringLiteral("purple"));
    const auto controller = open();
    const QString url = controller->resourceUrl(0).toString();
    emit controller->bridge()->pageReady(url);
    QSignalSpy decorations(controller->bridge(), &EpubPageBridge::decorations);
    QSignalSpy cleared(controller->bridge(), &EpubPageBridge::clearSelection);
    // The selected text has spaces around it, and the stored quote is trimmed. The text before and
    // after goes into the locator, where it helps to find the passage again.
    emit controller->bridge()->selectionReported(url,
        { { QStringLiteral("text"), QStringLiteral("  山不在高 ") },
            { QStringLiteral("before"), QStringLiteral("前文") },
            { QStringLiteral("after"), QStringLiteral("，有仙则名") },
            { QStringLiteral("progression"), 0.5 } });
    QVERIFY(controller->hasSelection());
    controller->quickHighlight();
    QCOMPARE(book().notes.size(), 1);
    const ReadingNote note = book().notes.first();
    QCOMPARE(note.quote, QStringLiteral("山不在高"));
    QCOMPARE(note.note, QString());
    QCOMPARE(note.color, HighlightColor::yellow);
    QVERIFY(note.epubSelectionLocator);
    // The highlight's place and its selection are the same locator, so jumping to the note lands
    // on the marked text.
    QCOMPARE(note.epubLocator, note.epubSelectionLocator);
    QCOMPARE(
        Locator::fromJson(*note.epubSelectionLocator)->textAfter, QStringLiteral("，有仙则名"));
    QCOMPARE(cleared.size(), 1);
    // The republished list draws it once; an unchanged set is not drawn again.
    QCOMPARE(decorations.size(), 1);
    QCOMPARE(decorations.first().first().toList().size(), 1);
    // Reloading republishes the book's notes unchanged; the count staying at 1 shows that the
    // controller compares before drawing.
    m_env->appState().reload();
    QCOMPARE(decorations.size(), 1);
    m_env->appState().removeNote(note.id(), m_bookID);
    QCOMPARE(decorations.size(), 2);
    // Removing the last note sends an empty list, not silence, as the page would otherwise keep
    // the old mark.
    QVERIFY(decorations.last().first().toList().isEmpty());
}

void EpubControllerTest::blankSelectionStoresNothing()
{
    const auto controller = open();
    const QString url = controller->resourceUrl(0).toString();
    emit controller->bridge()->pageReady(url);
    emit controller->bridge()->selectionReported(
        url, { { QStringLiteral("text"), QStringLiteral(" \n ") } });
    controller->quickHighlight();
    QVERIFY(book().notes.isEmpty());
    // The selection is kept when nothing was stored; quickHighlight clears it after a successful
    // save.
    QVERIFY(controller->hasSelection());
}

void EpubControllerTest::bookmarkTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("expected");
    // The title falls back to the percentage, rounded: 0.374 gives 37%. Values outside 0 to 1 are
    // held at the ends, and one that is not a number counts as 0.
    QTest::newRow("no title") << QString() << 0.374 << QStringLiteral("EPUB · 37%");
    QTest::newRow("negative") << QString() << -0.2 << QStringLiteral("EPUB · 0%");
    QTest::newRow("not finite") << QString() << notANumber << QStringLiteral("EPUB · 0%");
    QTest::newRow("past the end") << QString() << 1.3 << QStringLiteral("EPUB · 100%");
    QTest::newRow("blank title") << QStringLiteral("  ") << 0.5 << QStringLiteral("EPUB · 50%");
    QTest::newRow("title trimmed") << QStringLiteral(" 序 ") << 0.5 << QStringLiteral("序");
}

void EpubControllerTest::bookmarkTitles()
{
    QFETCH(QString, title);
    QFETCH(double, progress);
    QFETCH(QString, expected);
    Locator locator;
    // A null text leaves the locator's title unset, which is a different case from the blank title
    // of two spaces; both end up with the percentage.
    if (!title.isNull())
        locator.title = title;
    QCOMPARE(EpubReaderController::bookmarkTitle(locator, progress), expected);
}

void EpubControllerTest::flattening()
{
    // Builds a tree three levels deep with two entries lacking a usable title: one is blank, the
    // other empty.
    Link a{ QStringLiteral("a.xhtml"), {}, QStringLiteral("A"), {}, {} };
    a.children = { Link{ QStringLiteral("a.xhtml#1"), {}, QStringLiteral("A1"), {}, {} },
        Link{ QStringLiteral("a.xhtml#2"), {}, QString(), {}, {} } };
    a.children[0].children = { Link{ {}, {}, QStringLiteral(" \n"), {}, {} } };
    const Link b{ QStringLiteral("b.xhtml"), {}, QStringLiteral(" 序 "), {}, {} };
    const QList<ContentsEntry> rows = flattenEpubContents({ a, b }).entries;
    QCOMPARE(rows.size(), 5);
    // Rows come out depth first, each parent before its children. The id is the path of positions
    // from the root, so .0.1 is the second child of the first entry. An untitled entry is named by
    // its place among its siblings, counted from 1, hence 第 2 节 for .0.1. A title with some text
    // keeps its outer spaces.
    const QList<std::tuple<QString, QString, int>> expected{ { ".0", "A", 0 }, { ".0.0", "A1", 1 },
        { ".0.0.0", "第 1 节", 2 }, { ".0.1", "第 2 节", 1 }, { ".1", " 序 ", 0 } };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).id, std::get<0>(expected.at(i)));
        QCOMPARE(rows.at(i).title, std::get<1>(expected.at(i)));
        QCOMPARE(rows.at(i).depth, std::get<2>(expected.at(i)));
    }
    QVERIFY(flattenEpubContents({}).entries.isEmpty());
}

void EpubControllerTest::fontSizeRequests_data()
{
    QTest::addColumn<double>("requested");
    QTest::addColumn<double>("stored");
    QTest::newRow("above the range") << 40.0 << 32.0;
    QTest::newRow("below the range") << 10.0 << 14.0;
    // A size that is not a number falls to the lower limit and is never stored as it is.
    QTest::newRow("not a number") << notANumber << 14.0;
    QTest::newRow("inside") << 21.0 << 21.0;
}

void EpubControllerTest::fontSizeRequests()
{
    QFETCH(double, requested);
    QFETCH(double, stored);
    // No book is set: changing the font size writes to the shared settings directly.
    EpubReaderController controller;
    controller.changeFontSize(requested);
    QCOMPARE(m_env->defaults().doubleValue(QStringLiteral("reader.fontSize")), stored);
}

void EpubControllerTest::pinching_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<QList<double>>("scales");
    QTest::addColumn<int>("writes");
    QTest::addColumn<double>("stored");
    // The new size is the starting size times the scale, rounded to a whole number: 20 × 1.02 =
    // 20.4, which is still 20, so nothing is written.
    QTest::newRow("1.02 of 20 stays 20") << 20.0 << QList<double>{ 1.02 } << 0 << 20.0;
    // Scales count from the size at the start of the pinch and do not build on each other. 20.6,
    // 20.8 and 21.0 all round to 21, so the first writes and the others find nothing to change.
    QTest::newRow("1.03 of 20 is 21, once")
        << 20.0 << QList<double>{ 1.03, 1.04, 1.05 } << 1 << 21.0;
    // The results 10 and 8 are both held at 14, so the second is no change and is not written.
    QTest::newRow("halving stops at 14") << 20.0 << QList<double>{ 0.5, 0.4 } << 1 << 14.0;
    QTest::newRow("1.2 of 30 stops at 32") << 30.0 << QList<double>{ 1.2 } << 1 << 32.0;
    // 30 × 0.75 is 22.5 exactly; rounding halves to the even number would give 22.
    QTest::newRow("22.5 rounds away from zero") << 30.0 << QList<double>{ 0.75 } << 1 << 23.0;
}

void EpubControllerTest::pinching()
{
    QFETCH(double, start);
    QFETCH(QList<double>, scales);
    QFETCH(int, writes);
    QFETCH(double, stored);
    UserDefaults &defaults = m_env->defaults();
    // Set before the counter is connected, so that preparing the start size is not counted as a
    // write.
    defaults.setDouble(QStringLiteral("reader.fontSize"), start);
    EpubReaderController controller;
    int written = 0;
    const auto connection = connect(&defaults, &UserDefaults::valueChanged, this,
        [&](const QString &key) { written += key == u"reader.fontSize"; });
    controller.beginPinch();
    for (const double scale : scales)
        controller.pinch(scale);
    controller.endPinch();
    // Once the pinch has ended, further scales are ignored; otherwise this one would add a write
    // and change the stored size.
    controller.pinch(2);
    // Disconnected before the checks, which may return early: the lambda refers to a local counter
    // and must not outlive it.
    disconnect(connection);
    QCOMPARE(written, writes);
    QCOMPARE(defaults.doubleValue(QStringLiteral("reader.fontSize")), stored);
    // The store is shared, so the next test gets the usual size back.
    defaults.setDouble(QStringLiteral("reader.fontSize"), 20);
}

void EpubControllerTest::resigningActiveSaves()
{
    m_env->appState().library().updateProgress(m_bookID, 0.2);
    const auto controller = open();
    controller->setScene(&m_env->scene());
    Locator locator = controller->locatorAt(1, 0);
    // A move of 0.001 a tenth of a second later is too small and too soon to be saved while
    // reading, so the later save can come from the scene's signal alone.
    locator.totalProgression = 0.201;
    m_now += 0.1;
    controller->handleLocationChange(locator);
    QCOMPARE(book().progress, 0.2);
    emit m_env->scene().resigningActive();
    QCOMPARE(book().progress, 0.201);
}

void EpubControllerTest::bookmarksAndNotes()
{
    const auto controller = open();
    const QString url = controller->resourceUrl(1).toString();
    emit controller->bridge()->pageReady(url);
    emit controller->bridge()->locationReported(url, 0.5, true);
    controller->addBookmark();
    QCOMPARE(book().bookmarks.size(), 1);
    const Bookmark bookmark = book().bookmarks.first();
    QCOMPARE(bookmark.title, QStringLiteral("第二章"));
    // Half of the second chapter is also 0.5 of the whole book, as 0.2 + 0.5 × 3/5 shows, so the
    // bookmark's progress happens to equal the reported number.
    QCOMPARE(bookmark.progress, 0.5);
    QCOMPARE(Locator::fromJson(*bookmark.epubLocator)->href, QStringLiteral("OEBPS/text/c2.xhtml"));

    // Nothing selected: a plain note at the current place.
    controller->captureNoteFromSelection();
    QVERIFY(controller->showNotes());
    ReadingNote plain = controller->makeNoteDraft();
    QVERIFY(!plain.quote);
    QVERIFY(!plain.epubSelectionLocator);
    // Both were made at the same place, so the note's locator and the bookmark's are the same
    // text.
    QCOMPARE(plain.epubLocator, bookmark.epubLocator);
    controller->setShowNotes(false);

    // "笔记" on a selection: the draft carries it as both its place and its highlight.
    emit controller->bridge()->selectionReported(url,
        { { QStringLiteral("text"), QStringLiteral(" 正文 ") },
            { QStringLiteral("progression"), 0.25 } });
    controller->quickNote();
    QVERIFY(controller->showNotes());
    ReadingNote draft = controller->makeNoteDraft();
    QCOMPARE(draft.quote, QStringLiteral("正文"));
    QVERIFY(draft.epubSelectionLocator);
    QCOMPARE(draft.epubLocator, draft.epubSelectionLocator);
    draft.note = QStringLiteral("想法");
    controller->saveNewNote(draft);
    // Saving uses up the pending quote. Were it left, the next draft would carry the old selection
    // again.
    QVERIFY(!controller->pendingNoteQuote());
    QCOMPARE(book().notes.size(), 1);
    // The sheet's own round trip: the draft as a map and back.
    controller->saveNote(controller->noteDraft());
    QCOMPARE(book().notes.size(), 2);
    // The second draft was made after the pending selection was used up, so it is a plain note at
    // the current place.
    QVERIFY(!book().notes.last().epubSelectionLocator);

    // Jumps from another resource: the bookmark's page loads and is sent to its place.
    controller->seek(0);
    // Connecting the first chapter completes the move away, so the jump that follows has to load
    // another resource. The spies come after it and do not count it.
    emit controller->bridge()->pageReady(controller->resourceUrl(0).toString());
    QCOMPARE(controller->resourceIndex(), 0);
    QSignalSpy loads(controller.get(), &EpubReaderController::loadRequested);
    QSignalSpy goTo(controller->bridge(), &EpubPageBridge::goTo);
    controller->jumpToBookmark(uuidText(bookmark.id()));
    QCOMPARE(controller->resourceIndex(), 1);
    QCOMPARE(loads.size(), 1);
    emit controller->bridge()->pageReady(loads.last().first().toUrl().toString());
    QCOMPARE(goTo.last().first().toMap().value(QStringLiteral("progression")).toDouble(), 0.5);
    // A bookmark without a locator closes the sheet and moves nothing.
    m_env->appState().addBookmark(Bookmark(QUuid::createUuid(), Date::now(), QStringLiteral("旧"),
                                      0.1, std::nullopt, QStringLiteral("not json")),
        m_bookID);
    controller->setShowBookmarks(true);
    controller->jumpToBookmark(uuidText(book().bookmarks.last().id()));
    QVERIFY(!controller->showBookmarks());
    QCOMPARE(controller->resourceIndex(), 1);
    QCOMPARE(loads.size(), 1);
    // A note goes to its selection's quote, from wherever the reader is.
    controller->seek(1);
    emit controller->bridge()->pageReady(controller->resourceUrl(2).toString());
    QCOMPARE(controller->resourceIndex(), 2);
    controller->jumpToNote(uuidText(book().notes.first().id()));
    QCOMPARE(controller->resourceIndex(), 1);
    emit controller->bridge()->pageReady(loads.last().first().toUrl().toString());
    // The target carries the text as the page reported it, spaces included, although the note's
    // quote was trimmed to 正文.
    QCOMPARE(goTo.last()
                 .first()
                 .toMap()
                 .value(QStringLiteral("quote"))
                 .toMap()
                 .value(QStringLiteral("highlight")),
        QStringLiteral(" 正文 "));
}

void EpubControllerTest::stylePreferences_data()
{
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<double>("scale");
    // The scale is the font size divided by 20, so 14 gives 0.7 and 32 gives 1.6. It never goes
    // below 0.1: a size of 1 would give 0.05, and one that is not a number also ends there.
    QTest::newRow("20 points are the root size") << 20.0 << 1.0;
    QTest::newRow("14") << 14.0 << 0.7;
    QTest::newRow("32") << 32.0 << 1.6;
    QTest::newRow("1 is held at a tenth") << 1.0 << 0.1;
    QTest::newRow("not a number") << notANumber << 0.1;
}

void EpubControllerTest::stylePreferences()
{
    QFETCH(double, fontSize);
    QFETCH(double, scale);
    const EpubPreferences preferences
        = EpubStyle{ fontSize, 1.7, ReaderTheme::night }.preferences();
    QCOMPARE(preferences.fontScale, scale);
    QCOMPARE(preferences.backgroundColor, ReaderTheme(ReaderTheme::night).backgroundColor());
    QVERIFY(preferences.scroll);
    const EpubStyle style{ fontSize, 1.7, ReaderTheme::paper };
    // A NaN is not equal to itself, so a style holding one differs even from itself, and a check
    // for changes will report one each time.
    QCOMPARE(style == style, !std::isnan(fontSize));
}

void EpubControllerTest::styleChangesReachThePage()
{
    UserDefaults &defaults = m_env->defaults();
    defaults.setDouble(QStringLiteral("reader.lineHeight"), 1.7);
    // No theme has this id, so the controller falls back to paper.
    defaults.setString(QStringLiteral("reader.theme.epub"), QStringLiteral("blue"));
    const auto controller = open();
    QCOMPARE(controller->themeId(), QStringLiteral("paper"));
    emit controller->bridge()->pageReady(controller->resourceUrl(0).toString());
    // Created after pageReady, so whatever the page receives on connecting is left out of the
    // count.
    QSignalSpy submitted(controller->bridge(), &EpubPageBridge::preferences);
    defaults.setDouble(QStringLiteral("reader.lineHeight"), 2.0);
    QCOMPARE(submitted.size(), 1);
    // The value reaches the page as text for a style property, written without trailing zeros: 2,
    // not 2.0.
    QCOMPARE(submitted.first().first().toMap().value(QStringLiteral("--quillmere-line-height")),
        QVariant(QStringLiteral("2")));
    // Writing the same values again submits nothing.
    defaults.setDouble(QStringLiteral("reader.lineHeight"), 2.0);
    // The stored text does change here, from blue to paper, but blue was already shown as paper,
    // so the resulting style is the same.
    defaults.setString(QStringLiteral("reader.theme.epub"), QStringLiteral("paper"));
    QCOMPARE(submitted.size(), 1);
    defaults.setString(QStringLiteral("reader.theme.epub"), QStringLiteral("night"));
    QCOMPARE(submitted.size(), 2);
    QVERIFY(controller->headMarkup().contains("--quillmere-background:#101010"));
    // The markup put into each page's head forbids scripts in the book's own content.
    QVERIFY(controller->headMarkup().contains("script-src 'none'"));
    // Puts the theme back, because later tests read the same store.
    defaults.setString(QStringLiteral("reader.theme.epub"), QStringLiteral("paper"));
}

void EpubControllerTest::navigation_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("clicked");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("opened");
    // The placeholder is filled with the library's id for the book, known only once it is
    // imported.
    QTest::newRow("this book") << QStringLiteral("epub://%1/OEBPS/text/c2.xhtml#s2") << false
                               << true << false;
    // This host is the identifier from the package document. Addresses use the library's id
    // instead, so even the book's own identifier names another book here.
    QTest::newRow("another book") << QStringLiteral(
        "epub://0f6e5d3c-1111-4222-8333-944455556666/a.xhtml")
                                  << true << false << false;
    // Web and mail links are refused inside the reader but handed on to be opened elsewhere, and
    // only after a click: a book cannot open a browser by loading something by itself.
    QTest::newRow("a clicked web link")
        << QStringLiteral("https://example.org/") << true << false << true;
    QTest::newRow("mail") << QStringLiteral("mailto:someone@example.org") << true << false << true;
    QTest::newRow("a web load nobody clicked")
        << QStringLiteral("http://example.org/") << false << false << false;
    QTest::newRow("a local file") << QStringLiteral("file:///etc/passwd") << true << false << false;
}

void EpubControllerTest::navigation()
{
    QFETCH(QString, url);
    QFETCH(bool, clicked);
    QFETCH(bool, allowed);
    QFETCH(bool, opened);
    const auto controller = open();
    QSignalSpy external(controller.get(), &EpubReaderController::externalLinkRequested);
    // The argument is filled in just for the row with a placeholder, since arg() warns when there
    // is none. The id is lowered to match the host in the book's addresses.
    const QUrl target(url.contains(u"%1") ? url.arg(controller->bookIdText().toLower()) : url);
    QCOMPARE(controller->allowsNavigation(target, clicked), allowed);
    QCOMPARE(external.size(), opened ? 1 : 0);
}

void EpubControllerTest::searchAfterAPause()
{
    const auto controller = open();
    controller->setShowSearch(true);
    SearchSession *search = controller->searchSession();
    // Typed on before the pause ran out (a wait here could overrun it on a busy machine).
    search->setQuery(QStringLiteral("第"));
    // Lets queued events run without waiting, so a search started at once by the first query would
    // show in the count of searches below.
    QCoreApplication::processEvents();
    search->setQuery(QStringLiteral("第二"));
    // The session reports that it is searching from the moment a query is set, through the pause
    // as well. Waiting for this to turn false is therefore enough to know the results are in.
    QVERIFY(search->isSearching());
    QCOMPARE(search->notice(), QStringLiteral("正在搜索…"));
    QTRY_VERIFY(!search->isSearching());
    // Only the query the typing paused on reached the book.
    QCOMPARE(search->searchesStarted(), 1);
    QCOMPARE(search->count(), 1);
    QCOMPARE(search->headerText(), QStringLiteral("1 个结果（最多显示 200 个）"));
    QCOMPARE(controller->searchBackend()->hits().first().title, QStringLiteral("第二章"));
    QCOMPARE(search->notice(), QString());
    // Choosing a match closes the sheet and moves to its resource.
    controller->selectSearchResult(0);
    QVERIFY(!controller->showSearch());
    QCOMPARE(controller->resourceIndex(), 1);
    // A new presentation starts empty.
    controller->setShowSearch(true);
    // The sheet was closed by choosing a match; opening it again clears the query and the hits
    // left from before.
    QCOMPARE(search->query(), QString());
    QCOMPARE(search->count(), 0);
}

void EpubControllerTest::searchNotices()
{
    const auto controller = open();
    SearchSession *search = controller->searchSession();
    // A query of nothing but spaces counts as no query: no search starts and the prompt stays.
    search->setQuery(QStringLiteral("   "));
    QVERIFY(!search->isSearching());
    QCOMPARE(search->notice(), QStringLiteral("输入关键词搜索 EPUB 全文。"));
    search->setQuery(QStringLiteral(" 牡丹 "));
    QTRY_VERIFY(!search->isSearching());
    // The notice quotes the query without the spaces typed around it.
    QCOMPARE(search->notice(), QStringLiteral("没有找到「牡丹」相关的文字。"));
    // A search overtaken by a newer query changes nothing.
    search->setQuery(QStringLiteral("正文"));
    search->setQuery(QStringLiteral("第三"));
    QTRY_VERIFY(!search->isSearching());
    // The hit must belong to the second query. Had the first one's results been let in, the count
    // or the chapter would differ.
    QCOMPARE(search->count(), 1);
    QCOMPARE(
        controller->searchBackend()->hits().first().href, QStringLiteral("OEBPS/text/c3.xhtml"));
}

void EpubControllerTest::searchStopsAt200()
{
    // 150 matches in each of two chapters: the first 200 are kept.
    QByteArray words;
    for (int i = 0; i < 150; ++i)
        words += "莲";
    EpubFixture epub;
    epub.addContainer();
    epub.add("OEBPS/content.opf",
        packageDocument("3.0", "<dc:identifier id=\"uid\">x</dc:identifier><dc:title>莲</dc:title>",
            "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"b\" href=\"b.xhtml\" media-type=\"application/xhtml+xml\"/>",
            "<spine><itemref idref=\"a\"/><itemref idref=\"b\"/></spine>"));
    for (const QByteArray name : { "OEBPS/a.xhtml", "OEBPS/b.xhtml" })
        epub.add(name,
            "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>" + words
                + "</p></body></html>");
    const QString path = m_env->root() + QStringLiteral("/many.epub");
    QVERIFY(epub.write(path));
    FileSearch file;
    SearchSession &search = file.session;
    file.backend->setSource(path, {});
    search.setQuery(QStringLiteral("莲"));
    QTRY_VERIFY(!search.isSearching());
    QCOMPARE(search.count(), 200);
    QCOMPARE(search.headerText(), QStringLiteral("200 个结果（最多显示 200 个）"));
    // The first chapter gives 150 hits and the second the remaining 50, so the limit falls inside
    // the second chapter and holds for the whole book, not for each chapter.
    QCOMPARE(file.backend->hits().last().href, QStringLiteral("OEBPS/b.xhtml"));
}

void EpubControllerTest::searchFailure()
{
    FileSearch file;
    SearchSession &search = file.session;
    // No such file is written, so the search itself fails, and the session has to finish with an
    // error instead of searching for ever.
    file.backend->setSource(m_env->root() + QStringLiteral("/missing.epub"), {});
    search.setQuery(QStringLiteral("莲"));
    QTRY_VERIFY(!search.isSearching());
    QVERIFY(search.errorMessage());
    QVERIFY(search.notice().startsWith(QStringLiteral("搜索失败：")));
}

void EpubControllerTest::searchSnippets_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("snippet");
    // 14 of one character, then 36 of another. When the text before the match is cut, the 36
    // nearest to the match must be the ones kept.
    const QString fifty = QString(14, u'甲') + QString(36, u'乙');
    // Text from the book is escaped, since the snippet is shown as markup: <i> turns into
    // &lt;i&gt;, and the <b> around the match is the one real tag.
    QTest::newRow("long context is cut to 36 characters")
        << fifty << QStringLiteral("丙丁<i>") << QString()
        << QString(36, u'乙') + QStringLiteral("<b>莲</b>丙丁&lt;i&gt;");
    QTest::newRow("no context shows the match alone")
        << QString() << QString() << QString() << QStringLiteral("<b>莲</b>");
}

void EpubControllerTest::searchSnippets()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, title);
    QFETCH(QString, snippet);
    Locator locator;
    locator.textBefore = before;
    locator.textHighlight = QStringLiteral("莲");
    locator.textAfter = after;
    QCOMPARE(EpubSearchBackend::snippet(locator), snippet);

    // With no highlighted text the snippet falls back to the title, and with no title either to a
    // fixed word, so a row in the results is never empty.
    Locator bare;
    bare.title = QStringLiteral("第一章");
    QCOMPARE(EpubSearchBackend::snippet(bare), QStringLiteral("第一章"));
    QCOMPARE(EpubSearchBackend::snippet(Locator{}), QStringLiteral("匹配"));
}

void EpubControllerTest::sectionsTitlePlacesInAFile()
{
    // This book keeps three titled sections in its first file, so a file alone does not tell which
    // title a place has.
    useBook(sectionedEpub(3));
    const auto controller = open();
    const QString url = controller->resourceUrl(0).toString();
    QSignalSpy sections(controller->bridge(), &EpubPageBridge::sections);
    emit controller->bridge()->pageReady(url);
    QCOMPARE(sections.size(), 1);
    // The page is told just the fragments it must look for. The first section has none in the
    // list: a place before s2 is reported with an empty section and gets the first title.
    QCOMPARE(sections.first().first().toStringList(),
        QStringList({ QStringLiteral("s2"), QStringLiteral("s3") }));

    // The page says which section the place is in; the bookmark takes its title.
    emit controller->bridge()->locationReported(url, 0.9, true, QStringLiteral("s3"));
    controller->addBookmark();
    QCOMPARE(book().bookmarks.last().title, QStringLiteral("第3章"));
    emit controller->bridge()->locationReported(url, 0.5, true, QStringLiteral("s2"));
    QCOMPARE(controller->currentLocator()->title, QStringLiteral("第2章"));
    emit controller->bridge()->locationReported(url, 0, true, QString());
    QCOMPARE(controller->currentLocator()->title, QStringLiteral("第1章"));
    // A selection in a section carries its title into the note.
    emit controller->bridge()->selectionReported(url,
        { { QStringLiteral("text"), QStringLiteral("午未") },
            { QStringLiteral("section"), QStringLiteral("s3") } });
    QCOMPARE(controller->selection()->title, QStringLiteral("第3章"));

    // Search hits are titled by the section their text lies in.
    SearchSession *search = controller->searchSession();
    controller->setShowSearch(true);
    // Each character occurs in one section alone. The order 3, 1, 2 differs from the reading
    // order, so a title left over from the previous search would show.
    const QList<std::pair<QString, QString>> hits
        = { { QStringLiteral("申"), QStringLiteral("第3章") },
              { QStringLiteral("丙"), QStringLiteral("第1章") },
              { QStringLiteral("卯"), QStringLiteral("第2章") } };
    for (const auto &[query, title] : hits) {
        search->setQuery(query);
        QTRY_VERIFY(!search->isSearching());
        QCOMPARE(search->count(), 1);
        QCOMPARE(controller->searchBackend()->hits().first().title, title);
    }
    // Identical paragraphs: each hit knows which occurrence it is.
    search->setQuery(QStringLiteral("莲花"));
    QTRY_VERIFY(!search->isSearching());
    QCOMPARE(search->count(), 3);
    for (int i = 0; i < 3; ++i) {
        const Locator &hit = controller->searchBackend()->hits().at(i);
        QCOMPARE(hit.title, QStringLiteral("莲"));
        // The fallback of -1 keeps a missing occurrence from passing as 0. The hits are numbered
        // 0, 1, 2 in the order they appear in the file.
        QCOMPARE(hit.otherLocations.value(QStringLiteral("occurrence")).toInt(-1), i);
    }
    QSignalSpy goTo(controller->bridge(), &EpubPageBridge::goTo);
    controller->selectSearchResult(2);
    emit controller->bridge()->pageReady(controller->resourceUrl(1).toString());
    // The quote alone would fit all three paragraphs; the occurrence tells the page to go to the
    // third.
    QCOMPARE(goTo.last().first().toMap().value(QStringLiteral("occurrence")).toInt(), 2);
}

void EpubControllerTest::highlightsInAFileWhoseNameNeedsEscaping()
{
    useBook(sectionedEpub(3));
    const auto controller = open();
    // As the page reports it.
    const QString url = controller->resourceUrl(0).toString(QUrl::FullyEncoded);
    // Makes sure the address really holds an escaped space. Without one, the test would pass
    // without trying the case it is for.
    QVERIFY2(url.contains(QStringLiteral("%20")), qPrintable(url));
    emit controller->bridge()->pageReady(url);
    QSignalSpy decorations(controller->bridge(), &EpubPageBridge::decorations);
    // The selection spans two paragraphs, so its text has line breaks in the middle; it must still
    // give one decoration.
    emit controller->bridge()->selectionReported(url,
        { { QStringLiteral("text"), QStringLiteral("丁戊己\n\n庚辛") },
            { QStringLiteral("before"), QStringLiteral("第1章甲乙丙") } });
    controller->quickHighlight();
    QCOMPARE(decorations.size(), 1);
    QCOMPARE(decorations.last().first().toList().size(), 1);

    // Locators written by hand or by older versions name the file decoded: the same resource.
    const QString decoded = QStringLiteral(
        R"({"href":"OEBPS/text/第 一 章 (上).xhtml","type":"application/xhtml+xml",)"
        R"("text":{"highlight":"寅卯"}})");
    m_env->appState().addNote(ReadingNote({ .quote = QStringLiteral("寅卯"),
                                  .progress = 0.1,
                                  .epubLocator = decoded,
                                  .epubSelectionLocator = decoded,
                                  .color = HighlightColor::blue }),
        m_bookID);
    // The decoded name is matched to the same file as the escaped one, so the new note is drawn at
    // once beside the first.
    QCOMPARE(decorations.last().first().toList().size(), 2);
    // Decorations are kept by resource: the second chapter has none of these notes.
    QCOMPARE(controller->decorationsFor(1).size(), 0);

    // Opened again, both are drawn on the first page.
    const auto reopened = open();
    QSignalSpy drawn(reopened->bridge(), &EpubPageBridge::decorations);
    emit reopened->bridge()->pageReady(reopened->resourceUrl(0).toString());
    // The last signal is examined, because the page may be sent more than one list while
    // connecting; the final one has to hold both notes.
    QCOMPARE(drawn.last().first().toList().size(), 2);
}

void EpubControllerTest::searchEndsOnAnUnreadableChapter()
{
    EpubFixture epub = sectionedEpub(3);
    // The second chapter's data do not inflate.
    for (EpubFixture::Entry &entry : epub.entries) {
        if (entry.name == "OEBPS/text/莲.xhtml") {
            entry.data = QByteArray("\xff\xfe not deflate data 莲花");
            // The bytes are marked as already deflated, so they go into the archive untouched and
            // the failure comes when the chapter is read, not when the file is opened.
            entry.deflatedAsIs = true;
        }
    }
    const QString path = m_env->root() + QStringLiteral("/damaged.epub");
    QVERIFY(epub.write(path));
    FileSearch file;
    SearchSession &search = file.session;
    file.backend->setSource(path, {});
    // The first chapter's match is found, then the second chapter ends the search.
    search.setQuery(QStringLiteral("甲乙"));
    QTRY_VERIFY(!search.isSearching());
    // The hit from the first chapter is kept, although the search as a whole ended in an error.
    QCOMPARE(search.count(), 1);
    QVERIFY(search.errorMessage());
    // The failure takes the place of the usual notice even when there are hits, so the reader
    // learns that the list is incomplete.
    QCOMPARE(search.notice(),
        QStringLiteral("搜索失败：无法打开 EPUB。它可能已损坏、受 DRM 保护，或者格式不受支持。"));
}

void EpubControllerTest::bookWithoutTextCannotBeSearched()
{
    EpubFixture epub;
    epub.addContainer();
    // The reading order holds a single image. The book opens, but no chapter in it has text to
    // search.
    epub.add("OEBPS/content.opf",
        packageDocument("3.0", "<dc:identifier id=\"uid\">x</dc:identifier><dc:title>画</dc:title>",
            "<item id=\"p1\" href=\"p1.png\" media-type=\"image/png\"/>",
            "<spine><itemref idref=\"p1\"/></spine>"));
    epub.add("OEBPS/p1.png", "png");
    useBook(epub);
    const auto controller = open();
    SearchSession *search = controller->searchSession();
    QVERIFY(!search->isSearching());
    // The notice is there before anything is typed, in place of the prompt for a keyword.
    QCOMPARE(search->notice(), QStringLiteral("这个 EPUB 不支持全文搜索。"));
    controller->setShowSearch(true);
    // The query equals the book's title, which makes no difference: no search is begun for a book
    // without text.
    search->setQuery(QStringLiteral("画"));
    QVERIFY(!search->isSearching());
    QCOMPARE(search->notice(), QStringLiteral("这个 EPUB 不支持全文搜索。"));
    QTest::qWait(400); // past the 300 ms pause
    // Checked after the wait, because a search put off by the typing pause would not have shown up
    // any sooner.
    QCOMPARE(search->searchesStarted(), 0);
}

void EpubControllerTest::selectionMenu_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("nothing selected: only 全选")
        << QString() << QStringList{ QStringLiteral("全选") };
    // White space can be copied, but highlighting and notes are left out, in line with
    // quickHighlight storing nothing for such a selection.
    QTest::newRow("white space") << QStringLiteral(" \n ")
                                 << QStringList{ QStringLiteral("拷贝"), QStringLiteral("全选") };
    QTest::newRow("text") << QStringLiteral("山不在高")
                          << QStringList{ QStringLiteral("划线"), QStringLiteral("笔记"),
                                 QStringLiteral("拷贝"), QStringLiteral("全选") };
}

void EpubControllerTest::selectionMenu()
{
    QFETCH(QString, selected);
    QFETCH(QStringList, titles);
    const auto controller = open();
    QStringList shown;
    for (const QVariant &item : controller->selectionMenu(selected)) {
        shown << item.toMap().value(QStringLiteral("title")).toString();
        // Every item shown must have an icon; the titles are compared afterwards as a whole list,
        // so their order counts too.
        QVERIFY(!item.toMap().value(QStringLiteral("icon")).toString().isEmpty());
    }
    QCOMPARE(shown, titles);
}

QTEST_MAIN(EpubControllerTest)

#include "tst_epubcontroller.moc"

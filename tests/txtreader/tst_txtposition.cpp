/*
 * Checks how a reading position moves between the text view, the scrubber, the recorder and the
 * stored book, and when it is saved. Two tests ask the recorder's rules directly; most others take
 * a book from `bookAt`, open it with `reading` and then compare emitted signals and the stored
 * record. Readers from `reading` run on a clock the tests set by hand, so time passes only when
 * `m_now` is assigned. The app environment is shared between tests, which is why they work on
 * books of their own. The failing-save test instead builds a separate library whose writes can be
 * switched off.
 */
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "FileSystemError.h"
#include "LocalFileSystem.h"
#include "ProgressRecorder.h"
#include "SceneMonitor.h"
#include "TxtReaderController.h"
#include "TxtReaderFixture.h"
#include "UserDefaults.h"
#include "UuidText.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quillmere;

namespace {

// Comparisons such as < and > are false for NaN, so a clamp built from them alone may let it
// through. That is why it has rows of its own.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The machine's files, with writes that fail while `failWrites` is set.
class FailingWrites : public LocalFileSystem
{
public:
    // Can be flipped at any time, so a test can set up a working library first and break it
    // afterwards.
    bool failWrites = false;
    // Counts attempts, not successes: it goes up before the failure check. Copies are not counted.
    int writes = 0;

    void writeFileAtomically(const QString &path, const QByteArray &bytes) override
    {
        ++writes;
        if (failWrites)
            throw FileSystemError(FileSystemError::Operation::write, path, QStringLiteral("满了"));
        LocalFileSystem::writeFileAtomically(path, bytes);
    }
    QString writeAside(const QString &target, const QList<QByteArrayView> &parts) override
    {
        ++writes;
        if (failWrites)
            throw FileSystemError(
                FileSystemError::Operation::write, target, QStringLiteral("满了"));
        return LocalFileSystem::writeAside(target, parts);
    }
    // Fails like the writes but leaves `writes` alone, so the counter speaks only of written data.
    void copyFile(const QString &source, const QString &destination) override
    {
        if (failWrites)
            throw FileSystemError(
                FileSystemError::Operation::copy, destination, QStringLiteral("满了"));
        LocalFileSystem::copyFile(source, destination);
    }
};

} // namespace

// Qt Test runs the private slots, calling a test once per row of the `_data` slot with the same
// name. `initTestCase` runs once before them, so `m_books` and the shared app state live on from
// one test to the next.
class TxtPositionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readingRule_data();
    void readingRule();
    void leavingRule_data();
    void leavingRule();
    void openingTakesTheSavedPosition_data();
    void openingTakesTheSavedPosition();
    void scrollingSavesAtMostEvery1point2Seconds();
    void leavingSaves_data();
    void leavingSaves();
    void failedSaveStillCounts();
    void scrubberDragThenReleaseSavesOnce();
    void scrubberReleaseWithoutMoveStillSaves();
    void jumpsClamp_data();
    void jumpsClamp();
    void sheetJumpsCloseTheSheetFirst();
    void searchRangeIsCutToTheText_data();
    void searchRangeIsCutToTheText();
    void chapterTargetIsClamped_data();
    void chapterTargetIsClamped();
    void nothingMovesWithoutTheTextView();
    void fontSizeRequests_data();
    void fontSizeRequests();

private:
    AppTestEnvironment &env() { return AppTestEnvironment::instance(); }
    Book bookAt(double progress);
    std::unique_ptr<TxtReaderController> reading(const Book &book);

    std::unique_ptr<TxtReaderFixture> m_books;
    // The readers' clock in seconds. The recorder reads it through a lambda holding `this`, so a
    // new value takes effect at the next report.
    double m_now = 0;
};

void TxtPositionTest::initTestCase()
{
    m_books = std::make_unique<TxtReaderFixture>(env().appState());
}

// Stores the progress in the library as well as in the returned copy, so the reader's start and
// the stored record agree before a test moves anything.
Book TxtPositionTest::bookAt(double progress)
{
    Book book = m_books->addBook(chinesePassage().toUtf8());
    book.progress = progress;
    m_books->replace(book);
    return book;
}

// Opens exactly the record passed in, which may differ from the one in the library. The clock is
// replaced before `appear` so that the recorder does not run on real time. The wait's result is
// not checked here, and a load that ends in failure also gives a reader, which
// `nothingMovesWithoutTheTextView` needs.
std::unique_ptr<TxtReaderController> TxtPositionTest::reading(const Book &book)
{
    m_now = 0;
    auto reader = std::make_unique<TxtReaderController>(env().appState(), book);
    reader->recorder().setClock([this] { return m_now; });
    reader->appear();
    waitForLoad(*reader);
    return reader;
}

void TxtPositionTest::readingRule_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("secondsSinceSave"); // negative: never saved
    QTest::addColumn<bool>("saves");

    // Saving while reading needs a distance above 0.002 and, after an earlier save, more than 1.2
    // s. Both limits are strict. Starting from 0 keeps the difference exactly equal to the
    // literal, so rounding can't blur the border rows.
    QTest::newRow("never saved, 0.0021") << 0.0 << 0.0021 << -1.0 << true;
    QTest::newRow("never saved, exactly 0.002") << 0.0 << 0.002 << -1.0 << false;
    // The distance counts in either direction.
    QTest::newRow("backwards 0.0021") << 0.0021 << 0.0 << -1.0 << true;
    QTest::newRow("far, exactly 1.2 s later") << 0.0 << 0.5 << 1.2 << false;
    QTest::newRow("far, 1.25 s later") << 0.0 << 0.5 << 1.25 << true;
    QTest::newRow("far, 0.3 s later") << 0.0 << 0.5 << 0.3 << false;
    QTest::newRow("near, an hour later") << 0.0 << 0.002 << 3600.0 << false;
}

void TxtPositionTest::readingRule()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, secondsSinceSave);
    QFETCH(bool, saves);

    double now = 0;
    ProgressRecorder recorder([&] { return now; });
    recorder.configure(from);
    // The attempt is stamped at time 0 and the clock moved afterwards, so the elapsed time equals
    // the column's value. It also comes before `setCurrent`, so that `from` stays the position the
    // distance is measured against.
    if (secondsSinceSave >= 0) {
        recorder.recordSaveAttempt();
        now = secondsSinceSave;
    }
    recorder.setCurrent(to);
    QCOMPARE(recorder.shouldSaveWhileReading(), saves);
}

void TxtPositionTest::leavingRule_data()
{
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("saves");

    // The limit for leaving is 0.0005, also strict, and lower than the one for reading: 0.0015 is
    // saved here but would not be while scrolling.
    QTest::newRow("0.0015") << 0.0015 << true;
    QTest::newRow("0.0004") << 0.0004 << false;
    QTest::newRow("exactly 0.0005") << 0.0005 << false;
    QTest::newRow("0.0006") << 0.0006 << true;
}

void TxtPositionTest::leavingRule()
{
    QFETCH(double, to);
    QFETCH(bool, saves);

    double now = 0;
    ProgressRecorder recorder([&] { return now; });
    recorder.configure(0);
    // The clock stays at 0, so no time at all has passed since this attempt when the rule is
    // asked.
    recorder.recordSaveAttempt();
    recorder.setCurrent(to);
    // No time condition when leaving.
    QCOMPARE(recorder.shouldSaveOnLeaving(), saves);
}

void TxtPositionTest::openingTakesTheSavedPosition_data()
{
    QTest::addColumn<double>("saved");
    QTest::addColumn<double>("position");
    QTest::addColumn<QString>("label");

    // Values that aren't finite start at 0, while finite ones are clamped to 0...1. Infinity
    // therefore opens at the beginning, but 1.7 at the end.
    QTest::newRow("nan") << notANumber << 0.0 << "0%";
    QTest::newRow("infinite") << infinity << 0.0 << "0%";
    QTest::newRow("beyond the end") << 1.7 << 1.0 << "100%";
    QTest::newRow("negative") << -0.2 << 0.0 << "0%";
    QTest::newRow("0.004") << 0.004 << 0.004 << "0%";
    // 0.125 is exact in binary, so this is a true half: 12.5 becomes 13, where rounding to even
    // would give 12.
    QTest::newRow("0.125 rounds up") << 0.125 << 0.125 << "13%";
    QTest::newRow("end") << 1.0 << 1.0 << "100%";
}

void TxtPositionTest::openingTakesTheSavedPosition()
{
    QFETCH(double, saved);
    QFETCH(double, position);
    QFETCH(QString, label);

    // Only the copy gets the progress under test; the library's record is not replaced. The reader
    // must take its position from the book it is given.
    const Book book = m_books->addBook("x");
    Book stored = book;
    stored.progress = saved;
    auto reader = reading(stored);
    QCOMPARE(reader->currentProgress(), position);
    // The last saved position starts out as the cleaned value, so merely opening a book leaves no
    // distance to save.
    QCOMPARE(reader->recorder().lastSaved(), position);
    QCOMPARE(reader->scrubberProgress(), position);
    QCOMPARE(reader->scrubberLabel(), label);
    // The view gets the stored value itself and restores it by its own rules.
    QCOMPARE(std::isnan(reader->initialProgress()), std::isnan(saved));
    // NaN is not equal to itself, so it is matched by kind above and the other values are compared
    // here.
    if (!std::isnan(saved))
        QCOMPARE(reader->initialProgress(), saved);
    // A later appearance keeps the recorder as it is.
    reader->handleProgress(0.3);
    // Configuring the recorder again here would throw the reader back from 0.3 to its opening
    // position.
    reader->appear();
    QCOMPARE(reader->currentProgress(), 0.3);
}

void TxtPositionTest::scrollingSavesAtMostEvery1point2Seconds()
{
    const Book book = bookAt(0);
    auto reader = reading(book);
    // Looks the record up anew at each call, since `book` is a copy and doesn't follow later
    // saves.
    const auto stored = [&] { return m_books->stored(book.id())->progress; };

    struct Step
    {
        double time;
        double report;
        double stored;
    };
    // The save at 0.0 starts the 1.2 s wait. The 0.2 refused at 1.2 is not marked as saved, so the
    // same report at 1.3 goes through. From then on 0.2 is the reference: 0.2015 is only 0.0015
    // away and stays unsaved even 3.7 s later.
    const Step steps[] = {
        { 0.0, 0.001, 0.0 }, // too near
        { 0.0, 0.0021, 0.0021 }, // first real move: saved at once
        { 0.5, 0.1, 0.0021 }, // too soon
        { 1.2, 0.2, 0.0021 }, // exactly 1.2 s: still too soon
        { 1.3, 0.2, 0.2 }, { 2.0, 0.2015, 0.2 },
        { 5.0, 0.2015, 0.2 }, // long after, but not far enough
    };
    for (const Step &step : steps) {
        m_now = step.time;
        reader->handleProgress(step.report);
        // The scrubber follows the report whether or not it was saved.
        QCOMPARE(reader->scrubberProgress(), step.report);
        QCOMPARE(stored(), step.stored);
    }
}

void TxtPositionTest::leavingSaves_data()
{
    QTest::addColumn<double>("move");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("saves");

    // Both moves stay under the 0.002 needed while reading, so a change in the store can only come
    // from leaving.
    QTest::newRow("close after 0.0015") << 0.0015 << "close" << true;
    QTest::newRow("close after 0.0004") << 0.0004 << "close" << false;
    QTest::newRow("resign after 0.0015") << 0.0015 << "resign" << true;
    QTest::newRow("resign after 0.0004") << 0.0004 << "resign" << false;
    QTest::newRow("torn down without close") << 0.0015 << "destroy" << true;
}

void TxtPositionTest::leavingSaves()
{
    QFETCH(double, move);
    QFETCH(QString, how);
    QFETCH(bool, saves);

    const Book book = bookAt(0.5);
    auto reader = reading(book);
    // The resign row depends on this: the phase change is given to the scene and reaches the
    // reader from there.
    reader->setScene(&env().scene());
    reader->handleProgress(0.5 + move);
    // Shows that the report alone saved nothing, without which the checks below would prove
    // little.
    QCOMPARE(m_books->stored(book.id())->progress, 0.5);

    if (how == "close")
        reader->close();
    else if (how == "resign")
        env().scene().handleScenePhase(false);
    else
        reader.reset();
    // In the teardown row the reader is already gone, so the save has to be finished when its
    // destructor returns.
    QCOMPARE(m_books->stored(book.id())->progress, saves ? 0.5 + move : 0.5);
    if (reader) {
        // Once closed, nothing saves any more.
        reader->close();
        // 0.9 is far past both distance limits, and resigning has no time condition, so a reader
        // that still saved would be caught here.
        reader->handleProgress(0.9);
        reader->resignActive();
        QCOMPARE(m_books->stored(book.id())->progress, saves ? 0.5 + move : 0.5);
    }
}

void TxtPositionTest::failedSaveStillCounts()
{
    QTemporaryDir root;
    // Shared with the library, so the test can switch failures on and read the counter while the
    // library is using it.
    auto files = std::make_shared<FailingWrites>();
    AppState appState(
        std::make_unique<BookLibrary>(root.filePath("Books"), root.filePath("library.json"), files),
        AppState::Options{});
    TxtReaderFixture books(appState);
    const Book book = books.addBook(chinesePassage().toUtf8());

    double now = 0;
    TxtReaderController reader(appState, book);
    reader.recorder().setClock([&] { return now; });
    reader.appear();
    QVERIFY(waitForLoad(reader));
    // Set only once the book is stored and loaded, as the setup needs working files.
    files->failWrites = true;
    // Setup has written too, so only the difference from here on counts.
    const int writesBefore = files->writes;

    reader.handleProgress(0.3);
    QCOMPARE(files->writes, writesBefore + 1);
    QCOMPARE(books.stored(book.id())->progress, 0.0);
    // The failed attempt moves both the recorder's position and its time, while the stored record
    // above stays at 0.0.
    QCOMPARE(reader.recorder().lastSaved(), 0.3);
    QCOMPARE(reader.recorder().lastSavedAt(), std::optional<double>(0.0));
    QVERIFY(!appState.hasAlert());

    // Not retried: the position must move on past a threshold again.
    now = 10;
    // Ten seconds are enough, but 0.301 is only 0.001 from the attempted 0.3. Measured from the
    // stored 0.0 it would have been tried again.
    reader.handleProgress(0.301);
    QCOMPARE(files->writes, writesBefore + 1);
    now = 20;
    // 0.01 from the last attempt and 20 s after it, so a second write is tried. It fails too and
    // makes 0.31 the new reference, which leaves `close` no distance to save.
    reader.handleProgress(0.31);
    QCOMPARE(files->writes, writesBefore + 2);
    reader.close();
    QVERIFY(!appState.hasAlert());
    QCOMPARE(books.stored(book.id())->progress, 0.0);
}

void TxtPositionTest::scrubberDragThenReleaseSavesOnce()
{
    const Book book = bookAt(0.1);
    auto reader = reading(book);
    QCOMPARE(reader->contentState(), TxtReaderController::Reading);
    // The spies are created after loading, so signals sent while opening are not counted.
    QSignalSpy scrolls(reader.get(), &TxtReaderController::scrollToFractionRequested);
    QSignalSpy saves(env().appState().bookModel(), &BookListModel::published);

    // The reader's own updates of the scrubber don't move the text.
    reader->scrubTo(0.2);
    QCOMPARE(scrolls.count(), 0);

    reader->setScrubbing(true);
    QVERIFY(reader->isScrubbing());
    reader->scrubTo(0.4);
    // While dragging, the text's reports move neither the scrubber nor the recorder.
    reader->handleProgress(0.9);
    QCOMPARE(reader->scrubberProgress(), 0.4);
    QCOMPARE(reader->currentProgress(), 0.1);
    reader->scrubTo(0.6);
    QCOMPARE(saves.count(), 0);
    // The release does three things: it takes the scrubber's 0.6 as the current position, scrolls
    // there once more and saves once. The 0.9 reported during the drag leaves no trace.
    reader->setScrubbing(false);

    QCOMPARE(saves.count(), 1);
    QCOMPARE(m_books->stored(book.id())->progress, 0.6);
    QCOMPARE(reader->currentProgress(), 0.6);
    // Two scrolls come from the drag with the flag false, and one from the release with the flag
    // true.
    QCOMPARE(scrolls.count(), 3);
    QCOMPARE(scrolls.at(0), (QVariantList{ 0.4, false }));
    QCOMPARE(scrolls.at(1), (QVariantList{ 0.6, false }));
    QCOMPARE(scrolls.at(2), (QVariantList{ 0.6, true }));
}

void TxtPositionTest::scrubberReleaseWithoutMoveStillSaves()
{
    const Book book = bookAt(0.25);
    auto reader = reading(book);
    QSignalSpy saves(env().appState().bookModel(), &BookListModel::published);
    // The position is still the stored 0.25, so neither distance rule would save. The release
    // saves without asking them.
    reader->setScrubbing(true);
    reader->setScrubbing(false);
    QCOMPARE(saves.count(), 1);
    QCOMPARE(m_books->stored(book.id())->progress, 0.25);
}

void TxtPositionTest::jumpsClamp_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("target");

    QTest::newRow("inside") << 0.42 << 0.42;
    QTest::newRow("beyond the end") << 1.7 << 1.0;
    QTest::newRow("negative") << -0.2 << 0.0;
    QTest::newRow("nan") << notANumber << 0.0;
    // As on opening, infinity goes to the start and not to the end.
    QTest::newRow("infinite") << infinity << 0.0;
}

void TxtPositionTest::jumpsClamp()
{
    QFETCH(double, progress);
    QFETCH(double, target);

    // Starting at 0.1 keeps the targets well over 0.002 away, so a jump that applied the reading
    // rule would show up as a save.
    auto reader = reading(bookAt(0.1));
    QSignalSpy scrolls(reader.get(), &TxtReaderController::scrollToFractionRequested);
    QSignalSpy saves(env().appState().bookModel(), &BookListModel::published);
    reader->jumpToProgress(progress);
    QCOMPARE(scrolls.count(), 1);
    QCOMPARE(scrolls.at(0), (QVariantList{ target, true }));
    QCOMPARE(reader->scrubberProgress(), target);
    QCOMPARE(reader->currentProgress(), target);
    // The scroll reports that follow save, the jump itself doesn't.
    QCOMPARE(saves.count(), 0);
}

void TxtPositionTest::sheetJumpsCloseTheSheetFirst()
{
    const Book book = bookAt(0);
    const Bookmark bookmark(QUuid::createUuid(), Date::now(), "TXT · 70%", 0.7, {}, {});
    env().appState().addBookmark(bookmark, book.id());
    const ReadingNote note({ .quote = QStringLiteral("落英"),
        .progress = 0.35,
        .textRangeLocation = 9000,
        .textRangeLength = 2,
        .color = HighlightColor::red });
    env().appState().addNote(note, book.id());
    auto reader = reading(book);

    QList<QPair<double, bool>> seen; // target, was the sheet still shown
    // Reads the flags at the moment the signal is emitted. A signal spy would keep only the
    // arguments and couldn't show whether the sheet was closed before the scroll or after it.
    connect(reader.get(), &TxtReaderController::scrollToFractionRequested, this,
        [&](double p) { seen << qMakePair(p, reader->showBookmarks() || reader->showNotes()); });
    reader->setShowBookmarks(true);
    reader->jumpToBookmark(uuidText(bookmark.id()));
    reader->setShowNotes(true);
    // The note's range lies beyond the text: only its progress is used.
    reader->jumpToNote(uuidText(note.id()));
    reader->setShowBookmarks(true);
    // An unknown id causes no scroll, so `seen` keeps two entries, but the sheet is closed all the
    // same.
    reader->jumpToBookmark(uuidText(QUuid::createUuid()));
    QCOMPARE(seen, (QList<QPair<double, bool>>{ { 0.7, false }, { 0.35, false } }));
    QVERIFY(!reader->showBookmarks());
}

void TxtPositionTest::searchRangeIsCutToTheText_data()
{
    QTest::addColumn<bool>("fromEnd");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("selects");
    QTest::addColumn<qint64>("selectedLength");

    // With a text of length L, a start from 0 to L is accepted and the length is cut to what is
    // left: L - 2 with length 10 selects 2. A start outside that range is refused, not moved to
    // the nearest end.
    QTest::newRow("inside") << false << qint64(0) << qint64(3) << true << qint64(3);
    QTest::newRow("at the end: empty selection there")
        << true << qint64(0) << qint64(5) << true << qint64(0);
    QTest::newRow("running past the end") << true << qint64(-2) << qint64(10) << true << qint64(2);
    QTest::newRow("beyond the end") << true << qint64(1) << qint64(1) << false << qint64(0);
    QTest::newRow("negative start") << false << qint64(-1) << qint64(2) << false << qint64(0);
}

void TxtPositionTest::searchRangeIsCutToTheText()
{
    QFETCH(bool, fromEnd);
    QFETCH(qint64, offset);
    QFETCH(qint64, length);
    QFETCH(bool, selects);
    QFETCH(qint64, selectedLength);

    auto reader = reading(bookAt(0));
    // The rows are made before a text is loaded, so they can only give an offset from its end; the
    // real start is worked out here.
    const qint64 start = (fromEnd ? reader->text().size() : 0) + offset;
    QSignalSpy selections(reader.get(), &TxtReaderController::selectRangeRequested);
    reader->setShowSearch(true);
    reader->selectSearchRange({ start, length });
    // The search sheet closes even when the range is refused.
    QVERIFY(!reader->showSearch());
    QCOMPARE(selections.count(), selects ? 1 : 0);
    if (selects)
        QCOMPARE(selections.at(0), (QVariantList{ start, selectedLength }));
}

void TxtPositionTest::chapterTargetIsClamped_data()
{
    QTest::addColumn<qint64>("location");
    // A negative value also means that `location` is ignored and a place 100 past the end is asked
    // for.
    QTest::addColumn<qint64>("index"); // negative: L + index

    QTest::newRow("first line") << qint64(0) << qint64(0);
    QTest::newRow("inside") << qint64(12) << qint64(12);
    QTest::newRow("negative") << qint64(-5) << qint64(0);
    // Unlike a search range, a chapter target is moved into the text: L + 100 becomes L - 1, the
    // last character, and -5 becomes 0.
    QTest::newRow("beyond the end: the last character") << qint64(1) << qint64(-1);
}

void TxtPositionTest::chapterTargetIsClamped()
{
    QFETCH(qint64, location);
    QFETCH(qint64, index);

    auto reader = reading(bookAt(0));
    const qint64 textLength = reader->text().size();
    const qint64 asked = index < 0 ? textLength + 100 : location;
    QSignalSpy targets(reader.get(), &TxtReaderController::scrollToCharacterRequested);
    reader->setShowTOC(true);
    reader->selectChapterAt(asked);
    QVERIFY(!reader->showTOC());
    // One scroll is sent for any of the rows, also when the target had to be moved.
    QCOMPARE(targets.count(), 1);
    QCOMPARE(targets.at(0).at(0).toLongLong(), index < 0 ? textLength + index : index);
}

void TxtPositionTest::nothingMovesWithoutTheTextView()
{
    const Book book = bookAt(0.2);
    Book broken = book;
    // Makes the load fail while the book keeps its id, so its stored progress can still be
    // checked.
    broken.fileName = QStringLiteral("../nowhere.txt");
    m_books->replace(broken);
    auto reader = reading(broken);
    QCOMPARE(reader->contentState(), TxtReaderController::Failed);

    QSignalSpy scrolls(reader.get(), &TxtReaderController::scrollToFractionRequested);
    QSignalSpy selections(reader.get(), &TxtReaderController::selectRangeRequested);
    QSignalSpy targets(reader.get(), &TxtReaderController::scrollToCharacterRequested);
    QSignalSpy saves(env().appState().bookModel(), &BookListModel::published);
    // This moves the current position to 0.5 without saving. The drag then overrides it with 0.8,
    // and the release accounts for the single save counted below.
    reader->jumpToProgress(0.5);
    reader->setScrubbing(true);
    reader->scrubTo(0.8);
    reader->setScrubbing(false);
    reader->selectSearchRange({ 0, 1 });
    reader->selectChapterAt(0);
    QCOMPARE(scrolls.count() + selections.count() + targets.count(), 0);
    // The position and the scrubber still change, and the release still saves.
    QCOMPARE(reader->currentProgress(), 0.8);
    QCOMPARE(saves.count(), 1);
    QCOMPARE(m_books->stored(book.id())->progress, 0.8);
}

void TxtPositionTest::fontSizeRequests_data()
{
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("stored");

    // Sizes are held within 14 to 32. Here infinity goes to the upper limit, unlike a position,
    // where it goes to 0; NaN goes to the lower one.
    QTest::newRow("40") << 40.0 << 32.0;
    QTest::newRow("10") << 10.0 << 14.0;
    QTest::newRow("nan") << notANumber << 14.0;
    QTest::newRow("infinite") << infinity << 32.0;
    // Sizes inside the range are not rounded to whole numbers.
    QTest::newRow("inside, kept as asked") << 21.5 << 21.5;
}

void TxtPositionTest::fontSizeRequests()
{
    QFETCH(double, asked);
    QFETCH(double, stored);

    // This reader never appears: changing the size must reach the defaults without a loaded text.
    TxtReaderController reader(env().appState(), m_books->addBook("x"), &env().defaults());
    reader.changeFontSize(asked);
    QCOMPARE(env().defaults().doubleValue(QStringLiteral("reader.fontSize")),
        std::optional<double>(stored));
}

// The class with Q_OBJECT is declared in this .cpp, so moc's output has to be included after it,
// as below.
QTEST_MAIN(TxtPositionTest)
#include "tst_txtposition.moc"

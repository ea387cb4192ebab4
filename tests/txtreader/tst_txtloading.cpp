/*
 * Takes a reader from appearing to Reading or Failed and checks what it then shows: text, encoding
 * name, chapters, progress or an error message. Some tests store real bytes through the shared
 * fixture and leave decoding to the reader; others install a decoder with setDecoder before
 * appear, so that it can throw, report a chosen progress or stall on a semaphore. Decoding runs on
 * a pool thread and its results come back as posts, so the tests wait with waitForLoad, or with
 * settleWorkers where an outcome must not land. One AppState and one library serve the whole run,
 * so each test adds a book of its own.
 */
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "ContentsModel.h"
#include "TextChunker.h"
#include "TextDecodingError.h"
#include "TxtLoadPass.h"
#include "TxtReaderController.h"
#include "TxtReaderFixture.h"
#include "UuidText.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <stdexcept>

using namespace quillmere;

// Lets std::optional<TextEncoding> be a data column, since addColumn and QFETCH go through Qt's
// meta-type system. The macro specialises a Qt template and so has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(std::optional<TextEncoding>)

namespace {

// Drains the worker and the posts it left for the GUI thread.
void settleWorkers()
{
    // The pool has to finish first: a worker still running could post after the queue had been
    // emptied, and a late change would go unseen. A decoder blocked on a semaphore keeps this call
    // from returning, so callers release it beforehand.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    // Handlers run by the posts may have queued further events; this gives them a turn too.
    QCoreApplication::processEvents();
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row.
class TxtLoadingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsFiles_data();
    void loadsFiles();
    void wrongEncodingThenAutomaticOpens();
    void decoderFailures_data();
    void decoderFailures();
    void progressRunsToOneThroughThePhases();
    void loadingViewFollowsTheReports_data();
    void loadingViewFollowsTheReports();
    void supersededLoadIsNotApplied();
    void closedReaderIsNotTouched();
    void sameEncodingDoesNotReload();
    void identityNamesTheOverride();

private:
    AppTestEnvironment &env() { return AppTestEnvironment::instance(); }
    // Null until initTestCase has run. Qt Test calls that slot before the first test, so the tests
    // use the pointer unchecked.
    std::unique_ptr<TxtReaderFixture> m_books;
};

void TxtLoadingTest::initTestCase()
{
    m_books = std::make_unique<TxtReaderFixture>(env().appState());
}

// A non-null expectedText means the load must reach Reading; a null one means it must end in
// Failed with expectedMessage. Null and empty differ here, which is why the failing rows pass
// QString() and not a literal.
void TxtLoadingTest::loadsFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<TextEncoding>>("encoding");
    QTest::addColumn<QString>("storedName"); // "" keeps the imported copy's name
    QTest::addColumn<QString>("expectedText"); // null: no text expected
    QTest::addColumn<QString>("expectedEncoding");
    QTest::addColumn<QString>("expectedMessage");

    // Most messages are fetched from the code under test, so those rows check which failure is
    // reported and not its wording.
    const QString empty = TxtLoadPass::emptyTextMessage();
    const QString unreadable = TextDecodingError::unreadableFile().localizedDescription();
    const std::optional<TextEncoding> automatic;
    const QString passage = chinesePassage();

    QTest::newRow("zero-byte file") << QByteArray() << automatic << "" << QString() << "" << empty;
    // These bytes decode without trouble; the load fails because nothing visible is left. Tabs,
    // mixed line ends and the ideographic space U+3000 all count as blank.
    QTest::newRow("blank lines and spaces")
        << QByteArray("  \n\n \t \r\n\u3000\n   \n") << automatic << "" << QString() << "" << empty;
    QTest::newRow("ideographic spaces only") << QStringLiteral("\u3000\u3000\n\u3000\n").toUtf8()
                                             << automatic << "" << QString() << "" << empty;
    // Blank lines around the text and spaces at the end of the line go, but the indent stays: "  x
    // " among blank lines becomes "  x", with its two leading spaces.
    QTest::newRow("one visible character among blank lines")
        << QByteArray("\n\n   \n  x  \n\n \n") << automatic << "" << QStringLiteral("  x")
        << "UTF-8"
        << "";
    // The reader shows normalised text, so the expected value goes through TextChunker::normalize
    // as well.
    QTest::newRow("utf-8 book") << passage.toUtf8() << automatic << ""
                                << TextChunker::normalize(passage) << "UTF-8"
                                << "";
    // No encoding is given, so detection has to come up with GB18030 from the bytes alone.
    QTest::newRow("gb18030 detected") << encoded(passage, TextEncoding::gb18030) << automatic << ""
                                      << TextChunker::normalize(passage) << "GB18030"
                                      << "";
    QTest::newRow("big5 forced") << encoded(traditionalPassage(), TextEncoding::big5)
                                 << std::optional<TextEncoding>(TextEncoding::big5) << ""
                                 << TextChunker::normalize(traditionalPassage()) << "Big5"
                                 << "";
    // A forced encoding gets no fallback. The same bytes open under automatic detection in the
    // "gb18030 detected" row, yet here they must fail with a message naming the encoding that was
    // chosen.
    QTest::newRow("gb18030 book forced to utf-8")
        << encoded(passage, TextEncoding::gb18030)
        << std::optional<TextEncoding>(TextEncoding::utf8) << "" << QString() << ""
        << QStringLiteral("无法用 UTF-8 解码这个 TXT 文件，请尝试其他编码。");
    QTest::newRow("file missing from the books folder")
        << passage.toUtf8() << automatic << "gone.txt" << QString() << "" << unreadable;
    // Unlike gone.txt, this file exists when the reader opens, because loadsFiles writes it. The
    // load has to fail on the name alone, with the same message as for a missing file.
    QTest::newRow("stored name leaving the books folder")
        << passage.toUtf8() << automatic << "../outside.txt" << QString() << "" << unreadable;
    QTest::newRow("stored name with a folder")
        << passage.toUtf8() << automatic << "sub/inside.txt" << QString() << "" << unreadable;
}

void TxtLoadingTest::loadsFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<TextEncoding>, encoding);
    QFETCH(QString, storedName);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedEncoding);
    QFETCH(QString, expectedMessage);

    Book book = m_books->addBook(bytes, encoding);
    if (!storedName.isEmpty()) {
        // A readable file sits where the bad name points, so reading it would show.
        const QString target = QDir(env().booksFolder()).filePath(storedName);
        // QFile doesn't create folders, so "sub" has to exist before the file can be opened for
        // writing.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("should never be read");
        file.close();
        if (storedName == "gone.txt")
            QFile::remove(target);
        book.fileName = storedName;
        m_books->replace(book);
    }

    auto reader = m_books->open(book);
    // Checked before any event is processed, so a row that fails quickly must still show Loading
    // here: failures arrive through the event loop just as texts do.
    QCOMPARE(reader->contentState(), TxtReaderController::Loading);
    QVERIFY(!reader->searchEnabled());
    QVERIFY(waitForLoad(*reader));

    // A load that has ended stands at 1.0 whatever came of it, so an empty or missing file must
    // also fill the bar.
    QCOMPARE(reader->loadProgress(), 1.0);
    if (expectedText.isNull()) {
        QCOMPARE(reader->contentState(), TxtReaderController::Failed);
        QCOMPARE(reader->errorMessageText(), expectedMessage);
        QVERIFY(!reader->hasText());
        QVERIFY(!reader->hasEncodingName());
        QCOMPARE(reader->chapterModel()->count(), 0);
        QVERIFY(!reader->searchEnabled());
    } else {
        QCOMPARE(reader->contentState(), TxtReaderController::Reading);
        QVERIFY(reader->errorMessageText().isEmpty());
        QCOMPARE(reader->text(), expectedText);
        QCOMPARE(reader->encodingNameText(), expectedEncoding);
        QVERIFY(reader->searchEnabled());
    }
    // Opening stamps the book.
    QVERIFY(m_books->stored(book.id())->lastOpenedAt.has_value());
}

void TxtLoadingTest::wrongEncodingThenAutomaticOpens()
{
    const Book book
        = m_books->addBook(encoded(chinesePassage(), TextEncoding::gb18030), TextEncoding::utf8);
    auto reader = m_books->openLoaded(book);
    QCOMPARE(reader->contentState(), TxtReaderController::Failed);
    QVERIFY(reader->errorMessageText().contains(QStringLiteral("UTF-8")));
    // The chosen encoding is still reported after the failure, although no text was decoded with
    // it.
    QCOMPARE(reader->textEncodingRaw(), QStringLiteral("UTF-8"));

    QSignalSpy states(reader.get(), &TxtReaderController::contentStateChanged);
    // A null name asks for automatic detection. It removes the stored override, which is why the
    // identity ends in "-auto" below and the stored book has no encoding at the end.
    reader->changeTextEncoding(QString());
    // The new choice starts a new load at once, from "正在打开…".
    QCOMPARE(reader->contentState(), TxtReaderController::Loading);
    QCOMPARE(reader->loadPhase(), TxtReaderController::Opening);
    QCOMPARE(reader->loadingText(), QStringLiteral("正在打开…"));
    QVERIFY(reader->loadIdentity().endsWith(QStringLiteral("-auto")));
    QVERIFY(waitForLoad(*reader));
    QCOMPARE(reader->contentState(), TxtReaderController::Reading);
    QCOMPARE(reader->encodingNameText(), QStringLiteral("GB18030"));
    QCOMPARE(reader->text(), TextChunker::normalize(chinesePassage()));
    QCOMPARE(reader->chapterModel()->count(), 2);
    QVERIFY(!m_books->stored(book.id())->textEncoding.has_value());
}

void TxtLoadingTest::decoderFailures_data()
{
    // The number selects a case in decoderFailures: 0 to 4 throw, and 5 reaches the default
    // branch, which returns blank text.
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("expectedMessage");

    QTest::newRow("decoder finds no encoding")
        << 0 << TextDecodingError::unknownEncoding().localizedDescription();
    QTest::newRow("decoder cannot read") << 1 << QStringLiteral("无法读取这个 TXT 文件。");
    QTest::newRow("invalid big5") << 2
                                  << QStringLiteral(
                                         "无法用 Big5 解码这个 TXT 文件，请尝试其他编码。");
    // Exceptions other than TextDecodingError share one general message. The text "disk on fire"
    // from the runtime_error must not reach the reader's user, and bad_alloc ends the same way.
    QTest::newRow("another kind of error") << 3 << QStringLiteral("这个 TXT 文件读不出来。");
    QTest::newRow("out of memory") << 4 << QStringLiteral("这个 TXT 文件读不出来。");
    QTest::newRow("decoded text is blank") << 5 << TxtLoadPass::emptyTextMessage();
}

void TxtLoadingTest::decoderFailures()
{
    QFETCH(int, failure);
    QFETCH(QString, expectedMessage);

    const Book book = m_books->addBook("ok");
    TxtReaderController reader(env().appState(), book);
    // Installed before appear, because appear starts the load. The decoder ignores its path
    // argument, so the bytes "ok" have no bearing on the result.
    reader.setDecoder([failure](const QString &, std::optional<TextEncoding>,
                          const TextDecoder::Progress &) -> DecodedTextFile {
        switch (failure) {
        case 0:
            throw TextDecodingError::unknownEncoding();
        case 1:
            throw TextDecodingError::unreadableFile();
        case 2:
            throw TextDecodingError::invalidData(TextEncoding::big5);
        case 3:
            throw std::runtime_error("disk on fire");
        case 4:
            throw std::bad_alloc();
        default:
            // The blank check applies to what the decoder returns, not to the file. Even though an
            // encoding comes with this text, the failed load must show no encoding name.
            return { QStringLiteral("\r\n  \r\n\t\r\n"), TextEncoding::utf16LE };
        }
    });
    reader.appear();
    QVERIFY(waitForLoad(reader));
    QCOMPARE(reader.contentState(), TxtReaderController::Failed);
    QCOMPARE(reader.errorMessageText(), expectedMessage);
    QVERIFY(!reader.hasEncodingName());
}

void TxtLoadingTest::progressRunsToOneThroughThePhases()
{
    // Several read chunks, so the bar moves more than once.
    QString text;
    // The limit counts UTF-16 units. Common Chinese characters take two bytes each in GB18030, so
    // the file holds more bytes than this number.
    while (text.size() < 1'400'000)
        text += chinesePassage();
    const Book book = m_books->addBook(encoded(text, TextEncoding::gb18030));

    TxtReaderController reader(env().appState(), book);
    QList<double> seen;
    QList<TxtReaderController::LoadPhase> phases;
    // The phase is sampled whenever progress changes and is added only if it differs from the last
    // one, so many reports within one phase leave a single entry.
    connect(&reader, &TxtReaderController::loadProgressChanged, this, [&] {
        seen << reader.loadProgress();
        if (phases.isEmpty() || phases.last() != reader.loadPhase())
            phases << reader.loadPhase();
    });
    QCOMPARE(reader.loadPhase(), TxtReaderController::Opening);
    reader.appear();
    QVERIFY(waitForLoad(reader));

    QVERIFY2(seen.size() >= 3, qPrintable(QString::number(seen.size())));
    QCOMPARE(seen.last(), 1.0);
    // Equal neighbours pass this check; a step backwards does not.
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    QVERIFY(seen.first() > 0 && seen.first() < 1);
    // Opening is absent because it belongs to progress 0, and the first recorded value is already
    // above that. Organizing comes with the report of 1.
    QCOMPARE(phases,
        (QList<TxtReaderController::LoadPhase>{
            TxtReaderController::ReadingFile, TxtReaderController::Organizing }));
    QCOMPARE(reader.contentState(), TxtReaderController::Reading);
    // One passage gives two chapters, of which one is headed 第一章, so doubling the count of that
    // heading gives the total for however many copies the loop appended.
    QCOMPARE(reader.chapterModel()->count(), reader.text().count(QStringLiteral("第一章")) * 2);
}

void TxtLoadingTest::loadingViewFollowsTheReports_data()
{
    QTest::addColumn<double>("report");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("percent");

    QTest::newRow("nothing read yet") << 0.0 << int(TxtReaderController::Opening) << "正在打开…"
                                      << "0%";
    QTest::newRow("0.37") << 0.37 << int(TxtReaderController::ReadingFile) << "正在读取文本…"
                          << "37%";
    // 0.996 is 99.6 percent and rounds to "100%", but the phase stays at ReadingFile: it turns on
    // a report of exactly 1, not on the rounded figure.
    QTest::newRow("0.996 shows the bar at 100%")
        << 0.996 << int(TxtReaderController::ReadingFile) << "正在读取文本…"
        << "100%";
    QTest::newRow("1: decoded, now organising")
        << 1.0 << int(TxtReaderController::Organizing) << "正在整理文本…"
        << "100%";
}

void TxtLoadingTest::loadingViewFollowsTheReports()
{
    QFETCH(double, report);
    QFETCH(int, phase);
    QFETCH(QString, text);
    QFETCH(QString, percent);

    // Holds the pass inside the decoder after its report, so the loading view stays still while it
    // is checked.
    QSemaphore release;
    TxtReaderController reader(env().appState(), m_books->addBook("x"));
    reader.setDecoder([&](const QString &, std::optional<TextEncoding>,
                          const TextDecoder::Progress &progress) -> DecodedTextFile {
        progress(report);
        release.acquire();
        return { QStringLiteral("正文"), TextEncoding::utf8 };
    });
    reader.appear();
    // The reported value is passed on unchanged, so comparing doubles for equality works. For the
    // 0.0 row this is true from the start, since a reader begins at 0.
    QVERIFY(QTest::qWaitFor([&] { return reader.loadProgress() == report; }));
    QCOMPARE(int(reader.loadPhase()), phase);
    QCOMPARE(reader.loadingText(), text);
    QCOMPARE(reader.loadPercentText(), percent);
    QCOMPARE(reader.contentState(), TxtReaderController::Loading);
    // Has to come before the wait, or the decoder would stay blocked and the load could not end.
    release.release();
    QVERIFY(waitForLoad(reader));
}

void TxtLoadingTest::supersededLoadIsNotApplied()
{
    const Book book = m_books->addBook("anything", TextEncoding::big5);
    TxtReaderController reader(env().appState(), book);
    QSemaphore release;
    // Signals that the Big5 pass has entered the decoder, while the other semaphore decides when
    // it may leave.
    QSemaphore started;
    // The Big5 pass stalls until released; every other pass answers at once.
    reader.setDecoder([&](const QString &, std::optional<TextEncoding> forced,
                          const TextDecoder::Progress &progress) -> DecodedTextFile {
        if (forced == TextEncoding::big5) {
            started.release();
            release.acquire();
            // The late pass tries every way of getting through: two progress reports and then a
            // text.
            progress(0.5);
            progress(1);
            return { QStringLiteral("旧的文本"), TextEncoding::big5 };
        }
        progress(1);
        return { QStringLiteral("第1章 新\n新的文本"), TextEncoding::utf8 };
    });

    // First a text, then a reload that stalls: the old text stays until the reload ends.
    reader.changeTextEncoding(QString());
    // The book was added with Big5, so without clearing that override first the very first pass
    // would take the stalling branch.
    reader.appear();
    QVERIFY(waitForLoad(reader));
    QCOMPARE(reader.text(), QStringLiteral("第1章 新\n新的文本"));
    reader.changeTextEncoding(QStringLiteral("Big5"));
    // Makes sure the Big5 pass is really running; otherwise the next choice might have nothing to
    // supersede and the test would prove little.
    QVERIFY(started.tryAcquire(1, 5000));
    QCOMPARE(reader.contentState(), TxtReaderController::Loading);
    QVERIFY(reader.hasText());
    QVERIFY(reader.searchEnabled());

    // The user picks again before the stalled pass ends: its outcome must not land.
    reader.changeTextEncoding(QStringLiteral("UTF-8"));
    // The Big5 pass still occupies its pool thread, so the new one has to run alongside it.
    QVERIFY(waitForLoad(reader));
    QCOMPARE(reader.encodingNameText(), QStringLiteral("UTF-8"));
    // Both spies are set up after the second load has ended, so whatever they count can only come
    // from the stalled pass.
    QSignalSpy progress(&reader, &TxtReaderController::loadProgressChanged);
    QSignalSpy text(&reader, &TxtReaderController::textChanged);
    release.release();
    settleWorkers();
    QCOMPARE(progress.count(), 0);
    QCOMPARE(text.count(), 0);
    QCOMPARE(reader.text(), QStringLiteral("第1章 新\n新的文本"));
    QCOMPARE(reader.encodingNameText(), QStringLiteral("UTF-8"));
    QCOMPARE(reader.chapterModel()->count(), 1);
    QCOMPARE(reader.contentState(), TxtReaderController::Reading);
}

void TxtLoadingTest::closedReaderIsNotTouched()
{
    Book book = m_books->addBook("anything");
    book.progress = 0.42;
    m_books->replace(book);
    QSemaphore release;
    // Atomic because the decoder raises it on a worker thread and the test reads it on its own. It
    // proves that the late pass ran to its end; without that, a silent spy would mean nothing.
    std::atomic<int> finished = 0;
    const auto stalling = [&](const QString &, std::optional<TextEncoding>,
                              const TextDecoder::Progress &progress) -> DecodedTextFile {
        // Each release lets one pass through, so the two halves of the test can share this
        // decoder.
        release.acquire();
        progress(1);
        ++finished;
        return { QStringLiteral("迟到的文本"), TextEncoding::utf8 };
    };

    // Closed but still alive: the late outcome changes nothing.
    TxtReaderController closed(env().appState(), book);
    closed.setDecoder(stalling);
    closed.appear();
    closed.close();
    QSignalSpy changes(&closed, &TxtReaderController::textChanged);
    QSignalSpy loadProgress(&closed, &TxtReaderController::loadProgressChanged);
    // Taken after close, since appearing and closing may themselves write to the record. Only
    // changes made later count against the reader.
    const std::optional<Book> afterClose = m_books->stored(book.id());
    release.release();
    settleWorkers();
    QCOMPARE(finished.load(), 1);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(loadProgress.count(), 0);
    // A closed reader stays in the state it had; it moves to neither Reading nor Failed.
    QCOMPARE(closed.contentState(), TxtReaderController::Loading);
    QVERIFY(!closed.hasText());
    QCOMPARE(m_books->stored(book.id()), afterClose);

    // Destroyed: the pass finishes and its posts find nobody; the stored book stays as the
    // reader left it, its position included.
    auto gone = std::make_unique<TxtReaderController>(env().appState(), book);
    gone->setDecoder(stalling);
    gone->appear();
    // The reader goes while its decoder is still blocked, so the pass has to finish without it.
    gone.reset();
    const std::optional<Book> afterDestruction = m_books->stored(book.id());
    QVERIFY(afterDestruction);
    // No text was ever loaded, so leaving must not overwrite the saved 0.42 with a starting
    // position.
    QCOMPARE(afterDestruction->progress, 0.42);
    release.release();
    settleWorkers();
    QCOMPARE(finished.load(), 2);
    QCOMPARE(m_books->stored(book.id()), afterDestruction);
}

void TxtLoadingTest::sameEncodingDoesNotReload()
{
    const Book book = m_books->addBook(chinesePassage().toUtf8(), TextEncoding::utf8);
    auto reader = m_books->openLoaded(book);
    QSignalSpy states(reader.get(), &TxtReaderController::contentStateChanged);
    reader->changeTextEncoding(QStringLiteral("UTF-8"));
    // Other republishing (a bookmark, a saved position) leaves the text alone too.
    reader->addBookmark();
    reader->jumpToProgress(0.5);
    reader->commitProgress();
    // A name that matches no encoding is ignored; it does not fall back to automatic detection.
    reader->changeTextEncoding(QStringLiteral("no such encoding"));
    // A reload would pass through Loading and emit this signal, so a count of zero covers all the
    // calls above.
    QCOMPARE(states.count(), 0);
    QCOMPARE(reader->contentState(), TxtReaderController::Reading);
}

void TxtLoadingTest::identityNamesTheOverride()
{
    const Book book = m_books->addBook("abc", TextEncoding::gb18030);
    // The reader never appears here: the identity follows the stored book, so a change made
    // through AppState shows at once and without a load.
    TxtReaderController reader(env().appState(), book);
    QCOMPARE(reader.loadIdentity(), uuidText(book.id()) + QStringLiteral("-GB18030"));
    env().appState().updateTextEncoding(book.id(), TextEncoding::utf16BE);
    QCOMPARE(reader.loadIdentity(), uuidText(book.id()) + QStringLiteral("-UTF-16 BE"));
    env().appState().updateTextEncoding(book.id(), std::nullopt);
    QCOMPARE(reader.loadIdentity(), uuidText(book.id()) + QStringLiteral("-auto"));
    // A UUID without braces has 36 characters, 32 hex digits and 4 hyphens, and the identity
    // spells it in capitals.
    QCOMPARE(reader.loadIdentity().left(36), uuidText(book.id()).toUpper());
}

// The moc output is included below because the Q_OBJECT class is declared in a .cpp file and not
// in a header.
QTEST_MAIN(TxtLoadingTest)
#include "tst_txtloading.moc"

/*
 * Runs AppState over a temporary library on disk whose saves can be made to fail, and checks that
 * the shown books, the library's own list, the copied files and the stored index agree again
 * afterwards. A test first gets one good index on disk, then blocks the backup path, makes a
 * change and waits for the alert that reports the failure. Failures come back from the writer
 * thread, so nothing is seen of them until the event loop runs, which the waits do. What is on
 * disk is read through a second BookLibrary, after the AppState under test has been destroyed and
 * its saves are over.
 */
#include "AppState.h"
#include "BookLibrary.h"
#include "UuidText.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quillmere;

namespace {

// A library run as the application runs it, with its saves on the writer thread. A folder
// put where the backup goes makes every save after the first fail, as a real disk would.
struct Library
{
    // Removed together with the struct. Tests declare the AppState after the Library, so it is
    // gone before its folder is.
    QTemporaryDir temp;
    QString books() const { return temp.filePath(QStringLiteral("Library/Books")); }
    QString index() const { return temp.filePath(QStringLiteral("Library/library.json")); }
    QString samples() const { return temp.filePath(QStringLiteral("Samples")); }
    // Source files lie outside Books, so copies() doesn't count them. A failed write still returns
    // the path.
    QString source(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(temp.filePath(QStringLiteral("src")));
        const QString path = temp.filePath(QStringLiteral("src/") + name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }
    // A failed check returns from this helper and not from the test that called it.
    void breakSaves() const { QVERIFY(QDir().mkpath(index() + QStringLiteral(".bak"))); }
    void mendSaves() const { QVERIFY(QDir(index() + QStringLiteral(".bak")).removeRecursively()); }

    // Each call builds a new BookLibrary on the same two paths, so opening again after a reset
    // acts as a restart of the application.
    std::unique_ptr<AppState> open(MetadataScanScheduler::Extractor extractor = {}) const
    {
        AppState::Options options;
        options.backgroundWork = true;
        options.samplesDirectory = samples();
        // With no extractor given, the scan gets one that finds nothing, so a test about edits or
        // imports has no title or cover changed behind it.
        options.metadataExtractor = extractor ? extractor : [](const QString &, BookFormat) {
            return ExtractedBookMetadata{};
        };
        return std::make_unique<AppState>(std::make_unique<BookLibrary>(books(), index()), options);
    }
    // Reads the index afresh, so it gives what was written and not what a running state holds in
    // memory.
    QList<Book> stored() const { return BookLibrary(books(), index()).books(); }
    // Hidden files are listed too, so a leftover under a hidden name would show in the
    // comparisons.
    QStringList copies() const { return QDir(books()).entryList(QDir::Files | QDir::Hidden); }
};

// The id is new on each call, so two bookmarks made here differ even where all the rest is the
// same.
Bookmark bookmark(const QString &title)
{
    return Bookmark(QUuid::createUuid(), Date(800000000), title, 0.5, std::nullopt, std::nullopt);
}

// Waits for the message the failed save raises, and closes it as the alert's button does.
QString nextAlert(AppState &state)
{
    // qWaitFor runs the event loop, which lets the failure arrive. After ten seconds without an
    // alert the null string makes the caller's check of the message fail.
    if (!QTest::qWaitFor([&] { return state.hasAlert(); }, 10000))
        return QString();
    // Copied before the alert is closed, as dismissing changes the message it is read from.
    const QString shown = *state.alertMessage();
    state.dismissAlert(shown);
    return shown;
}

} // namespace

class TestFailedSaves : public QObject
{
    Q_OBJECT

private slots:
    void failedEditIsTakenBack_data();
    void failedEditIsTakenBack();
    void failedImportIsReportedAndRemoved();
    void failedScanStoreLeavesBookUnscanned();
    void everyFailureRaisesItsMessage();
    void samplesSeeQueuedImports();
};

void TestFailedSaves::failedEditIsTakenBack_data()
{
    // The name picks the branch in the test body. A name that body doesn't know would run as a
    // delete, its last branch.
    QTest::addColumn<QString>("edit");
    QTest::newRow("bookmark") << QStringLiteral("bookmark");
    QTest::newRow("note") << QStringLiteral("note");
    QTest::newRow("encoding") << QStringLiteral("encoding");
    QTest::newRow("delete") << QStringLiteral("delete");
}

// Makes one edit of each kind while saves fail. The edit must show first, then vanish from both
// lists, and the index must come out equal to the snapshot taken before.
void TestFailedSaves::failedEditIsTakenBack()
{
    QFETCH(QString, edit);
    Library library;
    const QString path = library.source(QStringLiteral("one.txt"), "第一本");
    {
        // The block ends this state before stored() reads the index, so the snapshot holds the
        // finished import.
        auto state = library.open();
        QSignalSpy finished(state.get(), &AppState::importFinished);
        state->importFiles({ path });
        QVERIFY(finished.wait(10000));
    }
    const QList<Book> before = library.stored();
    QCOMPARE(before.size(), 1);
    const QUuid id = before.first().id();
    library.breakSaves();

    auto state = library.open();
    if (edit == QLatin1String("bookmark"))
        state->addBookmark(bookmark(QStringLiteral("第一页")), id);
    else if (edit == QLatin1String("note"))
        state->addNote(
            ReadingNote({ .quote = QStringLiteral("摘"), .note = QStringLiteral("想") }), id);
    else if (edit == QLatin1String("encoding"))
        state->updateTextEncoding(id, TextEncoding::gb18030);
    else
        state->deleteBook(id);
    // Shown at once, as the save runs behind.
    QVERIFY(state->books() != before);

    const QString message = nextAlert(*state);
    // Just the start is compared, as what follows the colon is the reason for the failure.
    QVERIFY2(message.startsWith(QStringLiteral("保存书库信息失败：")), qPrintable(message));
    QCOMPARE(state->books(), before);
    // The state and the library each hold a list, and one could be put back without the other.
    QCOMPARE(state->library().books(), before);
    // Matters most for the delete row: an entry that returns must still have its file.
    QVERIFY(library.copies().contains(before.first().fileName));
    state.reset();
    QCOMPARE(library.stored(), before);
}

// Imports two files that fail for different reasons, the save and the format, and expects one
// message with a line for each.
void TestFailedSaves::failedImportIsReportedAndRemoved()
{
    Library library;
    auto state = library.open();
    QSignalSpy finished(state.get(), &AppState::importFinished);
    state->importFiles({ library.source(QStringLiteral("one.txt"), "一") });
    QVERIFY(finished.wait(10000));
    QCOMPARE(state->books().size(), 1);
    // One import has to be saved before this, as the blocked backup stops the saves after the
    // first.
    library.breakSaves();

    state->importFiles({ library.source(QStringLiteral("two.txt"), "二"),
        library.source(QStringLiteral("three.doc"), "三") });
    QVERIFY(finished.wait(10000));
    const QString message = nextAlert(*state);
    QVERIFY2(
        message.startsWith(QStringLiteral("two.txt：保存书库信息失败：")), qPrintable(message));
    QVERIFY2(
        message.contains(QStringLiteral("\nthree.doc：不支持的文件格式")), qPrintable(message));
    // Neither file got in, so the message may not open with the words for a successful import.
    QVERIFY(!message.startsWith(QStringLiteral("已导入")));
    QCOMPARE(state->books().size(), 1);
    // The whole list is compared, so a copy of two.txt left behind would fail here even though no
    // book refers to it.
    QCOMPARE(library.copies(), QStringList{ state->books().first().fileName });

    state.reset();
    QCOMPARE(library.stored().size(), 1);
    QCOMPARE(library.copies().size(), 1);
}

// Starts from an index written by hand with one unscanned book. Opening the library is enough to
// start the scan, whose result then can't be saved.
void TestFailedSaves::failedScanStoreLeavesBookUnscanned()
{
    Library library;
    const QUuid id = QUuid::createUuid();
    const QString fileName = uuidText(id) + QStringLiteral(".pdf");
    // No metadataUpdatedAt is given, which makes the book one that is still to be scanned.
    const Book pdf(id, QStringLiteral("旧书名"), std::nullopt, BookFormat::pdf, fileName,
        Date(700000000), std::nullopt, 0, 0, std::nullopt, std::nullopt, {}, {}, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt);
    QDir().mkpath(library.books());
    {
        // Both files close at the end of the block, so their bytes are on disk before the library
        // opens them.
        QFile file(library.index());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Book::encodeList({ pdf }));
        QFile copy(library.books() + u'/' + fileName);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        // A bare header is enough, since the extractor passed below ignores the path it is given.
        copy.write("%PDF-1.4");
    }
    library.breakSaves();

    auto state = library.open([](const QString &, BookFormat) {
        ExtractedBookMetadata found;
        found.title = QStringLiteral("新书名");
        found.author = QStringLiteral("作者");
        return found;
    });
    const QString message = nextAlert(*state);
    // The message has two parts, the scan's own and the save's, and names the book by its old
    // title, not by the 新书名 that was found.
    QVERIFY2(message.startsWith(QStringLiteral("更新《旧书名》的封面信息失败：保存书库信息失败：")),
        qPrintable(message));
    QCOMPARE(state->books().size(), 1);
    QCOMPARE(state->books().first().title, QStringLiteral("旧书名"));
    // Had the time stayed set, the book would count as scanned though nothing of the result was
    // kept.
    QVERIFY(!state->books().first().metadataUpdatedAt);
    state.reset();
    QCOMPARE(library.stored(), QList<Book>{ pdf });
}

// A failure while the message of an earlier one is still open is shown after it, even when
// both say the same.
void TestFailedSaves::everyFailureRaisesItsMessage()
{
    Library library;
    {
        auto state = library.open();
        QSignalSpy finished(state.get(), &AppState::importFinished);
        state->importFiles({ library.source(QStringLiteral("one.txt"), "一") });
        QVERIFY(finished.wait(10000));
    }
    const QUuid id = library.stored().first().id();
    library.breakSaves();
    auto state = library.open();
    state->addBookmark(bookmark(QStringLiteral("甲")), id);
    // The alert is awaited but left open, so that the second failure meets it.
    QVERIFY(QTest::qWaitFor([&] { return state->hasAlert(); }, 10000));
    const QString first = *state->alertMessage();

    // Made after the first alert has come up, so it counts later changes alone.
    QSignalSpy raised(state.get(), &AppState::alertMessageChanged);
    state->addBookmark(bookmark(QStringLiteral("乙")), id);
    // The open alert hides the second failure, so its undoing is what can be waited for: the
    // bookmark goes from the library's list and then from the state's.
    QVERIFY(QTest::qWaitFor(
        [&] { return state->library().books().first().bookmarks.isEmpty(); }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return state->books().first().bookmarks.isEmpty(); }, 10000));
    state->dismissAlert(first);
    // The text is the same as before, but a change must still be signalled, or a view would not
    // open the alert again.
    QVERIFY(raised.count() >= 1);
    QVERIFY(state->hasAlert());
    QCOMPARE(*state->alertMessage(), first);
    // Two failures with one text take two dismissals. The first call brought up the second
    // message, and this one leaves none.
    state->dismissAlert(first);
    QVERIFY(!state->hasAlert());

    // Saves that work again are kept.
    library.mendSaves();
    // The state is destroyed without waiting for the save, so this also shows that a queued save
    // is finished and not dropped.
    state->addBookmark(bookmark(QStringLiteral("丙")), id);
    state.reset();
    QCOMPARE(library.stored().first().bookmarks.size(), 1);
}

// The samples asked for while an import of the same text is still being copied: one book.
void TestFailedSaves::samplesSeeQueuedImports()
{
    Library library;
    // The sample and the import share these bytes under different names, so the match can't come
    // from the file name.
    const QByteArray text = QStringLiteral("晋太元中，武陵人捕鱼为业。").toUtf8();
    QDir().mkpath(library.samples());
    for (const auto &[name, bytes] : { std::pair{ QStringLiteral("桃花源记.txt"), text },
             std::pair{ QStringLiteral("岳阳楼记.pdf"), QByteArray("%PDF-1.4 岳阳楼") },
             std::pair{ QStringLiteral("古文两篇.epub"), QByteArray("PK epub") } }) {
        QFile file(library.samples() + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QStringList paths = { library.source(QStringLiteral("桃花源记副本.txt"), text) };
    auto state = library.open();
    QSignalSpy finished(state.get(), &AppState::importFinished);
    // No event loop runs between the two calls, so the samples are asked for before the import has
    // reported back.
    state->importFiles(paths);
    state->importBundledSamples();
    QVERIFY(finished.wait(30000));
    // The signal above may belong to the first import alone, so the count is awaited too. Waiting
    // for at least three lets a wrong fourth book through to the exact check below.
    QVERIFY(QTest::qWaitFor([&] { return state->books().size() >= 3; }, 10000));
    int sameText = 0;
    // The import's title 桃花源记副本 begins like the sample's 桃花源记, so both would be counted if both
    // were there.
    for (const Book &b : state->books())
        sameText += b.title.startsWith(QStringLiteral("桃花源记")) ? 1 : 0;
    QCOMPARE(sameText, 1);
    // Four files were offered, one import and three samples, and one sample is a duplicate: 4 - 1
    // = 3.
    QCOMPARE(state->books().size(), 3);
    QCOMPARE(nextAlert(*state), QStringLiteral("桃花源记：书架里已经有这本书：桃花源记副本"));
    state.reset();
    QCOMPARE(library.stored().size(), 3);
}

QTEST_MAIN(TestFailedSaves)
#include "tst_failedsaves.moc"

#include "books/MetadataScanScheduler.h"
#include "books/MetadataScanStore.h"

#include "AppState.h"
#include "Book.h"
#include "Error.h"
#include "LibraryFixture.h"
#include "UuidText.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>
#include <mutex>

using namespace quillmere;

// Lets these types be columns of the data tables, since addColumn and QFETCH pass values through
// the meta-type system. The macro has to stand at global scope with the qualified name.
Q_DECLARE_METATYPE(quillmere::ExtractedBookMetadata)
Q_DECLARE_METATYPE(quillmere::BookFormat::Value)

namespace {

// Thrown by FakeStore when it is told to fail. Its description is the tail of the alert that
// failingStoreShowsTheMessage expects.
class DiskFullError : public Error
{
public:
    QString localizedDescription() const override { return QStringLiteral("磁盘已满。"); }
};

// The file name comes from the title and format, so the default title with EPUB gives "旧标题.epub".
// With `scanned` the book carries a scan date, which is what makes an unforced request skip it.
Book makeBook(BookFormat format, bool scanned, const QString &title = QStringLiteral("旧标题"))
{
    // The two-argument arg() fills both places in one pass, so a title that itself holds "%2"
    // would stay as it is.
    return Book(QUuid::createUuid(), title, std::nullopt, format,
        QStringLiteral("%1.%2").arg(title, format.fileExtension()), Date::now(), std::nullopt, 0, 0,
        std::nullopt, std::nullopt, {}, {}, std::nullopt, std::nullopt,
        scanned ? std::optional<Date>(Date::now()) : std::nullopt, std::nullopt);
}

// Records calls instead of saving anything. It has no lock: the tests change and read it from the
// main thread, and updateMetadata notes its calling thread so that tests can check that results
// arrive there too.
class FakeStore : public MetadataScanStore
{
public:
    struct Update
    {
        QUuid bookID;
        std::optional<QString> title;
        std::optional<QString> author;
        std::optional<QByteArray> cover;
        bool markScanned;
        bool onGuiThread;
    };

    // Tests delete a book by removing it from here directly, without telling the scheduler, which
    // has to find out by looking the book up.
    QHash<QUuid, Book> books;
    bool failing = false;
    bool unusableFileName = false;
    QList<Update> updates;
    QList<QUuid> stored;
    QStringList alerts;
    // Counts calls of updateMetadata, failed ones included, while `publications` counts calls of
    // metadataStored. Comparing both with the number of books shows whether results were grouped.
    int batches = 0;
    int publications = 0;

    void add(const Book &book) { books.insert(book.id(), book); }

    // Returns a copy, so a Book obtained earlier does not show a later scan date. Fetch it again
    // to see the current state.
    std::optional<Book> book(const QUuid &bookID) const override
    {
        const auto found = books.constFind(bookID);
        if (found == books.constEnd())
            return std::nullopt;
        return *found;
    }
    // An empty result stands for a book whose name gives no usable path. Otherwise the path is
    // made up and no file needs to exist there, as the fake extractor does not open it.
    std::optional<QString> bookFilePath(const Book &book) const override
    {
        if (unusableFileName)
            return std::nullopt;
        return QStringLiteral("/library/Books/") + book.fileName;
    }
    // Takes a whole batch in one call. Titles, authors and covers are only recorded in `updates`;
    // the one change to a stored book is its scan date.
    QList<QUuid> updateMetadata(
        const QList<Result> &results, QList<std::pair<QUuid, QString>> &) override
    {
        ++batches;
        // Recorded before the failure below, so an attempt that throws still shows up in `updates`
        // and `batches`.
        for (const Result &r : results) {
            updates.append({ r.bookID, r.title, r.author, r.coverJPEGData, true,
                QThread::currentThread() == QCoreApplication::instance()->thread() });
        }
        // Throws before any scan date is set, so after a failure the whole batch still counts as
        // unscanned.
        if (failing)
            throw DiskFullError();
        QList<QUuid> ids;
        for (const Result &r : results) {
            const auto found = books.find(r.bookID);
            if (found != books.end())
                found->metadataUpdatedAt = Date::now();
            ids.append(r.bookID);
        }
        return ids;
    }
    void metadataStored(const QList<QUuid> &bookIDs) override
    {
        stored.append(bookIDs);
        ++publications;
    }
    void reportAlert(const QString &message) override { alerts.append(message); }
};

// An extractor whose calls are counted and which can be held until released.
struct FakeExtractor
{
    struct State
    {
        // Guards `calls` and `onGuiThread`, which several workers may write at once. `held` and
        // `result` are read without it, so set them before scheduling or while no scan is running.
        std::mutex mutex;
        QStringList calls;
        // Stays true once any call has run on the main thread, so a later call on a worker cannot
        // hide it.
        bool onGuiThread = false;
        // Gains one permit per call and none is taken back, so available() is the number of calls
        // that have got as far as the gate.
        QSemaphore started;
        // With `held` set, each call takes one permit before it returns. Releasing 12 permits
        // therefore lets 12 calls finish.
        QSemaphore gate;
        bool held = false;
        ExtractedBookMetadata result;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    // The returned function shares ownership of the state, so it stays valid on a worker even if
    // this object is gone. The state sits behind a pointer because a mutex and semaphores cannot
    // be copied.
    MetadataScanScheduler::Extractor function() const
    {
        return [state = state](const QString &path, BookFormat format) {
            {
                // The lock ends with this block, before the wait at the gate. Holding it there
                // would block callCount() on the main thread, and the test could never reach the
                // line that opens the gate.
                std::lock_guard lock(state->mutex);
                // One string per call, path and format joined by a bar, such as
                // "/library/Books/旧标题.epub|epub".
                state->calls.append(path + u'|' + format.rawValue());
                state->onGuiThread = state->onGuiThread
                    || QThread::currentThread() == QCoreApplication::instance()->thread();
            }
            state->started.release();
            if (state->held)
                state->gate.acquire();
            return state->result;
        };
    }
    qsizetype callCount() const
    {
        std::lock_guard lock(state->mutex);
        return state->calls.size();
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test builds its own store or folder, so none depends on another
// having run.
class MetadataScanTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows add up to one rule: TXT is not scanned even when forced, and PDF and EPUB are
    // scanned if forced or not yet scanned.
    void schedulingRules_data()
    {
        QTest::addColumn<BookFormat::Value>("format");
        QTest::addColumn<bool>("scanned");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("scans");

        QTest::newRow("TXT") << BookFormat::txt << false << false << false;
        QTest::newRow("TXT forced") << BookFormat::txt << false << true << false;
        QTest::newRow("PDF not scanned") << BookFormat::pdf << false << false << true;
        QTest::newRow("PDF scanned") << BookFormat::pdf << true << false << false;
        QTest::newRow("PDF scanned, forced") << BookFormat::pdf << true << true << true;
        QTest::newRow("EPUB not scanned") << BookFormat::epub << false << false << true;
        QTest::newRow("EPUB scanned") << BookFormat::epub << true << false << false;
    }
    void schedulingRules()
    {
        QFETCH(BookFormat::Value, format);
        QFETCH(bool, scanned);
        QFETCH(bool, force);
        QFETCH(bool, scans);

        FakeStore store;
        FakeExtractor extractor;
        MetadataScanScheduler scheduler(store, extractor.function());
        const Book book = makeBook(format, scanned);
        store.add(book);
        QSignalSpy finished(&scheduler, &MetadataScanScheduler::scanFinished);
        scheduler.scheduleMetadataRefresh(book, force);
        // Checked before the event loop runs again: a book counts as scanning from the moment it
        // is scheduled, not from when a worker picks it up.
        QCOMPARE(scheduler.isScanning(book.id()), scans);
        // A skipped request emits no signal to wait for, so that case waits a short fixed time in
        // which an unwanted scan could show itself.
        if (scans)
            QVERIFY(finished.wait());
        else
            QTest::qWait(20);
        QCOMPARE(extractor.callCount(), scans ? 1 : 0);
        QCOMPARE(store.updates.size(), scans ? 1 : 0);
        QVERIFY(!scheduler.isScanning(book.id()));
    }

    void storesWhatWasExtracted_data()
    {
        QTest::addColumn<ExtractedBookMetadata>("result");
        QTest::newRow("everything") << ExtractedBookMetadata{ QStringLiteral("新书名"),
            QStringLiteral("作者"), QByteArray("\xff\xd8jpeg") };
        // An empty result must be stored as well. Otherwise a book without metadata would stay
        // unscanned and be read again on each unforced request.
        QTest::newRow("nothing found: still marked scanned") << ExtractedBookMetadata{};
        QTest::newRow("title only")
            << ExtractedBookMetadata{ QStringLiteral("新书名"), std::nullopt, std::nullopt };
    }
    void storesWhatWasExtracted()
    {
        QFETCH(ExtractedBookMetadata, result);
        FakeStore store;
        FakeExtractor extractor;
        extractor.state->result = result;
        MetadataScanScheduler scheduler(store, extractor.function());
        const Book book = makeBook(BookFormat::epub, false);
        store.add(book);
        QSignalSpy finished(&scheduler, &MetadataScanScheduler::scanFinished);
        scheduler.scheduleMetadataRefresh(book, false);
        QVERIFY(finished.wait());

        // Safe to read without the mutex here, because the only scan has finished.
        QCOMPARE(extractor.state->calls,
            QStringList{ QStringLiteral("/library/Books/旧标题.epub|epub") });
        QVERIFY(!extractor.state->onGuiThread);
        QCOMPARE(store.updates.size(), 1);
        const FakeStore::Update &update = store.updates.first();
        QCOMPARE(update.bookID, book.id());
        QCOMPARE(update.title, result.title);
        QCOMPARE(update.author, result.author);
        QCOMPARE(update.cover, result.coverJPEGData);
        QVERIFY(update.markScanned);
        QVERIFY(update.onGuiThread);
        QCOMPARE(store.stored, QList<QUuid>{ book.id() });
        QVERIFY(store.alerts.isEmpty());
        QCOMPARE(finished.first().first().value<QUuid>(), book.id());
    }

    // Covers a repeated request at both stages of a scan, while it is queued and while the
    // extractor is running, and with both entry points.
    void requestDuringAScanIsDropped()
    {
        FakeStore store;
        FakeExtractor extractor;
        extractor.state->held = true;
        MetadataScanScheduler scheduler(store, extractor.function());
        // Declared after the scheduler, so it runs before the scheduler is destroyed, also when a
        // failed check returns early. A worker still blocked at the gate is let go; spare permits
        // do no harm.
        const auto release = qScopeGuard([&] { extractor.state->gate.release(10); });
        // Already marked as scanned, so the scan below also shows that refreshMetadata ignores
        // that mark.
        const Book book = makeBook(BookFormat::pdf, true);
        store.add(book);
        QSignalSpy finished(&scheduler, &MetadataScanScheduler::scanFinished);

        scheduler.refreshMetadata(book.id());
        scheduler.refreshMetadata(book.id()); // queued, not yet running
        // The call is recorded before the worker stops at the gate, so a count of 1 means that the
        // scan is now running and held.
        QTRY_COMPARE(extractor.callCount(), 1);
        scheduler.refreshMetadata(book.id()); // running
        scheduler.scheduleMetadataRefresh(book, true);
        QCOMPARE(scheduler.scansInFlight(), 1);
        extractor.state->gate.release();
        QVERIFY(finished.wait());
        // Leaves time for a scan that was wrongly queued behind the first one. It would raise the
        // call count even while blocked at the gate.
        QTest::qWait(20);
        QCOMPARE(extractor.callCount(), 1);
        QCOMPARE(store.updates.size(), 1);

        // Once the scan has ended, the next refresh runs again.
        extractor.state->held = false;
        scheduler.refreshMetadata(book.id());
        QVERIFY(finished.wait());
        QCOMPARE(extractor.callCount(), 2);
    }

    // The extractor has already started here, so its result does come back; it must then be
    // dropped without an update, a publication or an alert. scanFinished is still emitted and the
    // book leaves the in-flight set.
    void bookDeletedDuringItsScanIsSkipped()
    {
        FakeStore store;
        FakeExtractor extractor;
        extractor.state->held = true;
        extractor.state->result.title = QStringLiteral("新书名");
        MetadataScanScheduler scheduler(store, extractor.function());
        const auto release = qScopeGuard([&] { extractor.state->gate.release(10); });
        const Book book = makeBook(BookFormat::epub, false);
        store.add(book);
        QSignalSpy finished(&scheduler, &MetadataScanScheduler::scanFinished);
        scheduler.scheduleMetadataRefresh(book, false);
        QTRY_COMPARE(extractor.callCount(), 1);
        store.books.remove(book.id());
        extractor.state->gate.release();
        QVERIFY(finished.wait());
        QVERIFY(store.updates.isEmpty());
        QVERIFY(store.stored.isEmpty());
        QVERIFY(store.alerts.isEmpty());
        QVERIFY(!scheduler.isScanning(book.id()));
    }

    void bookDeletedBeforeItsScanStarts()
    {
        FakeStore store;
        FakeExtractor extractor;
        MetadataScanScheduler scheduler(store, extractor.function());
        const Book book = makeBook(BookFormat::pdf, false);
        store.add(book);
        QSignalSpy finished(&scheduler, &MetadataScanScheduler::scanFinished);
        scheduler.scheduleMetadataRefresh(book, false);
        // Removed before control returns to the event loop. The expected call count of 0 means
        // that the book is looked up again after scheduling and before its file is read.
        store.books.remove(book.id());
        QVERIFY(finished.wait());
        QCOMPARE(extractor.callCount(), 0);
        QVERIFY(store.updates.isEmpty() && store.alerts.isEmpty());
    }

    void failingStoreShowsTheMessage()
    {
        FakeStore store;
        store.failing = true;
        FakeExtractor extractor;
        extractor.state->result.title = QStringLiteral("新书名");
        MetadataScanScheduler scheduler(store, extractor.function());
        const Book book = makeBook(BookFormat::pdf, false, QStringLiteral("旧标题"));
        store.add(book);
        QSignalSpy finished(&scheduler, &MetadataScanScheduler::scanFinished);
        scheduler.scheduleMetadataRefresh(book, false);
        QVERIFY(finished.wait());

        // The alert names the book by its stored title, not by the extracted "新书名", and ends with
        // the error's localizedDescription().
        QCOMPARE(store.alerts,
            QStringList{ QStringLiteral("更新《旧标题》的封面信息失败：磁盘已满。") });
        QVERIFY(store.stored.isEmpty());
        QVERIFY(!store.book(book.id())->metadataUpdatedAt);
        QVERIFY(!scheduler.isScanning(book.id()));

        // Still unscanned, so the next unforced request (the next start) tries again.
        store.failing = false;
        // Passes a fresh copy from the store, still without a scan date. The second extractor call
        // and the unchanged alert count show that the retry ran and succeeded.
        scheduler.scheduleMetadataRefresh(*store.book(book.id()), false);
        QVERIFY(finished.wait());
        QCOMPARE(extractor.callCount(), 2);
        QCOMPARE(store.alerts.size(), 1);
        QVERIFY(store.book(book.id())->metadataUpdatedAt);
    }

    void manyBooksAreScannedAtOnce()
    {
        FakeStore store;
        FakeExtractor extractor;
        MetadataScanScheduler scheduler(store, extractor.function());
        QSignalSpy finished(&scheduler, &MetadataScanScheduler::scanFinished);
        QList<Book> books;
        for (int i = 0; i < 20; ++i) {
            books << makeBook(
                i % 2 ? BookFormat::pdf : BookFormat::epub, false, QStringLiteral("书%1").arg(i));
            store.add(books.last());
            scheduler.scheduleMetadataRefresh(books.last(), false);
        }
        // Counts queued scans as well as running ones, so all 20 are in flight however many
        // workers there are.
        QCOMPARE(scheduler.scansInFlight(), 20);
        QTRY_COMPARE(finished.size(), 20);
        QCOMPARE(store.updates.size(), 20);
        for (const FakeStore::Update &update : std::as_const(store.updates))
            QVERIFY(update.onGuiThread);
    }

    void resultsArrivingTogetherAreStoredAsOneBatch()
    {
        FakeStore store;
        FakeExtractor extractor;
        extractor.state->held = true;
        extractor.state->result.title = QStringLiteral("新书名");
        MetadataScanScheduler scheduler(store, extractor.function());
        const auto release = qScopeGuard([&] { extractor.state->gate.release(100); });
        QSignalSpy finished(&scheduler, &MetadataScanScheduler::scanFinished);
        QList<QUuid> ids;
        for (int i = 0; i < 12; ++i) {
            const Book book = makeBook(BookFormat::pdf, false, QStringLiteral("书%1").arg(i));
            store.add(book);
            ids << book.id();
            scheduler.scheduleMetadataRefresh(book, false);
        }
        // One book is deleted while its scan runs: its result joins no batch.
        QTRY_VERIFY(extractor.state->started.available() >= 1);
        store.books.remove(ids.last());
        extractor.state->gate.release(12);
        // The deleted book's scan finishes too, so 12 signals are expected although only 11
        // results are stored.
        QTRY_COMPARE(finished.size(), 12);

        QCOMPARE(store.batches, 1);
        QCOMPARE(store.publications, 1);
        QCOMPARE(store.stored.size(), 11);
        QVERIFY(!store.stored.contains(ids.last()));
        QVERIFY(store.alerts.isEmpty());
    }

    // A book without a usable path is treated as scanned with nothing found. The extractor is not
    // called, so its title "不该出现" must not turn up in the update.
    void unusableFileNameIsAMissingFile()
    {
        FakeStore store;
        store.unusableFileName = true;
        FakeExtractor extractor;
        extractor.state->result.title = QStringLiteral("不该出现");
        MetadataScanScheduler scheduler(store, extractor.function());
        const Book book = makeBook(BookFormat::pdf, false);
        store.add(book);
        QSignalSpy finished(&scheduler, &MetadataScanScheduler::scanFinished);
        scheduler.scheduleMetadataRefresh(book, false);
        QVERIFY(finished.wait());
        QCOMPARE(extractor.callCount(), 0);
        QCOMPARE(store.updates.size(), 1);
        QVERIFY(!store.updates.first().title && !store.updates.first().cover);
        QVERIFY(store.updates.first().markScanned);
    }

    void refreshOfAnUnknownBookDoesNothing()
    {
        FakeStore store;
        FakeExtractor extractor;
        MetadataScanScheduler scheduler(store, extractor.function());
        scheduler.refreshMetadata(QUuid::createUuid());
        QCOMPARE(scheduler.scansInFlight(), 0);
        QTest::qWait(20);
        QCOMPARE(extractor.callCount(), 0);
    }

    // Through the application's own store: one index write and one row update per book, with
    // no reset, move or new layout of the published list.
    void batchIsOneSaveAndOneModelUpdate()
    {
        LibraryFolder folder;
        QList<Book> books;
        for (int i = 0; i < 12; ++i) {
            Book b = makeBook(BookFormat::pdf, false, QStringLiteral("书%1").arg(i));
            // Replaces the title-based name from makeBook with one based on the id, and the file
            // is created under that name in the library folder.
            b.fileName = uuidText(b.id()) + QStringLiteral(".pdf");
            writeBytes(folder.bookFile(b.fileName), "%PDF");
            books << b;
        }
        writeBytes(folder.index(), Book::encodeList(books));
        FakeExtractor extractor;
        extractor.state->held = true;
        extractor.state->result.author = QStringLiteral("作者");
        const auto release = qScopeGuard([&] { extractor.state->gate.release(100); });
        AppState::Options options;
        options.metadataExtractor = extractor.function();
        // No test code schedules these scans: AppState starts them itself for the unscanned books
        // in the index. The extractor must therefore be held and set up before this line.
        AppState state(folder.open(), options);
        BookListModel *model = state.bookModel();
        QSignalSpy published(model, &BookListModel::published);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy layout(model, &QAbstractItemModel::layoutChanged);
        QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
        QTRY_VERIFY(extractor.state->started.available() >= 4);
        // Forgets the file calls made while opening the library, so the count below covers only
        // the storing of results. This has to come before the gate opens.
        folder.fileSystem->clearCalls();
        extractor.state->gate.release(12);
        QTRY_VERIFY(std::all_of(state.library().books().cbegin(), state.library().books().cend(),
            [](const Book &b) { return b.metadataUpdatedAt.has_value(); }));

        QCOMPARE(
            folder.fileSystem->calls(FaultyFileSystem::Op::write, QStringLiteral("library.json")),
            1);
        QCOMPARE(published.size(), 1);
        // One dataChanged per book, 12 in all, within a single publication.
        QCOMPARE(changed.size(), 12);
        QCOMPARE(reset.size() + layout.size() + moved.size(), 0);
        for (const Book &b : model->books())
            QCOMPARE(b.author, std::optional<QString>(QStringLiteral("作者")));
    }

    // Through the application's own store: a cover's file is written on the scan's worker,
    // never on the GUI thread, and the cover of a book deleted during its scan is not left.
    void coverFileIsWrittenOffTheGuiThread_data()
    {
        QTest::addColumn<bool>("deletedDuringScan");
        QTest::newRow("stored") << false;
        QTest::newRow("book deleted during its scan") << true;
    }
    void coverFileIsWrittenOffTheGuiThread()
    {
        QFETCH(bool, deletedDuringScan);
        LibraryFolder folder;
        Book book = makeBook(BookFormat::pdf, false, QStringLiteral("书"));
        book.fileName = uuidText(book.id()) + QStringLiteral(".pdf");
        writeBytes(folder.bookFile(book.fileName), "%PDF");
        writeBytes(folder.index(), Book::encodeList({ book }));
        const QString cover = uuidText(book.id()) + QStringLiteral("-cover.jpg");
        std::mutex mutex;
        QList<bool> coverWritesOnGuiThread;
        // The hook runs on whichever thread does the writing, hence the mutex. Other writes, such
        // as the index, are ignored by comparing the end of the path.
        folder.fileSystem->setWriteHook([&](const QString &path) {
            if (!path.endsWith(cover))
                return;
            std::lock_guard lock(mutex);
            coverWritesOnGuiThread.append(
                QThread::currentThread() == QCoreApplication::instance()->thread());
        });
        FakeExtractor extractor;
        extractor.state->held = true;
        // The space ends the hex escape. Without it the "c" of "cover" would be read as another
        // hex digit.
        extractor.state->result.coverJPEGData = QByteArray("\xff\xd8 cover");
        const auto release = qScopeGuard([&] { extractor.state->gate.release(100); });
        AppState::Options options;
        options.metadataExtractor = extractor.function();
        AppState state(folder.open(), options);
        QTRY_VERIFY(extractor.state->started.available() >= 1);
        // The extractor is held at this point, so the deletion comes before the cover exists. The
        // worker still writes the file afterwards, and it then has to be removed.
        if (deletedDuringScan)
            state.deleteBook(book.id());
        extractor.state->gate.release(1);
        if (deletedDuringScan) {
            QTRY_COMPARE(folder.fileSystem->calls(FaultyFileSystem::Op::remove, cover), 1);
        } else {
            QTRY_VERIFY(state.library().books().first().metadataUpdatedAt.has_value());
        }
        {
            std::lock_guard lock(mutex);
            // Expects exactly one cover write, made off the main thread, whether or not the book
            // was deleted.
            QCOMPARE(coverWritesOnGuiThread, QList<bool>{ false });
        }
        QCOMPARE(QFile::exists(folder.bookFile(cover)), !deletedDuringScan);
        if (!deletedDuringScan) {
            QCOMPARE(readBytes(folder.bookFile(cover)), QByteArray("\xff\xd8 cover"));
            QCOMPARE(state.library().books().first().coverFileName, std::optional(cover));
        }
    }
};

// Runs the tests with a QCoreApplication and no windowing system, so "GUI thread" in these tests
// means the main thread. The .moc include is needed because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(MetadataScanTest)
#include "tst_metadatascan.moc"

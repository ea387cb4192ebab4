/*
 * Runs QtTest cases against the library's store on disk: the index, its backup, the copy kept of
 * an unreadable index, and the book files. A case writes a starting state into a LibraryFolder,
 * opens a library on it, changes books through the library's methods and then compares the bytes
 * on disk with Book::encodeList of what should be there. Failures come from the folder's faulty
 * file system, armed with failOn after the steps that must still succeed, or from damage written
 * straight to the files. Its call counters show which steps a load or save took. The background
 * cases add a writer thread, so they call flush before looking at the disk and settleSaves before
 * relying on the books after a failure.
 */
#include "LibraryFixture.h"

#include "BookLibrary.h"
#include "BookLibraryDecoder.h"
#include "BookLibraryError.h"
#include "FileSystemError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <mutex>
#include <thread>

#include <csignal>
#include <cstdio>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillmere;
using Op = FaultyFileSystem::Op;

// Stands for an absent file in both directions: a row holding it gets no file written before the
// load, and readBytes is expected to give the same bytes for a file that isn't there. An empty
// QByteArray can't play this part, as an empty index file is a case of its own.
static const QByteArray missing("<missing>");

static QList<Book> twoBooks()
{
    return { makeBook(QStringLiteral("三体")), makeBook(QStringLiteral("围城"), BookFormat::pdf) };
}

static QList<Book> oneBook()
{
    return { makeBook(QStringLiteral("活着"), BookFormat::epub) };
}

// Valid JSON, but its bookmark lacks a title, so the whole array is unreadable.
static QByteArray indexWithOneBadBook()
{
    // replace() changes every occurrence, so each book encoded with an empty bookmark array gets
    // the bad bookmark. The pattern has no spaces and so relies on compact JSON; with any other
    // spacing nothing would match and the bytes would stay a valid index.
    QByteArray bytes = Book::encodeList(twoBooks());
    bytes.replace("\"bookmarks\":[]",
        "\"bookmarks\":[{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
        "\"createdAt\":1,\"progress\":0}]");
    return bytes;
}

static QStringList titles(const QList<Book> &books)
{
    QStringList result;
    for (const Book &b : books)
        result.append(b.title);
    return result;
}

// QtTest calls each private slot as a test, except that a slot ending in _data runs first and
// fills the rows for the slot of the same name, which then runs once for each row. Tests build
// their own LibraryFolder, so they share no state and can run in any order.
class LibraryStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void loadSituations_data();
    void loadSituations();
    void secondRecoveryReplacesCorruptCopy();
    void recoveryKeepsUnreadableIndexWhenCorruptCopyFails();

    void firstSaveMakesNoBackupSecondSaveDoes();
    void emptyLibraryIsWrittenAsEmptyArray();
    void failedSaveLeavesIndexAndBook_data();
    void failedSaveLeavesIndexAndBook();
    void updateOfUnknownBookWritesNothing();
    void savedBytesAreTheEncodedList();
    void flagsAfterSaves();

    void failedLoadKeepsOldLibrary();
    void failedLoadSaveFailsWhenUnreadableIndexCannotBeKept();
    void saveAfterRecoveryNeverBacksUpDamagedBytes();
    void largeIndexDecodesAsTheStrictReaderDoes_data();
    void largeIndexDecodesAsTheStrictReaderDoes();
    void backgroundSavesCoalesceAndFinishBeforeExit();
    void backgroundSaveFailureIsTakenBack();
    void backgroundDeleteKeepsFilesUntilSaved();

    void indexDamagedWhileRunningNeverReplacesBackup_data();
    void indexDamagedWhileRunningNeverReplacesBackup();
    void damagedIndexWithoutCorruptCopy_data();
    void damagedIndexWithoutCorruptCopy();
    void backupIsTheOldIndexNotACopy();
    void foreignFailuresAtLoad_data();
    void foreignFailuresAtLoad();
    void strayTemporaryFilesRemoved();
    void largeIndexDecodesWhenThreadsCannotStart();
    void backupLinkedToIndexIsMadeApart();
    void largeSaveIsTheEncodedList();
};

void LibraryStoreTest::loadSituations_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QByteArray>("backup");
    QTest::addColumn<QStringList>("expectedTitles");
    QTest::addColumn<bool>("fromBackup");
    QTest::addColumn<bool>("loadedValid");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QByteArray>("indexAfter");
    QTest::addColumn<QByteArray>("corruptAfter");

    // The expected titles are decoded from the very bytes that go to disk, so a row compares a
    // load with the strict reader's result for the same input.
    const QByteArray a = Book::encodeList(twoBooks());
    const QByteArray b = Book::encodeList(oneBook());
    const QByteArray garbage("[{\"id\":");
    const QStringList none;
    const QStringList aTitles = titles(Book::decodeList(a));
    const QStringList bTitles = titles(Book::decodeList(b));

    // With a readable index the backup isn't consulted: the two books of a are loaded, not the one
    // of b, and nothing is put aside.
    QTest::newRow("valid index, backup present")
        << a << b << aTitles << false << true << false << a << missing;
    // An index of "[]" is a good library without books. It must count as loaded and not failed, or
    // a user who removed the last book would get old books back from the backup.
    QTest::newRow("valid empty index") << QByteArray("[]") << missing << none << false << true
                                       << false << QByteArray("[]") << missing;
    // The full recovery: the books come from b, the index is rewritten with b's bytes, and the
    // damaged bytes end up in the corrupt copy.
    QTest::newRow("corrupt index, good backup")
        << garbage << b << bTitles << true << true << false << b << garbage;
    const QByteArray bad = indexWithOneBadBook();
    // One undecodable book spoils the index as a whole. The readable books in it aren't loaded by
    // themselves, since the next save would then drop the others for good.
    QTest::newRow("index with one undecodable book, good backup")
        << bad << b << bTitles << true << true << false << b << bad;
    // A file of zero bytes is damage, not an empty library. The last column is an empty corrupt
    // copy that exists, which differs from the marker for no copy.
    QTest::newRow("empty index file, good backup")
        << QByteArray() << b << bTitles << true << true << false << b << QByteArray();
    QTest::newRow("corrupt index, no backup")
        << garbage << missing << none << false << false << true << garbage << missing;
    // With nothing to recover from, the load leaves the disk as it found it. The damaged index
    // stays in place and no corrupt copy is made yet; that is left to the first save.
    QTest::newRow("corrupt index, corrupt backup")
        << garbage << garbage << none << false << false << true << garbage << missing;
    QTest::newRow("top-level object is not an index")
        << QByteArray("{}") << missing << none << false << false << true << QByteArray("{}")
        << missing;
    // A lost index is restored from the backup, and there are no damaged bytes to put aside, so no
    // corrupt copy appears.
    QTest::newRow("no index, good backup")
        << missing << b << bTitles << true << true << false << b << missing;
    // The failed flag speaks of the index only. Where there is no index, an unreadable backup
    // gives an empty library with all three flags false, the same as a first start.
    QTest::newRow("no index, corrupt backup")
        << missing << garbage << none << false << false << false << missing << missing;
    QTest::newRow("neither") << missing << missing << none << false << false << false << missing
                             << missing;
}

void LibraryStoreTest::loadSituations()
{
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, backup);
    QFETCH(QStringList, expectedTitles);
    QFETCH(bool, fromBackup);
    QFETCH(bool, loadedValid);
    QFETCH(bool, failed);
    QFETCH(QByteArray, indexAfter);
    QFETCH(QByteArray, corruptAfter);

    LibraryFolder folder;
    if (index != missing)
        writeBytes(folder.index(), index);
    if (backup != missing)
        writeBytes(folder.backup(), backup);

    const auto library = folder.open();
    QCOMPARE(titles(library->books()), expectedTitles);
    QCOMPARE(library->didRecoverFromBackup(), fromBackup);
    QCOMPARE(library->didLoadValidIndex(), loadedValid);
    QCOMPARE(library->didFailToLoadIndex(), failed);

    QCOMPARE(readBytes(folder.index()), indexAfter);
    QCOMPARE(readBytes(folder.corrupt()), corruptAfter);
    // A load, whatever it finds, leaves the backup's bytes alone, even when they are unreadable.
    QCOMPARE(readBytes(folder.backup()), backup);
    // Opening a library creates no folders, and it writes only when it recovers from the backup.
    // Folders are made by the first save.
    QCOMPARE(folder.fileSystem->calls(Op::createDirectories), 0);
    if (!fromBackup)
        QCOMPARE(folder.fileSystem->calls(Op::write), 0);
    if (index == missing && backup == missing)
        QVERIFY(!fileExists(folder.root()));
}

void LibraryStoreTest::secondRecoveryReplacesCorruptCopy()
{
    LibraryFolder folder;
    const QByteArray good = Book::encodeList(oneBook());
    writeBytes(folder.backup(), good);
    writeBytes(folder.index(), "first damage");
    folder.open();
    QCOMPARE(readBytes(folder.corrupt()), QByteArray("first damage"));
    QCOMPARE(readBytes(folder.index()), good);

    // The copy of the first damage is already there. The second recovery must replace it, neither
    // failing on the existing name nor keeping the older bytes.
    writeBytes(folder.index(), "second damage");
    const auto library = folder.open();
    QVERIFY(library->didRecoverFromBackup());
    QCOMPARE(readBytes(folder.corrupt()), QByteArray("second damage"));
    QCOMPARE(readBytes(folder.index()), good);
}

void LibraryStoreTest::recoveryKeepsUnreadableIndexWhenCorruptCopyFails()
{
    LibraryFolder folder;
    const QByteArray good = Book::encodeList(oneBook());
    writeBytes(folder.backup(), good);
    writeBytes(folder.index(), "damaged");
    // Recovery puts the damaged bytes aside by writing a copy, so a write fault on that name is
    // what stops it. A save moves the index aside instead, which is why other tests arm a rename
    // fault.
    folder.fileSystem->failOn(Op::write, QStringLiteral(".corrupt"));

    const auto library = folder.open();
    QCOMPARE(titles(library->books()), titles(oneBook()));
    QVERIFY(library->didRecoverFromBackup());
    // The only copy of the unreadable bytes is never written over.
    QCOMPARE(readBytes(folder.index()), QByteArray("damaged"));
    // The books were recovered in memory only. Rewriting the index depends on the corrupt copy
    // having been made, so here the index gets no write at all.
    QCOMPARE(folder.fileSystem->calls(Op::write, QStringLiteral("library.json")), 0);
    QCOMPARE(readBytes(folder.backup()), good);
}

void LibraryStoreTest::firstSaveMakesNoBackupSecondSaveDoes()
{
    LibraryFolder folder;
    writeBytes(folder.outside() + QStringLiteral("/a.txt"), "甲");
    writeBytes(folder.outside() + QStringLiteral("/b.txt"), "乙");
    const auto library = folder.open();
    QVERIFY(!fileExists(folder.root()));

    library->importBook(folder.outside() + QStringLiteral("/a.txt"), false, std::nullopt);
    // The first save makes the folders that opening left out.
    QVERIFY(QFileInfo(folder.books()).isDir());
    const QByteArray first = readBytes(folder.index());
    QCOMPARE(first, Book::encodeList(library->books()));
    // There was no index before this save, so there is nothing that could become a backup.
    QVERIFY(!fileExists(folder.backup()));

    library->importBook(folder.outside() + QStringLiteral("/b.txt"), false, std::nullopt);
    // The backup is one save behind: after the second import it holds the bytes of the first, with
    // one book, while the index holds both.
    QCOMPARE(readBytes(folder.backup()), first);
    QCOMPARE(readBytes(folder.index()), Book::encodeList(library->books()));

    const auto reopened = folder.open();
    QCOMPARE(reopened->books(), library->books());
    QVERIFY(reopened->didLoadValidIndex());
}

void LibraryStoreTest::emptyLibraryIsWrittenAsEmptyArray()
{
    LibraryFolder folder;
    const Book book = makeBook(QStringLiteral("唯一"));
    writeBytes(folder.index(), Book::encodeList({ book }));
    const auto library = folder.open();
    library->deleteBook(book.id());
    // Deleting the last book has to leave an array, not an empty or absent file, because a load
    // takes an empty file for damage and would turn to the backup.
    QCOMPARE(readBytes(folder.index()), QByteArray("[]"));
}

void LibraryStoreTest::failedSaveLeavesIndexAndBook_data()
{
    // Each row breaks one step of a save. The op column holds an Op as int, and -1 means that no
    // fault is armed and the test makes a real obstacle instead.
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("path");
    QTest::newRow("index write") << int(Op::write) << QStringLiteral("library.json");
    // The backup is made in two steps: the old index gets a second name through a link, and that
    // name is then moved over the backup. This row breaks the first step and the next row the
    // second.
    QTest::newRow("second name for the backup")
        << int(Op::link) << QStringLiteral("library.json.bak");
    QTest::newRow("backup put in place") << int(Op::rename) << QStringLiteral("library.json.bak");
    // Even a change that adds no file makes sure of the books folder, so a failure there fails the
    // save as well.
    QTest::newRow("books folder creation") << int(Op::createDirectories) << QStringLiteral("Books");
    // A real failure, no double needed: a folder where the backup belongs.
    QTest::newRow("folder in the backup's place") << -1 << QString();
}

void LibraryStoreTest::failedSaveLeavesIndexAndBook()
{
    QFETCH(int, op);
    QFETCH(QString, path);

    LibraryFolder folder;
    const QList<Book> books = twoBooks();
    const QByteArray original = Book::encodeList(books);
    writeBytes(folder.index(), original);
    const auto library = folder.open();
    // The obstacle comes after the load, so the library starts from a valid index and only the
    // save meets the failure. In the -1 row a file can't be renamed over the folder standing at
    // the backup's path.
    if (op < 0)
        QVERIFY(QDir().mkpath(folder.backup()));
    else
        folder.fileSystem->failOn(Op(op), path);

    Book changed = books.at(1);
    changed.title = QStringLiteral("改过的");
    const auto error = libraryErrorOf([&] { library->update(changed); });
    QVERIFY(error);
    QCOMPARE(error->kind(), BookLibraryError::Kind::persistenceFailed);
    QVERIFY2(error->localizedDescription().startsWith(QStringLiteral("保存书库信息失败：")),
        qPrintable(error->localizedDescription()));
    QVERIFY(!error->payload().isEmpty());

    // A failed save has to be undone in memory too. If the new title stayed in the list, the next
    // successful save would write a change whose caller was told that it failed.
    QCOMPARE(library->books(), books);
    QCOMPARE(readBytes(folder.index()), original);
    // The flags keep describing the index on disk, which is still the valid one that was loaded.
    QVERIFY(library->didLoadValidIndex());
    QVERIFY(!library->didFailToLoadIndex());
}

void LibraryStoreTest::updateOfUnknownBookWritesNothing()
{
    LibraryFolder folder;
    writeBytes(folder.index(), Book::encodeList(twoBooks()));
    const auto library = folder.open();
    library->update(makeBook(QStringLiteral("不在书架")));
    // An update for a book that isn't in the list is neither an error nor an insertion: the list
    // keeps its two books and no save is started.
    QCOMPARE(folder.fileSystem->calls(Op::write), 0);
    QCOMPARE(library->books().size(), 2);
}

// Saves re-encode only changed books; the file must still be exactly the encoded list.
void LibraryStoreTest::savedBytesAreTheEncodedList()
{
    LibraryFolder folder;
    QList<Book> books = twoBooks();
    // The title holds characters that JSON must escape, and the locator below is itself JSON
    // inside a string. Spliced output that escaped them in any other way than encodeList would
    // differ here.
    books[0].title = QStringLiteral("引号\"、反斜杠\\、换行\n、制表\t、\u0001");
    books[1].epubLocator = QStringLiteral("{\"href\":\"a/b.xhtml\"}");
    books.append(makeBook(QStringLiteral("第三本")));
    writeBytes(folder.index(), Book::encodeList(books));
    const auto library = folder.open();
    // The comparison covers the whole file, so a stale, lost or doubled book shows up, and so does
    // a wrong comma. A failing QCOMPARE returns from the lambda only; the steps after it still
    // run.
    const auto check
        = [&] { QCOMPARE(readBytes(folder.index()), Book::encodeList(library->books())); };

    library->updateProgress(books[1].id(), 0.3);
    check();
    // Two saves fail between good ones. Whatever was encoded for them must be dropped along with
    // the change: the next check would otherwise find the title "失败", or miss the first book whose
    // delete failed.
    folder.fileSystem->failOn(Op::write, QStringLiteral("library.json"));
    QVERIFY(libraryErrorOf([&] { library->updateTitle(books[2].id(), QStringLiteral("失败")); }));
    QVERIFY(libraryErrorOf([&] { library->deleteBook(books[0].id()); }));
    folder.fileSystem->clearFaults();
    // Works on the book whose delete has just failed, so it must be back in the list. The
    // fractional time also has to come out exactly as encodeList writes it.
    library->markOpened(books[0].id(), Date(1.25));
    check();
    library->deleteBook(books[1].id());
    check();
    writeBytes(folder.outside() + QStringLiteral("/新.txt"), "n");
    library->importBook(folder.outside() + QStringLiteral("/新.txt"), false, std::nullopt);
    check();
    library->updateTitle(books[2].id(), QStringLiteral("改名"));
    check();
    // Three books at the start, one deleted and one imported give three again; the failed delete
    // took none away.
    QCOMPARE(library->books().size(), 3);
}

void LibraryStoreTest::flagsAfterSaves()
{
    {
        LibraryFolder folder;
        writeBytes(folder.index(), "damaged");
        const auto library = folder.open();
        QVERIFY(library->didFailToLoadIndex());
        writeBytes(folder.outside() + QStringLiteral("/n.txt"), "新");
        library->importBook(folder.outside() + QStringLiteral("/n.txt"), false, std::nullopt);
        // The first successful save ends the failed state, because the index on disk is now one
        // this library wrote. It doesn't count as a recovery, as no backup was involved.
        QVERIFY(!library->didFailToLoadIndex());
        QVERIFY(library->didLoadValidIndex());
        QVERIFY(!library->didRecoverFromBackup());
    }
    {
        LibraryFolder folder;
        const QList<Book> books = oneBook();
        writeBytes(folder.index(), "damaged");
        writeBytes(folder.backup(), Book::encodeList(books));
        const auto library = folder.open();
        QVERIFY(library->didRecoverFromBackup());
        library->updateTitle(books.first().id(), QStringLiteral("新题"));
        library->updateTitle(books.first().id(), QStringLiteral("又一题"));
        // The recovery flag tells how this library was loaded, so two later saves leave it set,
        // unlike the failed flag above.
        QVERIFY(library->didRecoverFromBackup());
        QVERIFY(library->didLoadValidIndex());
    }
}

// An unreadable index without a backup: the user's old library must survive an import and a
// restart, with its copies and its index bytes.
void LibraryStoreTest::failedLoadKeepsOldLibrary()
{
    LibraryFolder folder;
    const QList<Book> old = twoBooks();
    QByteArray damaged = Book::encodeList(old);
    // Only the closing bracket goes, so every book is still legible in the bytes. That makes the
    // file worth keeping, though the strict reader rejects it.
    damaged.chop(1);
    writeBytes(folder.index(), damaged);
    for (const Book &book : old)
        writeBytes(folder.bookFile(book.fileName), "old copy of " + book.title.toUtf8());

    {
        const auto library = folder.open();
        QVERIFY(library->didFailToLoadIndex());
        // After a failed load the list is empty, and every copy in the books folder looks like an
        // orphan. A cleanup that trusted the list would delete the user's books.
        QVERIFY(library->cleanupOrphanedFiles().isEmpty());
        writeBytes(folder.outside() + QStringLiteral("/新书.txt"), "new");
        library->importBook(folder.outside() + QStringLiteral("/新书.txt"), false, std::nullopt);
        // The import's save puts the damaged index aside before it writes its own. The two saves
        // that follow find a good index and must not replace this copy with it.
        QCOMPARE(readBytes(folder.corrupt()), damaged);
        library->updateTitle(library->books().first().id(), QStringLiteral("改名"));
        library->updateTitle(library->books().first().id(), QStringLiteral("再改名"));
        QCOMPARE(readBytes(folder.corrupt()), damaged);
    }

    const auto restarted = folder.open();
    QVERIFY(restarted->didLoadValidIndex());
    QVERIFY(!restarted->didRecoverFromBackup());
    QCOMPARE(restarted->books().size(), 1);
    // This start loaded a valid index that lists one book, so the load's result alone no longer
    // tells that the two old copies are wanted. The cleanup must spare them all the same.
    QVERIFY(restarted->cleanupOrphanedFiles().isEmpty());
    for (const Book &book : old)
        QCOMPARE(readBytes(folder.bookFile(book.fileName)), "old copy of " + book.title.toUtf8());
    QCOMPARE(readBytes(folder.corrupt()), damaged);
}

void LibraryStoreTest::failedLoadSaveFailsWhenUnreadableIndexCannotBeKept()
{
    LibraryFolder folder;
    writeBytes(folder.index(), "damaged");
    const auto library = folder.open();
    // A save moves the unreadable index aside, so the fault is on rename. If the move fails and
    // there is no backup, the save has to stop, since writing on would destroy the only copy of
    // the old library.
    folder.fileSystem->failOn(Op::rename, QStringLiteral(".corrupt"));
    writeBytes(folder.outside() + QStringLiteral("/n.txt"), "n");

    const auto error = libraryErrorOf(
        [&] { library->importBook(folder.outside() + QStringLiteral("/n.txt"), false, {}); });
    QVERIFY(error);
    QCOMPARE(error->kind(), BookLibraryError::Kind::persistenceFailed);
    QCOMPARE(readBytes(folder.index()), QByteArray("damaged"));
    // The damaged bytes mustn't turn up as a backup either, and the book just imported is taken
    // out of the list again.
    QVERIFY(!fileExists(folder.backup()));
    QVERIFY(library->books().isEmpty());
    QVERIFY(library->didFailToLoadIndex());
}

// The damaged index stays on disk when its copy can't be kept; the saves after that must not
// carry those bytes into the backup, or one failed index write later loses every book.
void LibraryStoreTest::saveAfterRecoveryNeverBacksUpDamagedBytes()
{
    LibraryFolder folder;
    const QList<Book> books = twoBooks();
    const QByteArray good = Book::encodeList(books);
    writeBytes(folder.backup(), good);
    writeBytes(folder.index(), "{broken");
    // This fault stays armed during the two updates below, so neither of those saves may depend on
    // writing a corrupt copy.
    folder.fileSystem->failOn(Op::write, QStringLiteral(".corrupt"));
    const auto library = folder.open();
    QVERIFY(library->didRecoverFromBackup());
    QCOMPARE(readBytes(folder.index()), QByteArray("{broken"));

    library->updateTitle(books.at(0).id(), QStringLiteral("第一次"));
    // The index being replaced is the "{broken" one, so this save skips the usual step and the
    // backup keeps the two good books.
    QCOMPARE(readBytes(folder.backup()), good);
    QCOMPARE(readBytes(folder.index()), Book::encodeList(library->books()));

    // A second save backs up the first one; then an index write fails once.
    const QByteArray first = readBytes(folder.index());
    library->updateTitle(books.at(0).id(), QStringLiteral("第二次"));
    QCOMPARE(readBytes(folder.backup()), first);
    // The failed write must leave a backup that decodes. Damaging the index afterwards makes the
    // reopened library depend on that backup alone, and it still has to give two books.
    folder.fileSystem->failOn(Op::write, QStringLiteral("library.json"));
    QVERIFY(libraryErrorOf([&] { library->updateTitle(books.at(1).id(), QStringLiteral("x")); }));
    folder.fileSystem->clearFaults();
    writeBytes(folder.index(), "{broken again");
    const auto reopened = folder.open();
    QVERIFY(reopened->didRecoverFromBackup());
    QCOMPARE(reopened->books().size(), 2);
}

// Large enough for the decoder's threads; each variant must give what Book::decodeList gives,
// the same books or the same failure.
void LibraryStoreTest::largeIndexDecodesAsTheStrictReaderDoes_data()
{
    QList<Book> books;
    for (int i = 0; i < 3000; ++i) {
        // The titles and locators contain quotes, brackets, braces and commas. A search for the
        // border between two books that ignored strings and escapes would cut inside one of these
        // values.
        Book b = makeBook(QStringLiteral("第%1本 \"引号\" ]}[{, 逗号").arg(i));
        b.epubLocator = QStringLiteral("{\"href\":\"ch%1.xhtml\",\"p\":[1,2]}").arg(i);
        b.contentHash = QString(64, u'a');
        b.author = QStringLiteral("作者\\反斜杠");
        books.append(b);
    }
    const QByteArray good = Book::encodeList(books);
    // Makes sure that the input exceeds 1 MiB, or a smaller encoding could leave the threaded path
    // untested without anyone noticing.
    QVERIFY(good.size() > (1 << 20));
    // Finds "},{" past the half and steps over the brace, so middle is the index of a comma
    // between two books. Such a sequence doesn't occur inside the values above, so it is a real
    // border.
    const qsizetype middle = good.indexOf("},{", good.size() / 2) + 1;
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("valid") << good;
    // mid(1, size - 2) strips the outer brackets, which are then put back with white space around
    // them; JSON allows it there, so this row must decode.
    QTest::newRow("spaces around") << QByteArray(" \n[ ") + good.mid(1, good.size() - 2) + " ]\t";
    QTest::newRow("trailing comma") << good.left(good.size() - 1) + ",]";
    // Adds a second comma at the border, giving "},,{". Both neighbours are whole books, so a
    // reader that only looks at the pieces could miss the empty one.
    QTest::newRow("empty element") << good.left(middle) + "," + good.mid(middle);
    QTest::newRow("text after") << good + "x";
    QTest::newRow("unclosed") << good.left(good.size() - 1);
    QTest::newRow("object closes the array") << good.left(good.size() - 1) + "}";
    // Leaves out the single byte at middle + 3. Middle is the comma, the next two are the brace
    // and the quote, so the first letter of a key is lost: the JSON still parses but that book
    // doesn't have the key it needs.
    QTest::newRow("broken element") << good.left(middle + 3) + good.mid(middle + 4);
    // The character "第" takes three bytes in UTF-8, so + 3 lands right behind it, inside the
    // title's string. A raw byte below 0x20 isn't allowed there.
    QTest::newRow("control character in a title") << good.left(good.indexOf("第1500本") + 3)
            + '\x01' + good.mid(good.indexOf("第1500本") + 3);
    QTest::newRow("not an array") << "{\"a\":" + good + "}";
    // Adds one last element of 300 nested arrays, 301 levels with the outer one. A part decoded
    // apart from the outer array starts one level lower, and the result must still match the
    // strict reader's.
    QByteArray deep = good.left(good.size() - 1) + ",";
    deep += QByteArray(300, '[') + QByteArray(300, ']') + "]";
    QTest::newRow("nested too deeply") << deep;
}

void LibraryStoreTest::largeIndexDecodesAsTheStrictReaderDoes()
{
    QFETCH(QByteArray, bytes);
    std::optional<QList<Book>> expected;
    QString expectedFailure;
    try {
        expected = Book::decodeList(bytes);
    } catch (const Error &error) {
        expectedFailure = error.localizedDescription();
    }
    std::optional<QList<Book>> actual;
    QString actualFailure;
    try {
        actual = decodeBookList(bytes);
    } catch (const Error &error) {
        actualFailure = error.localizedDescription();
    }
    // The messages are compared and not just the fact of failing, so the threaded decoder has to
    // report the same failure as the strict one for the same bytes.
    QCOMPARE(actualFailure, expectedFailure);
    QCOMPARE(actual.has_value(), expected.has_value());
    if (expected)
        QVERIFY(*actual == *expected);
}

void LibraryStoreTest::backgroundSavesCoalesceAndFinishBeforeExit()
{
    LibraryFolder folder;
    const QList<Book> books = twoBooks();
    writeBytes(folder.index(), Book::encodeList(books));
    QSemaphore held;
    QSemaphore entered;
    // Read by the hook on the writer's thread and cleared by the releasing thread, hence atomic.
    // The hook refers to these locals, so the library and its writer must be gone before they are;
    // the inner block sees to that.
    std::atomic_bool holding = true;
    folder.fileSystem->setWriteHook([&](const QString &path) {
        if (holding && path.endsWith(QStringLiteral("library.json"))) {
            entered.release();
            held.acquire();
        }
    });
    QList<QByteArray> states;
    {
        auto library = folder.open();
        library->writeInBackground({});
        library->updateTitle(books.at(0).id(), QStringLiteral("一"));
        states << Book::encodeList(library->books());
        // Waits until the writer is inside its first write. Without this the later updates could
        // overtake it, the first state might not be written at all, and the count at the end would
        // depend on timing.
        QVERIFY(entered.tryAcquire(1, 5000)); // the writer holds the first state
        for (const QString &title : { QStringLiteral("二"), QStringLiteral("三") }) {
            library->updateTitle(books.at(0).id(), title);
            states << Book::encodeList(library->books());
        }
        // Let the first write go only once the library is being destroyed.
        std::thread releaser([&] {
            // Gives the main thread time to enter reset(), so that the destructor is what has to
            // wait for the held write and the pending one.
            QThread::msleep(100);
            // Cleared before the release, so the second write passes the hook freely. The ten
            // permits are more than needed and keep the writer from getting stuck if it enters the
            // hook again.
            holding = false;
            held.release(10);
        });
        // Destroying the library must finish the write in progress and then write the newest
        // state. Returning earlier would lose the last title.
        library.reset();
        releaser.join();
    }
    QCOMPARE(readBytes(folder.index()), states.last());
    // Two writes landed: "一" over the original, then "三" over "一". The backup is the index that
    // was replaced last, so it holds "一", the first state noted.
    QCOMPARE(readBytes(folder.backup()), states.first());
    // "二" was superseded before it was written.
    QCOMPARE(folder.fileSystem->calls(Op::write, QStringLiteral("library.json")), 2);
}

// A failed background save is taken back as a failed save on the caller's thread would be,
// together with what was changed on top of it, and each change hears of it.
void LibraryStoreTest::backgroundSaveFailureIsTakenBack()
{
    LibraryFolder folder;
    const QList<Book> books = twoBooks();
    const QByteArray original = Book::encodeList(books);
    writeBytes(folder.index(), original);
    const auto library = folder.open();
    // Atomic because the callback may come from a thread other than this one.
    std::atomic_int settled = 0;
    library->writeInBackground([&] { ++settled; });
    folder.fileSystem->failOn(Op::write, QStringLiteral("library.json"));
    library->updateTitle(books.at(0).id(), QStringLiteral("改"));
    const quint64 first = library->lastSave();
    // The second change is made before the failure of the first has been taken in, and gets a save
    // number of its own. It rests on a state that never reached the disk, so it has to fall with
    // the first.
    library->addBookmark(Bookmark(QUuid::createUuid(), Date(3), QStringLiteral("书签"), 0.5,
                             std::nullopt, std::nullopt),
        books.at(1).id());
    const quint64 second = library->lastSave();
    QVERIFY(second > first);
    library->flush();
    QVERIFY(settled > 0);
    // flush() waits for the writer but doesn't touch the books: the failed title is still visible.
    // Only settleSaves() undoes the changes, so the list doesn't change at a moment the caller
    // hasn't chosen.
    QCOMPARE(library->books().at(0).title, QStringLiteral("改"));
    const QList<BookLibrary::SaveOutcome> outcomes = library->settleSaves();
    // Each change gets its own outcome in the order it was made, even if the writer merged the two
    // into one write.
    QCOMPARE(outcomes.size(), 2);
    QCOMPARE(outcomes.at(0).save, first);
    QCOMPARE(outcomes.at(1).save, second);
    for (const BookLibrary::SaveOutcome &outcome : outcomes) {
        QVERIFY(outcome.failure);
        QVERIFY2(outcome.failure->startsWith(QStringLiteral("保存书库信息失败：")),
            qPrintable(*outcome.failure));
    }
    // Both the title and the bookmark are undone, back to the last state known to be on disk.
    QCOMPARE(library->books(), books);
    QCOMPARE(readBytes(folder.index()), original);

    folder.fileSystem->clearFaults();
    // The library stays usable after the failure. The next save carries its own change only,
    // reports one outcome without the old failure, and doesn't bring the undone title back.
    library->markOpened(books.at(1).id(), Date(5));
    library->flush();
    const QList<BookLibrary::SaveOutcome> later = library->settleSaves();
    QCOMPARE(later.size(), 1);
    QVERIFY(!later.first().failure);
    QCOMPARE(library->books().at(0).title, books.at(0).title);
    QCOMPARE(readBytes(folder.index()), Book::encodeList(library->books()));
}

// The index on disk may still name a deleted book while its save has not landed: its copy
// stays until one has, and a delete whose save failed keeps both.
void LibraryStoreTest::backgroundDeleteKeepsFilesUntilSaved()
{
    LibraryFolder folder;
    const QList<Book> books = twoBooks();
    writeBytes(folder.index(), Book::encodeList(books));
    writeBytes(folder.bookFile(books.at(0).fileName), "copy");
    writeBytes(folder.bookFile(books.at(1).fileName), "copy");
    const auto library = folder.open();
    library->writeInBackground({});
    folder.fileSystem->failOn(Op::write, QStringLiteral("library.json"));
    library->deleteBook(books.at(0).id());
    library->flush();
    library->settleSaves();
    // Settling the failed delete puts the book back in its place.
    QCOMPARE(library->books(), books);
    folder.fileSystem->clearFaults();
    // A later save of another change succeeds. It mustn't carry out the file removal left over
    // from the failed delete, because the index it writes names that book again.
    library->markOpened(books.at(1).id(), Date(9));
    library->flush();
    QVERIFY(fileExists(folder.bookFile(books.at(0).fileName)));
    library->deleteBook(books.at(1).id());
    library->flush();
    // Once the save without the second book has landed, flush() is enough for its copy to go; no
    // settleSaves() is needed first. The first book's copy is still in use and stays.
    QVERIFY(!fileExists(folder.bookFile(books.at(1).fileName)));
    QVERIFY(fileExists(folder.bookFile(books.at(0).fileName)));
    QCOMPARE(readBytes(folder.index()), Book::encodeList(library->books()));
}

// Another program (a sync tool, a restore) damages the index while the library is open: the
// save that follows keeps those bytes aside and leaves the good backup alone.
void LibraryStoreTest::indexDamagedWhileRunningNeverReplacesBackup_data()
{
    QTest::addColumn<bool>("afterASave");
    QTest::addColumn<QString>("how");
    // Two times four rows. Before the first save the library knows the index from loading it, and
    // after a save from having written it; damage must be noticed from either starting point.
    for (const bool afterASave : { false, true }) {
        const char *when = afterASave ? "after a save" : "before the first save";
        for (const char *how : { "garbage written in place", "cut in half in place",
                 "garbage file moved in", "same size, other bytes" }) {
            QTest::addRow("%s, %s", how, when) << afterASave << QString::fromLatin1(how);
        }
    }
}

void LibraryStoreTest::indexDamagedWhileRunningNeverReplacesBackup()
{
    QFETCH(bool, afterASave);
    QFETCH(QString, how);

    LibraryFolder folder;
    const QList<Book> books = twoBooks();
    const QByteArray good = Book::encodeList(books);
    const QByteArray older = Book::encodeList(oneBook());
    writeBytes(folder.index(), good);
    writeBytes(folder.backup(), older);
    const auto library = folder.open();
    QVERIFY(library->didLoadValidIndex());
    QByteArray backupBefore = older;
    // An ordinary save first turns the loaded index into the backup, so from here on the backup to
    // protect is good and no longer older.
    if (afterASave) {
        library->updateTitle(books.at(0).id(), QStringLiteral("存过一次"));
        QCOMPARE(readBytes(folder.backup()), good);
        backupBefore = good;
    }

    const QByteArray current = readBytes(folder.index());
    QByteArray damaged;
    if (how == QLatin1String("garbage written in place")) {
        damaged = "not a book list";
        writeBytes(folder.index(), damaged);
    } else if (how == QLatin1String("cut in half in place")) {
        damaged = current.left(current.size() / 2);
        writeBytes(folder.index(), damaged);
    } else if (how == QLatin1String("garbage file moved in")) {
        damaged = "{\"id\":";
        writeBytes(folder.outside() + QStringLiteral("/elsewhere"), damaged);
        // Replaces the file under the index's name instead of changing its content, so the index
        // becomes another file and not just another size or time.
        QVERIFY(::rename(QFile::encodeName(folder.outside() + QStringLiteral("/elsewhere")),
                    QFile::encodeName(folder.index()))
            == 0);
    } else {
        damaged = current;
        // Swaps the closing bracket for a brace. The length is the same as before, so a comparison
        // of sizes alone would take the index for unchanged.
        damaged[damaged.size() - 1] = '}';
        writeBytes(folder.index(), damaged);
        // As another program would, later than our own write: not within the same tick of
        // the file system's clock, which is all a file's time can tell apart.
        QFile file(folder.index());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(
            QDateTime::currentDateTime().addSecs(1), QFileDevice::FileModificationTime));
    }

    // The change itself must succeed: the damaged bytes are kept aside, the backup isn't replaced,
    // and the new index has all books, since the library still holds them in memory.
    library->updateTitle(books.at(1).id(), QStringLiteral("损坏之后"));
    QCOMPARE(readBytes(folder.backup()), backupBefore);
    QCOMPARE(readBytes(folder.corrupt()), damaged);
    QCOMPARE(readBytes(folder.index()), Book::encodeList(library->books()));
    // The save after that is an ordinary one again.
    const QByteArray saved = readBytes(folder.index());
    library->updateTitle(books.at(1).id(), QStringLiteral("再存一次"));
    QCOMPARE(readBytes(folder.backup()), saved);
    QCOMPARE(readBytes(folder.corrupt()), damaged);
}

// The damaged bytes could not be kept aside: with a backup that decodes the save goes on and
// the backup stays; without one the save fails and the damaged index is all that is left.
void LibraryStoreTest::damagedIndexWithoutCorruptCopy_data()
{
    QTest::addColumn<QByteArray>("backup");
    QTest::addColumn<bool>("saves");
    // A backup that decodes is a way back, so the damaged index may be given up. In the other two
    // rows the damaged bytes are the last trace on disk, and the save must refuse to write over
    // them.
    QTest::newRow("backup decodes") << Book::encodeList(oneBook()) << true;
    QTest::newRow("backup damaged too") << QByteArray("[{") << false;
    QTest::newRow("no backup") << missing << false;
}

void LibraryStoreTest::damagedIndexWithoutCorruptCopy()
{
    QFETCH(QByteArray, backup);
    QFETCH(bool, saves);

    LibraryFolder folder;
    const QList<Book> books = twoBooks();
    writeBytes(folder.index(), Book::encodeList(books));
    if (backup != missing)
        writeBytes(folder.backup(), backup);
    const auto library = folder.open();
    // The load was valid; the damage comes afterwards, so the save has to discover it and then
    // can't move the bytes aside.
    writeBytes(folder.index(), "damaged");
    folder.fileSystem->failOn(Op::rename, QStringLiteral(".corrupt"));

    const auto error
        = libraryErrorOf([&] { library->updateTitle(books.at(0).id(), QStringLiteral("新题")); });
    QCOMPARE(!error, saves);
    QCOMPARE(readBytes(folder.backup()), backup);
    QVERIFY(!fileExists(folder.corrupt()));
    if (saves) {
        QCOMPARE(readBytes(folder.index()), Book::encodeList(library->books()));
    } else {
        QCOMPARE(error->kind(), BookLibraryError::Kind::persistenceFailed);
        QCOMPARE(readBytes(folder.index()), QByteArray("damaged"));
        QCOMPARE(library->books(), books);
    }
    // Counts files, hidden ones included, but no folders: the index alone, or the index and the
    // backup. A temporary file left behind by the save, whether it failed or not, would raise the
    // number.
    QCOMPARE(QDir(folder.root()).entryList(QDir::Files | QDir::Hidden).size(),
        backup == missing ? 1 : 2);
}

// The old index becomes the backup as it is: its file is not read or written again.
void LibraryStoreTest::backupIsTheOldIndexNotACopy()
{
    LibraryFolder folder;
    const QList<Book> books = twoBooks();
    const QByteArray good = Book::encodeList(books);
    writeBytes(folder.index(), good);
    const auto library = folder.open();
    const auto before = folder.fileSystem->stamp(folder.index());
    QVERIFY(before);
    // Forgets the calls made while loading, so the counts below belong to the one save.
    folder.fileSystem->clearCalls();

    library->updateTitle(books.at(0).id(), QStringLiteral("新题"));
    QCOMPARE(readBytes(folder.backup()), good);
    const auto backup = folder.fileSystem->stamp(folder.backup());
    QVERIFY(backup);
    // The same inode means that the backup is the very file that was the index. The single write
    // counted below is the new index; a copied backup would need a read and a second write.
    QCOMPARE(backup->inode, before->inode);
    QCOMPARE(folder.fileSystem->calls(Op::read), 0);
    QCOMPARE(folder.fileSystem->calls(Op::write), 1);
    QCOMPARE(folder.fileSystem->calls(Op::write, QStringLiteral(".bak")), 0);
}

// What no file operation of ours throws (out of memory, here) ends as an unreadable file.
void LibraryStoreTest::foreignFailuresAtLoad_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("withBackup");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<bool>("fromBackup");
    QTest::addColumn<bool>("failed");
    // The loaded column counts books: 0 for none, 1 for the backup's single book. The index holds
    // two, so a 1 can only have come from the backup.
    QTest::newRow("index, no backup")
        << QStringLiteral("library.json") << false << 0 << false << true;
    QTest::newRow("index, good backup")
        << QStringLiteral("library.json") << true << 1 << true << false;
    QTest::newRow("backup, index damaged")
        << QStringLiteral("library.json.bak") << true << 0 << false << true;
}

void LibraryStoreTest::foreignFailuresAtLoad()
{
    QFETCH(QString, failing);
    QFETCH(bool, withBackup);
    QFETCH(int, loaded);
    QFETCH(bool, fromBackup);
    QFETCH(bool, failed);

    LibraryFolder folder;
    // When the backup is the file that fails, the index has to be damaged, or the load would be
    // content with it and not read the backup at all.
    writeBytes(folder.index(),
        failing.endsWith(QStringLiteral(".bak")) ? QByteArray("damaged")
                                                 : Book::encodeList(twoBooks()));
    if (withBackup)
        writeBytes(folder.backup(), Book::encodeList(oneBook()));
    folder.fileSystem->failOn(Op::read, failing, 0, FaultyFileSystem::Throws::outOfMemory);

    // open() must return a library here. An exception of a foreign type that got past the load
    // would end the test, just as it would end a program at its start.
    const auto library = folder.open();
    QCOMPARE(library->books().size(), loaded);
    QCOMPARE(library->didRecoverFromBackup(), fromBackup);
    QCOMPARE(library->didFailToLoadIndex(), failed);
}

// A save killed midway leaves its temporary file beside the index; only those names go.
void LibraryStoreTest::strayTemporaryFilesRemoved()
{
    LibraryFolder folder;
    writeBytes(folder.index(), Book::encodeList(twoBooks()));
    // One leftover for each of the three files a save or recovery puts in place: the file's name,
    // a dot, and six letters or digits.
    const QStringList stray = { QStringLiteral("library.json.aB3xYz"),
        QStringLiteral("library.json.bak.Q9w2Ek"), QStringLiteral("library.json.corrupt.ZZZZZZ") };
    // Near misses that have to stay: five or seven characters, a hyphen among the six, another
    // base name, an extra part in the middle. "library.json.backup" does end in six letters and
    // must be spared all the same, since a user may well have named a file so.
    const QStringList others = { QStringLiteral("library.json.bak"),
        QStringLiteral("library.json.backup"), QStringLiteral("library.json.aB3xY"),
        QStringLiteral("library.json.aB3xYz7"), QStringLiteral("library.json.ab-xyz"),
        QStringLiteral("other.json.aB3xYz"), QStringLiteral("library.json.notes.aB3xYz") };
    for (const QString &name : stray + others)
        writeBytes(folder.root() + u'/' + name, "[");
    // This name has the right shape too, but it is a folder, and only files may be removed.
    QVERIFY(QDir().mkpath(folder.root() + QStringLiteral("/library.json.Folder")));

    const auto library = folder.open();
    // Opening removes nothing; the leftovers go only when the removal is asked for.
    QCOMPARE(fileExists(folder.root() + QStringLiteral("/library.json.aB3xYz")), true);
    QStringList removed = library->removeStrayTemporaryFiles();
    removed.sort();
    QStringList expected = stray;
    expected.sort();
    QCOMPARE(removed, expected);
    for (const QString &name : stray)
        QVERIFY(!fileExists(folder.root() + u'/' + name));
    for (const QString &name : others)
        QVERIFY2(fileExists(folder.root() + u'/' + name), qPrintable(name));
    QVERIFY(QFileInfo(folder.root() + QStringLiteral("/library.json.Folder")).isDir());
    QCOMPARE(library->books().size(), 2);
}

// With too little address space for the decoder's threads, a large index still decodes (on
// the threads that did start) instead of ending the process. Run in a child, whose limit
// can't touch the test's own threads; sanitizers reserve far more than any limit allows.
void LibraryStoreTest::largeIndexDecodesWhenThreadsCannotStart()
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The test for __has_feature has to be nested: a compiler without it couldn't parse the call if
// both stood in one condition. The macro carries the answer to the check below, which also covers
// compilers that define __SANITIZE_ADDRESS__ or __SANITIZE_THREAD__.
#define QUILLMERE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(QUILLMERE_SANITIZED)
    QSKIP("the address space limit can't be used under a sanitizer");
#else
    QList<Book> books;
    for (int i = 0; i < 6000; ++i)
        books.append(makeBook(QStringLiteral("第%1本").arg(i)));
    const QByteArray bytes = Book::encodeList(books);
    QVERIFY(bytes.size() > (1 << 20));
    // Empties the stdio buffers before the fork; the child would otherwise inherit a copy of
    // pending output that could be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child leaves through _exit only, so it runs no destructors and reports no test results
    // of its own. Its exit status is all the parent learns: 0 for all books decoded, 1 for a wrong
    // result, 2 for too little memory, 3 for a limit that couldn't be set.
    if (child == 0) {
        // An abort must end the child at once, not start the test library's crash report.
        std::signal(SIGABRT, SIG_DFL);
        long pages = 0;
        // The first number in statm is the size of the process's address space in pages, the same
        // quantity that RLIMIT_AS limits.
        if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        if (pages <= 0)
            ::_exit(3);
        // Room for the decoded books, not for a thread's stack (8 MiB each).
        const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (6 << 20);
        const struct rlimit cap = { limit, limit };
        if (::setrlimit(RLIMIT_AS, &cap) != 0)
            ::_exit(3);
        int status = 1;
        // A std::system_error from a thread that can't start isn't caught here. If the decoder let
        // one out, the child would end in SIGABRT, and the parent would see that it didn't exit
        // normally.
        try {
            status = decodeBookList(bytes).size() == books.size() ? 0 : 1;
        } catch (const std::bad_alloc &) {
            status = 2; // not even the books fit: the limit is too tight to tell anything
        } catch (const Error &) {
            status = 1;
        }
        ::_exit(status);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // Has to come before WEXITSTATUS is used, which means something only for a child that exited
    // and wasn't ended by a signal.
    QVERIFY2(WIFEXITED(status), "the decoder ended the process");
    if (WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 3)
        QSKIP("this machine's memory layout leaves no room for the test");
    QCOMPARE(WEXITSTATUS(status), 0);
#endif
}

// A save killed between its two moves leaves the backup and the index one file; at the next
// start they are made two, so damage written into the index can't reach the backup.
void LibraryStoreTest::backupLinkedToIndexIsMadeApart()
{
    LibraryFolder folder;
    const QByteArray good = Book::encodeList(twoBooks());
    writeBytes(folder.index(), good);
    // Builds the state by hand with a hard link: two names, one file, so bytes written through
    // either name show under both.
    QCOMPARE(::link(QFile::encodeName(folder.index()).constData(),
                 QFile::encodeName(folder.backup()).constData()),
        0);
    const auto library = folder.open();
    QCOMPARE(library->books().size(), 2);
    // Changes the index's file without replacing it. Had open() left the two names on one file,
    // the backup would now read "damaged in place" as well.
    writeBytes(folder.index(), "damaged in place");
    QCOMPARE(readBytes(folder.backup()), good);
}

// Written from thousands of parts, more than one system call takes at once.
void LibraryStoreTest::largeSaveIsTheEncodedList()
{
    LibraryFolder folder;
    QList<Book> books;
    for (int i = 0; i < 5000; ++i)
        books.append(makeBook(QStringLiteral("第%1本").arg(i)));
    writeBytes(folder.index(), Book::encodeList(books));
    const auto library = folder.open();
    // Changes only the last of 5000 books, so the save has to put the whole list together again
    // with a new end. Parts dropped, repeated or cut short on the way would show in the
    // comparison.
    library->updateTitle(books.at(4999).id(), QStringLiteral("最后一本"));
    QCOMPARE(readBytes(folder.index()), Book::encodeList(library->books()));
    QCOMPARE(readBytes(folder.backup()), Book::encodeList(books));
}

// Gives the test a main() with a QCoreApplication, so no display is needed. The class with
// Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included after it.
QTEST_GUILESS_MAIN(LibraryStoreTest)
#include "tst_librarystore.moc"

/*
 * Tests importing a file into the library: the record it makes, the copy it stores, how duplicates
 * are recognised, and what remains after a failure. Each test sets up its own LibraryFolder,
 * writes source files outside the library, opens the library and imports, then compares the
 * returned book, the books in memory, the books folder and the index on disk. Failures come from
 * FaultyFileSystem or from real conditions such as a FIFO, a file size limit or a file in a
 * folder's place. Anything the library should find on loading must be written before open() is
 * called.
 */
#include "LibraryFixture.h"

#include "ContentHasher.h"
#include "FileSystemError.h"
#include "UuidText.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

#include <sys/stat.h>

using namespace quillmere;
using Op = FaultyFileSystem::Op;

// Lets an optional encoding be a column type in the QTest data tables below.
Q_DECLARE_METATYPE(std::optional<TextEncoding>)

class LibraryImportTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls the slot ending in _data first to fill a table, then runs the slot of the plain
    // name once for each row. The pairing is by name alone, so both must be renamed together.
    void importsByExtensionAndName_data();
    void importsByExtensionAndName();
    void newBookFields();
    void sourcesOfAnySizeCarryTheirHash_data();
    void sourcesOfAnySizeCarryTheirHash();
    void textEncodingKeptForTextOnly_data();
    void textEncodingKeptForTextOnly();
    void unsupportedFormatMessages_data();
    void unsupportedFormatMessages();
    void nonRegularSourcesAreMissing_data();
    void nonRegularSourcesAreMissing();
    void duplicateNamesCurrentTitle();
    void allowDuplicatesKeepsBoth();
    void duplicateTestWithStoredCopies_data();
    void duplicateTestWithStoredCopies();
    void unhashableSourceImportsWithoutHash();
    void unreadableStoredCopyIsTriedOnce();
    void failedSaveLeavesNoCopyAndNoRecord();
    void failedCopyLeavesNoRecord();
    void failingDiskKeepsTheSystemsReason();
    void folderCreationFailureIsThrownUnchanged();
};

// Writes a source file and returns its path. The same name gives the same path, so a second call
// with it replaces the earlier contents.
static QString source(const LibraryFolder &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.outside() + QStringLiteral("/src/") + name;
    writeBytes(path, bytes);
    return path;
}

// Hidden entries are listed too, so a leftover whose name starts with a dot would show up. A
// folder that does not exist gives an empty list, which lets tests ask before anything has been
// stored.
static QStringList bookFolderEntries(const LibraryFolder &folder)
{
    return QDir(folder.books()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

void LibraryImportTest::importsByExtensionAndName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("title");
    QTest::newRow("upper-case TXT") << "小说.TXT" << int(BookFormat::txt) << "小说";
    QTest::newRow("mixed-case pdf") << "Paper.Pdf" << int(BookFormat::pdf) << "Paper";
    QTest::newRow("epub") << "book.epub" << int(BookFormat::epub) << "book";
    QTest::newRow("only the last extension goes") << "上.下.txt" << int(BookFormat::txt) << "上.下";
    QTest::newRow("name trimmed") << "  \t红楼梦 .txt" << int(BookFormat::txt) << "红楼梦";
    // The spaces count as a name, so .txt is still an extension here, and the title falls back to
    // the placeholder once trimming leaves nothing. Compare the bare ".txt" among the unsupported
    // names.
    QTest::newRow("only spaces") << "   .txt" << int(BookFormat::txt) << "未命名";
    QTest::newRow("ideographic space only") << "\u3000.pdf" << int(BookFormat::pdf) << "未命名";
}

void LibraryImportTest::importsByExtensionAndName()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(QString, title);

    LibraryFolder folder;
    const auto library = folder.open();
    const Book book = library->importBook(source(folder, name, "content"), false, std::nullopt);
    // The table carries formats as plain ints, so both sides are converted before comparing.
    QCOMPARE(int(BookFormat::Value(book.format)), format);
    QCOMPARE(book.title, title);
    const QString extension = BookFormat(BookFormat::Value(format)).fileExtension();
    // The stored name is built from the identifier and the format's own extension, not from the
    // source's name: "小说.TXT" adds neither its title nor its upper-case spelling to the books
    // folder.
    QCOMPARE(book.fileName, uuidText(book.id()) + u'.' + extension);
    QCOMPARE(readBytes(folder.bookFile(book.fileName)), QByteArray("content"));
    QCOMPARE(library->books().size(), 1);
    // The returned book must equal the one the library keeps, field for field, so a caller can use
    // it without looking it up again.
    QCOMPARE(library->books().first(), book);
    QCOMPARE(library->fileURL(book), folder.bookFile(book.fileName));
}

void LibraryImportTest::newBookFields()
{
    LibraryFolder folder;
    const auto library = folder.open();
    const QByteArray bytes(300, 'x');
    const Book book = library->importBook(
        source(folder, QStringLiteral("a.txt"), bytes), false, TextEncoding::big5);
    QCOMPARE(book.contentHash, ContentHasher::sha256(bytes));
    // The expected time is a constant, so the library opened by the fixture cannot be taking it
    // from the wall clock.
    QCOMPARE(book.addedAt, Date(800000000.5));
    QCOMPARE(book.author, std::nullopt);
    QCOMPARE(book.lastOpenedAt, std::nullopt);
    QCOMPARE(book.progress, 0.0);
    QCOMPARE(book.location, 0);
    QCOMPARE(book.totalLocations, std::nullopt);
    QCOMPARE(book.epubLocator, std::nullopt);
    QVERIFY(book.bookmarks.isEmpty());
    QVERIFY(book.notes.isEmpty());
    QCOMPARE(book.coverFileName, std::nullopt);
    QCOMPARE(book.metadataUpdatedAt, std::nullopt);
    QCOMPARE(library->coverURL(book), std::nullopt);
    QVERIFY(book.fileName.endsWith(QLatin1String(".txt")));
    // The first 36 characters are the identifier's text, 32 hex digits and 4 hyphens. Comparing
    // them with their upper-case form pins the letter case, which matters where file names are
    // case-sensitive.
    QCOMPARE(book.fileName.left(36), book.fileName.left(36).toUpper());
}

void LibraryImportTest::sourcesOfAnySizeCarryTheirHash_data()
{
    QTest::addColumn<qsizetype>("size");
    // An empty file is a valid source: it gets the hash of zero bytes, not a missing hash.
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("3 MiB") << qsizetype(3 * 1024 * 1024);
}

void LibraryImportTest::sourcesOfAnySizeCarryTheirHash()
{
    QFETCH(qsizetype, size);
    QByteArray bytes(size, Qt::Uninitialized);
    // Fills the source with varied bytes, so a cut or shifted copy is unlikely to pass: index 0
    // gives 0, index 1 gives 7919 >> 3 = 989, kept as the low byte 221. For 3 MiB the product
    // reaches about 25 billion, so the index needs a 64-bit type.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7919) >> 3);
    LibraryFolder folder;
    const auto library = folder.open();
    const Book book
        = library->importBook(source(folder, QStringLiteral("b.epub"), bytes), false, {});
    // The expected hash is worked out with Qt directly rather than with ContentHasher, so a
    // mistake there cannot hide itself. It also fixes the stored form as lower-case hex.
    QCOMPARE(book.contentHash,
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    QCOMPARE(readBytes(folder.bookFile(book.fileName)), bytes);
}

void LibraryImportTest::textEncodingKeptForTextOnly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<TextEncoding>>("given");
    QTest::addColumn<std::optional<TextEncoding>>("stored");
    const std::optional<TextEncoding> none;
    QTest::newRow("txt with gb18030")
        << "a.txt" << std::optional<TextEncoding>(TextEncoding::gb18030)
        << std::optional<TextEncoding>(TextEncoding::gb18030);
    QTest::newRow("txt automatic") << "a.txt" << none << none;
    // An encoding given for a PDF or EPUB is dropped without an error, so a caller may pass its
    // choice along whatever the file turns out to be.
    QTest::newRow("pdf with utf8")
        << "a.pdf" << std::optional<TextEncoding>(TextEncoding::utf8) << none;
    QTest::newRow("epub with big5")
        << "a.epub" << std::optional<TextEncoding>(TextEncoding::big5) << none;
}

void LibraryImportTest::textEncodingKeptForTextOnly()
{
    QFETCH(QString, name);
    QFETCH(std::optional<TextEncoding>, given);
    QFETCH(std::optional<TextEncoding>, stored);
    LibraryFolder folder;
    const auto library = folder.open();
    const Book book = library->importBook(source(folder, name, "x"), false, given);
    QCOMPARE(book.textEncoding, stored);
}

void LibraryImportTest::unsupportedFormatMessages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("mobi") << "book.mobi"
                          << "不支持的文件格式：.mobi。目前支持 TXT、PDF 和 EPUB。";
    QTest::newRow("extension kept unaltered")
        << "book.MOBI"
        << "不支持的文件格式：.MOBI。目前支持 TXT、PDF 和 EPUB。";
    // The message puts its own dot before the extension, so an empty extension leaves a lone dot.
    QTest::newRow("no extension") << "README"
                                  << "不支持的文件格式：.。目前支持 TXT、PDF 和 EPUB。";
    // The leading dot belongs to the name, so this is refused although the text after it spells a
    // supported format.
    QTest::newRow("hidden name has no extension")
        << ".txt"
        << "不支持的文件格式：.。目前支持 TXT、PDF 和 EPUB。";
    QTest::newRow("trailing dot") << "book."
                                  << "不支持的文件格式：.。目前支持 TXT、PDF 和 EPUB。";
}

void LibraryImportTest::unsupportedFormatMessages()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    LibraryFolder folder;
    const auto library = folder.open();
    // The format is checked before the file is even looked for.
    const auto error = libraryErrorOf([&] {
        library->importBook(folder.outside() + QStringLiteral("/nowhere/") + name, false, {});
    });
    QVERIFY(error);
    QCOMPARE(error->kind(), BookLibraryError::Kind::unsupportedFormat);
    QCOMPARE(error->localizedDescription(), message);
    // Neither opening the library nor a refused import may create its folder.
    QVERIFY(!fileExists(folder.root()));
}

void LibraryImportTest::nonRegularSourcesAreMissing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no file") << "none";
    QTest::newRow("folder named x.txt") << "folder";
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
    // import has to look at the kind of file before opening it, or the test would hang.
    QTest::newRow("FIFO named x.txt") << "fifo";
    QTest::newRow("dangling link named x.txt") << "link";
}

void LibraryImportTest::nonRegularSourcesAreMissing()
{
    QFETCH(QString, kind);
    LibraryFolder folder;
    const QString path = folder.outside() + QStringLiteral("/x.txt");
    // Each branch puts something other than a regular file at the path; "none" matches no branch
    // and leaves the path empty.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(folder.outside() + QStringLiteral("/gone.txt"), path));

    const auto library = folder.open();
    QElapsedTimer timer;
    timer.start();
    const auto error = libraryErrorOf([&] { library->importBook(path, false, {}); });
    QVERIFY(timer.elapsed() < 5000);
    QVERIFY(error);
    QCOMPARE(error->kind(), BookLibraryError::Kind::sourceMissing);
    QCOMPARE(error->localizedDescription(), QStringLiteral("找不到要导入的文件。"));
    QVERIFY(library->books().isEmpty());
    QVERIFY(!fileExists(folder.root()));
}

void LibraryImportTest::duplicateNamesCurrentTitle()
{
    LibraryFolder folder;
    const auto library = folder.open();
    // The two sources share their bytes but neither name nor extension, so the second can only be
    // recognised by its content.
    const Book first
        = library->importBook(source(folder, QStringLiteral("原名.txt"), "same"), false, {});
    library->updateTitle(first.id(), QStringLiteral("新名字"));
    // Taken after the title change, so the comparison below shows only what the refused import
    // did.
    const QByteArray indexBefore = readBytes(folder.index());

    const auto error = libraryErrorOf([&] {
        library->importBook(source(folder, QStringLiteral("另一个.pdf"), "same"), false, {});
    });
    QVERIFY(error);
    // The error must carry the title as it is now, not "原名" from the first import.
    QCOMPARE(*error, BookLibraryError::duplicate(QStringLiteral("新名字")));
    QCOMPARE(error->localizedDescription(), QStringLiteral("书架里已经有这本书：新名字"));
    QCOMPARE(library->books().size(), 1);
    QCOMPARE(readBytes(folder.index()), indexBefore);
    QCOMPARE(bookFolderEntries(folder), QStringList{ first.fileName });
}

void LibraryImportTest::allowDuplicatesKeepsBoth()
{
    LibraryFolder folder;
    const auto library = folder.open();
    const QString path = source(folder, QStringLiteral("a.txt"), "same bytes");
    const Book first = library->importBook(path, false, {});
    const Book second = library->importBook(path, true, {});
    QVERIFY(first.id() != second.id());
    QVERIFY(first.fileName != second.fileName);
    // Allowing duplicates skips the refusal, not the hashing: the second record still carries the
    // hash.
    QCOMPARE(second.contentHash, first.contentHash);
    QCOMPARE(library->books().size(), 2);
    QCOMPARE(bookFolderEntries(folder).size(), 2);
}

void LibraryImportTest::duplicateTestWithStoredCopies_data()
{
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QByteArray>("storedBytes");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("unhashed copy with the same bytes") << "OLD.txt" << QByteArray("same") << true;
    QTest::newRow("unhashed copy with other bytes") << "OLD.txt" << QByteArray("other") << false;
    // "<missing>" is a marker for the test body, which then writes no stored copy at all.
    QTest::newRow("unhashed copy missing") << "OLD.txt" << QByteArray("<missing>") << false;
    // Names from the index never reach outside the books folder, not even to be read.
    QTest::newRow("name leaving the folder") << "../same.txt" << QByteArray("same") << false;
}

void LibraryImportTest::duplicateTestWithStoredCopies()
{
    QFETCH(QString, storedName);
    QFETCH(QByteArray, storedBytes);
    QFETCH(bool, duplicate);

    LibraryFolder folder;
    // This record has no content hash, so the library can only compare it by reading its stored
    // copy.
    Book stored = makeBook(QStringLiteral("旧书"));
    stored.fileName = storedName;
    writeBytes(folder.index(), Book::encodeList({ stored }));
    // The folder must exist before the copy is written: a path through "Books/.." does not resolve
    // without it.
    QVERIFY(QDir().mkpath(folder.books()));
    if (storedBytes != "<missing>")
        writeBytes(QDir(folder.books()).filePath(storedName), storedBytes);

    const auto library = folder.open();
    const auto error = libraryErrorOf(
        [&] { library->importBook(source(folder, QStringLiteral("新.txt"), "same"), false, {}); });
    if (duplicate) {
        QVERIFY(error);
        QCOMPARE(*error, BookLibraryError::duplicate(QStringLiteral("旧书")));
    } else {
        QVERIFY(!error);
        // The new book comes after the stored one, so first() below still means the old record.
        QCOMPARE(library->books().size(), 2);
    }
    // Hashes found this way are not stored.
    QCOMPARE(library->books().first().contentHash, std::nullopt);
}

// One import of many files into a library whose old copies are gone: each missing copy is
// tried once, not once for every file imported.
void LibraryImportTest::unreadableStoredCopyIsTriedOnce()
{
    LibraryFolder folder;
    Book missing = makeBook(QStringLiteral("旧书"));
    missing.fileName = QStringLiteral("GONE.txt");
    Book present = makeBook(QStringLiteral("另一本"));
    present.fileName = QStringLiteral("HERE.txt");
    writeBytes(folder.index(), Book::encodeList({ missing, present }));
    QVERIFY(QDir().mkpath(folder.books()));
    writeBytes(folder.bookFile(present.fileName), "其他");

    const auto library = folder.open();
    // The same list goes to every prepareImport call. The counts below hold only if what one call
    // learns about a stored copy, including that it cannot be read, is still known to the next.
    QList<BookLibrary::KnownContent> known = library->knownContents();
    for (int i = 0; i < 4; ++i) {
        // The sources hold "0" to "3", which differ from each other and from the copy that is
        // present, so none is refused and each has to be checked against the stored books.
        const QString path
            = source(folder, QStringLiteral("新%1.txt").arg(i), QByteArray::number(i));
        library->prepareImport(path, false, std::nullopt, known);
    }
    // Opens are logged before the real file system is asked, so the failed attempt on the missing
    // copy counts as well. Trying again for each file would give 4.
    QCOMPARE(folder.fileSystem->calls(Op::open, QStringLiteral("Books/GONE.txt")), 1);
    QCOMPARE(folder.fileSystem->calls(Op::open, QStringLiteral("Books/HERE.txt")), 1);
    // A later file with the same bytes as a copy that was read is still a duplicate.
    const QString same = source(folder, QStringLiteral("同.txt"), "其他");
    const auto error
        = libraryErrorOf([&] { library->prepareImport(same, false, std::nullopt, known); });
    QVERIFY(error);
    QCOMPARE(*error, BookLibraryError::duplicate(QStringLiteral("另一本")));
}

void LibraryImportTest::unhashableSourceImportsWithoutHash()
{
    LibraryFolder folder;
    const auto library = folder.open();
    const QString path = source(folder, QStringLiteral("a.txt"), "same");
    library->importBook(path, false, {});
    // Set after the first import, so that one has its hash. The suffix matches the source but not
    // the stored copies, and the second import's read of the source fails after its 4 bytes.
    folder.fileSystem->failOn(Op::readMidway, QStringLiteral("src/a.txt"));
    const Book second = library->importBook(path, false, {});
    // Without a hash the source cannot be matched with the first book, so it is imported although
    // duplicates are not allowed.
    QCOMPARE(second.contentHash, std::nullopt);
    QCOMPARE(library->books().size(), 2);
    // The copy is made by copyFile, which the read fault does not touch, so it is whole even
    // though hashing failed.
    QCOMPARE(readBytes(folder.bookFile(second.fileName)), QByteArray("same"));
}

void LibraryImportTest::failedSaveLeavesNoCopyAndNoRecord()
{
    LibraryFolder folder;
    const auto library = folder.open();
    // One successful import first, so the index and the books folder have contents that a careless
    // clean-up could damage.
    library->importBook(source(folder, QStringLiteral("first.txt"), "1"), false, {});
    const QByteArray indexBefore = readBytes(folder.index());
    const QList<Book> booksBefore = library->books();
    const QStringList entriesBefore = bookFolderEntries(folder);

    // The suffix matches the index itself but not its backup, whose path ends in ".bak".
    folder.fileSystem->failOn(Op::write, QStringLiteral("library.json"));
    const auto error = libraryErrorOf(
        [&] { library->importBook(source(folder, QStringLiteral("second.txt"), "2"), false, {}); });
    QVERIFY(error);
    QCOMPARE(error->kind(), BookLibraryError::Kind::persistenceFailed);
    QVERIFY(error->localizedDescription().startsWith(QStringLiteral("保存书库信息失败：")));
    // A failed save must leave all three as they were: the books in memory, the stored copies and
    // the index on disk.
    QCOMPARE(library->books(), booksBefore);
    QCOMPARE(bookFolderEntries(folder), entriesBefore);
    QCOMPARE(readBytes(folder.index()), indexBefore);
}

void LibraryImportTest::failedCopyLeavesNoRecord()
{
    LibraryFolder folder;
    const auto library = folder.open();
    // With no suffix the fault hits every copy. The injected error names the destination, so the
    // source's name in the message below has to be put there by the library.
    folder.fileSystem->failOn(Op::copy);
    const auto error = libraryErrorOf(
        [&] { library->importBook(source(folder, QStringLiteral("a.epub"), "e"), false, {}); });
    QVERIFY(error);
    QCOMPARE(error->kind(), BookLibraryError::Kind::copyFailed);
    QVERIFY(error->localizedDescription().startsWith(QStringLiteral("复制文件失败：")));
    // The user's file is named, never the copy's inner name.
    QCOMPARE(error->localizedDescription(),
        QStringLiteral("复制文件失败：无法复制文件“a.epub”：injected failure"));
    QVERIFY(library->books().isEmpty());
    // No index at all shows that the import stopped at the copy and did not go on to save.
    QVERIFY(!fileExists(folder.index()));
    QVERIFY(bookFolderEntries(folder).isEmpty());
}

// A full disk or an over-long file must keep the system's reason, not "Unknown error".
void LibraryImportTest::failingDiskKeepsTheSystemsReason()
{
    // Checks the wording for a full disk without needing one. Only the file's name is shown, not
    // its folder.
    QCOMPARE(FileSystemError::fromErrno(
                 FileSystemError::Operation::write, QStringLiteral("/x/library.json.bak"), ENOSPC)
                 .localizedDescription(),
        QStringLiteral("无法写入文件“library.json.bak”：磁盘空间不足"));

    LibraryFolder folder;
    const auto library = folder.open();
    // The 256 KiB source is written before the limit is lowered; afterwards this process could not
    // write it.
    const QString path = source(folder, QStringLiteral("大书.txt"), QByteArray(256 * 1024, 'a'));
    struct rlimit previous
    {
    };
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default SIGXFSZ ends the process when a write passes the size limit. With the signal
    // ignored, the write fails with EFBIG instead, which is the error this test needs.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = previous;
    // Only the soft limit is lowered, to a quarter of the source's size. The hard limit stays, so
    // the old value can be restored without privileges.
    limited.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto error = libraryErrorOf([&] { library->importBook(path, false, {}); });
    // Restored before any check on the result: a failing QVERIFY returns from the function at
    // once, and the limit would then stay in force for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, oldHandler);
    QVERIFY(error);
    QCOMPARE(error->localizedDescription(),
        QStringLiteral("复制文件失败：无法复制文件“大书.txt”：")
            + FileSystemError::errnoReason(EFBIG));
    // A copy cut short by the limit must not stay behind in the books folder.
    QVERIFY(bookFolderEntries(folder).isEmpty());
}

void LibraryImportTest::folderCreationFailureIsThrownUnchanged()
{
    LibraryFolder folder;
    // A file where the books folder belongs: a real failure.
    writeBytes(folder.books(), "in the way");
    // Opening must succeed with the obstacle in place; the failure belongs to the import, which
    // needs the folder.
    const auto library = folder.open();
    const QString path = source(folder, QStringLiteral("a.txt"), "a");
    // Unlike a failed copy, which is reported as a BookLibraryError of kind copyFailed, this error
    // reaches the caller as the FileSystemError itself.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, library->importBook(path, false, {}));
    QVERIFY(library->books().isEmpty());
    QVERIFY(!fileExists(folder.index()));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(LibraryImportTest)
#include "tst_libraryimport.moc"

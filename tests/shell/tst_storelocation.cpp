/*
 * Builds small library layouts in a temporary folder and checks which one StoreLocation::choose
 * picks and what it does to the disk. init gives each test empty support and documents folders,
 * and makeOlderLayout fills them with an index and a books folder. snapshot is taken before and
 * after the call, so a test can prove that nothing was touched beyond what it expects. To break
 * off a move, choose is given FailingOperations, which lets one step fail and leaves the rest
 * real. verifyOlderLayout and verifyNewLayout check the location that comes back.
 */
#include "store/StoreFileOperations.h"
#include "store/StoreLocation.h"

#include "Book.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <filesystem>
#include <sys/stat.h>

using namespace quillmere;

namespace {

// Fails one chosen step of the move; every other step is the real one.
class FailingOperations : public StoreFileOperations
{
public:
    // Takes "staging", "books copy", "index copy" or "rename", the words used in
    // failedMoveKeepsTheOlderLayout_data. Another word matches no step, so nothing would fail.
    explicit FailingOperations(QString failing)
        : m_failing(std::move(failing))
    {
    }

    bool createFolder(const QString &path) override
    {
        return m_failing != QLatin1String("staging") && StoreFileOperations::createFolder(path);
    }
    bool copyFolder(const QString &from, const QString &to) override
    {
        if (m_failing == QLatin1String("books copy")) {
            // Fail half way, as a full disk would: part of the copy is already there.
            QDir().mkpath(to);
            // a.txt is one of the files makeOlderLayout writes, so the move has a partly filled
            // folder to clear away when it gives up.
            QFile::copy(from + QStringLiteral("/a.txt"), to + QStringLiteral("/a.txt"));
            return false;
        }
        return StoreFileOperations::copyFolder(from, to);
    }
    bool copyFile(const QString &from, const QString &to) override
    {
        return m_failing != QLatin1String("index copy") && StoreFileOperations::copyFile(from, to);
    }
    bool moveFolderNoReplace(const QString &from, const QString &to) override
    {
        return m_failing != QLatin1String("rename")
            && StoreFileOperations::moveFolderNoReplace(from, to);
    }

private:
    QString m_failing;
};

// Every entry under a folder with its bytes (or its link target), to prove nothing changed.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    // Keys are relative to root, so two folders in different places compare equal when their
    // contents do, as the older and the new books folder must after a move.
    QMap<QString, QByteArray> entries;
    // Hidden brings in dot names, and System brings in FIFOs and dangling links, which Qt would
    // otherwise leave out. Links to folders are listed but not entered.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = QDir(root).relativeFilePath(path);
        // Asked first, because isDir follows a link: a link to a folder would otherwise be
        // recorded as a folder, and swapping one for the other would go unseen.
        if (info.isSymLink()) {
            entries.insert(relative, "-> " + info.symLinkTarget().toUtf8());
        } else if (info.isDir()) {
            entries.insert(relative, "<dir>");
        } else if (!std::filesystem::is_regular_file(QFile::encodeName(path).toStdString())) {
            // Recorded by its presence only, since opening a FIFO that has no writer would block
            // the test for good.
            entries.insert(relative, "<special>");
        } else {
            QFile file(path);
            // An unreadable file keeps its entry under a marker, so it does not look as if it were
            // missing.
            entries.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : "<unread>");
        }
    }
    return entries;
}

// The id is random, so two calls give different bytes. A test that wants to compare the index
// later has to keep a snapshot and not call this again.
QByteArray validIndex()
{
    const Book book(QUuid::createUuid(), QStringLiteral("桃花源记"), std::nullopt, BookFormat::txt,
        QStringLiteral("A.txt"), Date(1000), std::nullopt, 0, 0, std::nullopt, std::nullopt, {}, {},
        std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    return Book::encodeList({ book });
}

// Creates the missing parent folders and replaces a file that is already there. A short write
// counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class StoreLocationTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void freshStartCreatesNothing();
    void movesTheOlderLayout();
    void indexWithoutTheBooksFolderIsNotOurs_data();
    void indexWithoutTheBooksFolderIsNotOurs();
    void existingRootKeepsTheOlderLayout();
    void olderIndexNotWorthMoving_data();
    void olderIndexNotWorthMoving();
    void newIndexWins();
    void failedMoveKeepsTheOlderLayout_data();
    void failedMoveKeepsTheOlderLayout();
    void specialFileInTheBooksFailsTheCopy();
    void linkedBooksFolderIsCopiedNotLinked();
    void renameNeverReplaces_data();
    void renameNeverReplaces();
    void standardFoldersAreTheUsersOwn();

private:
    QString support() const { return m_dir.filePath(QStringLiteral("support")); }
    QString documents() const { return m_dir.filePath(QStringLiteral("documents")); }
    // The order matters: the support folder comes first, then the documents folder.
    StoreBaseFolders bases() const { return { support(), documents() }; }
    QString olderIndex() const { return support() + QStringLiteral("/library.json"); }
    QString olderBooks() const { return documents() + QStringLiteral("/Books"); }
    QString newRoot() const { return support() + QStringLiteral("/Quillmere"); }
    void makeOlderLayout(bool withBooks = true);
    void verifyOlderLayout(const LibraryLocation &location) const;
    void verifyNewLayout(const LibraryLocation &location) const;
    // Folders that a move created for its own use and did not clear away; empty after a finished
    // move and after a failed one.
    QStringList stagingFolders() const;

    // Owns the folder on disk, while m_dir is only a path into it.
    std::unique_ptr<QTemporaryDir> m_tempDir;
    QDir m_dir;
};

// Runs before each test function and each data row, so no row sees files from the one before.
void StoreLocationTest::init()
{
    // Replacing the old object also deletes its folder with everything in it.
    m_tempDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tempDir->isValid());
    m_dir = QDir(m_tempDir->path());
    QVERIFY(m_dir.mkpath(QStringLiteral("support")));
    QVERIFY(m_dir.mkpath(QStringLiteral("documents")));
}

// With withBooks false only the index is written, which is the case
// indexWithoutTheBooksFolderIsNotOurs builds on.
void StoreLocationTest::makeOlderLayout(bool withBooks)
{
    QVERIFY(writeFile(olderIndex(), validIndex()));
    if (withBooks) {
        QVERIFY(writeFile(olderBooks() + QStringLiteral("/a.txt"), "晋太元中"));
        QVERIFY(writeFile(olderBooks() + QStringLiteral("/b.pdf"), "%PDF-1.4 …"));
        // The subfolder makes a copy that does not go down into folders fail, and the stray file
        // below makes one fail that picks out only book files.
        QVERIFY(writeFile(olderBooks() + QStringLiteral("/covers/b.jpg"), "\xff\xd8\xff"));
        QVERIFY(writeFile(olderBooks() + QStringLiteral("/stray file.txt"), "user's own"));
    }
}

void StoreLocationTest::verifyOlderLayout(const LibraryLocation &location) const
{
    QVERIFY(location.usesOlderLayout);
    // The older books folder is the user's: it is never cleaned.
    QVERIFY(!location.allowsOrphanCleanup());
    QCOMPARE(location.indexFile, olderIndex());
    QCOMPARE(location.booksFolder, olderBooks());
    // In the older layout the root is the whole support folder, which can hold other programs'
    // files as well.
    QCOMPARE(location.rootFolder, support());
}

// Looks only at the returned paths and never at the disk: after a fresh start none of these files
// exist yet.
void StoreLocationTest::verifyNewLayout(const LibraryLocation &location) const
{
    QVERIFY(!location.usesOlderLayout);
    QVERIFY(location.allowsOrphanCleanup());
    QCOMPARE(location.rootFolder, newRoot());
    QCOMPARE(location.indexFile, newRoot() + QStringLiteral("/library.json"));
    QCOMPARE(location.booksFolder, newRoot() + QStringLiteral("/Books"));
}

QStringList StoreLocationTest::stagingFolders() const
{
    // Hidden is included so that a leftover is found even if the prefix begins with a dot.
    return QDir(support()).entryList({ StoreLocation::stagingPrefix() + QLatin1Char('*') },
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

void StoreLocationTest::freshStartCreatesNothing()
{
    const LibraryLocation location = StoreLocation::choose(bases());
    verifyNewLayout(location);
    // QMap gives its keys sorted, so "documents" comes before "support". These are the two folders
    // init made and nothing more.
    QVERIFY(snapshot(m_dir.path()).keys() == QStringList({ "documents", "support" }));
}

void StoreLocationTest::movesTheOlderLayout()
{
    makeOlderLayout();
    // Taken before the call, because afterwards the support folder also holds the new library.
    const auto olderSupport = snapshot(support());
    const auto olderDocuments = snapshot(documents());

    const LibraryLocation location = StoreLocation::choose(bases());

    verifyNewLayout(location);
    QCOMPARE(snapshot(location.booksFolder), snapshot(olderBooks()));
    QFile index(location.indexFile);
    QVERIFY(index.open(QIODevice::ReadOnly));
    // Compared with the bytes from before the move, so the index must have been copied as it was
    // and not decoded and written anew.
    QCOMPARE(index.readAll(), olderSupport.value(QStringLiteral("library.json")));
    QVERIFY(stagingFolders().isEmpty());
    // The older files are only read: the same bytes, nothing removed.
    auto supportAfter = snapshot(support());
    // Drops "Quillmere" and all below it, such as "Quillmere/Books/a.txt". What is left has to
    // match the older state exactly.
    supportAfter.removeIf(
        [](const auto &entry) { return entry.key().startsWith(QLatin1String("Quillmere")); });
    QCOMPARE(supportAfter, olderSupport);
    QCOMPARE(snapshot(documents()), olderDocuments);

    // The next start finds the new index and leaves everything as it is.
    const auto settled = snapshot(m_dir.path());
    verifyNewLayout(StoreLocation::choose(bases()));
    QCOMPARE(snapshot(m_dir.path()), settled);
}

void StoreLocationTest::indexWithoutTheBooksFolderIsNotOurs_data()
{
    QTest::addColumn<QString>("books"); // what stands where the older books folder would be
    QTest::addColumn<bool>("newRootInTheWay");

    QTest::newRow("nothing") << "" << false;
    QTest::newRow("a file named Books") << "file" << false;
    QTest::newRow("a dangling link") << "dangling link" << false;
    // Even a taken "Quillmere" never makes the other program's file the library.
    QTest::newRow("nothing, new root taken") << "" << true;
}

// A book list in the shared data folder with no books folder is another program's file: it is
// neither copied nor used (a library run on it would rewrite it).
void StoreLocationTest::indexWithoutTheBooksFolderIsNotOurs()
{
    QFETCH(QString, books);
    QFETCH(bool, newRootInTheWay);

    makeOlderLayout(false);
    if (books == QLatin1String("file"))
        QVERIFY(writeFile(olderBooks(), "not a folder"));
    else if (books == QLatin1String("dangling link"))
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nowhere")), olderBooks()));
    // The new root now exists but holds no index. With an older books folder this would keep the
    // older layout, as existingRootKeepsTheOlderLayout shows; without one the answer must still be
    // the new layout.
    if (newRootInTheWay)
        QVERIFY(QDir().mkpath(newRoot() + QStringLiteral("/something")));
    const auto before = snapshot(m_dir.path());

    const LibraryLocation location = StoreLocation::choose(bases());
    verifyNewLayout(location);
    // Covers both sides: the other program's index keeps its bytes, and no new folder appears.
    QCOMPARE(snapshot(m_dir.path()), before);
    QVERIFY(stagingFolders().isEmpty());
}

void StoreLocationTest::existingRootKeepsTheOlderLayout()
{
    makeOlderLayout();
    QVERIFY(QDir().mkpath(newRoot() + QStringLiteral("/something")));
    const auto before = snapshot(m_dir.path());

    // Two starts in a row, since the first must leave no trace that changes the answer of the
    // second.
    for (int start = 0; start < 2; ++start) {
        verifyOlderLayout(StoreLocation::choose(bases()));
        QCOMPARE(snapshot(m_dir.path()), before);
    }

    // A dangling link in the way counts as something there too.
    QVERIFY(QDir(newRoot()).removeRecursively());
    // QFileInfo::exists follows links and says false for this one, so a plain existence test would
    // take the place for free.
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nowhere")), newRoot()));
    verifyOlderLayout(StoreLocation::choose(bases()));
    QVERIFY(stagingFolders().isEmpty());
}

void StoreLocationTest::olderIndexNotWorthMoving_data()
{
    // bytes is used only by rows of the kind "file"; the other two kinds put something at the
    // index path that has no content to write.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("kind");

    QTest::newRow("empty file") << QByteArray() << "file";
    QTest::newRow("not JSON") << QByteArray("not json") << "file";
    QTest::newRow("an object, not a list") << QByteArray("{}") << "file";
    QTest::newRow("a record missing its fields") << QByteArray("[{\"title\":\"x\"}]") << "file";
    QTest::newRow("a folder where the index should be") << QByteArray() << "folder";
    QTest::newRow("a FIFO where the index should be") << QByteArray() << "fifo";
}

void StoreLocationTest::olderIndexNotWorthMoving()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, kind);

    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(olderIndex()));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(olderIndex()).constData(), 0600), 0);
    else
        QVERIFY(writeFile(olderIndex(), bytes));
    // The books folder is there, so the unusable index is the only thing that can stop the move.
    QVERIFY(writeFile(olderBooks() + QStringLiteral("/a.txt"), "text"));
    const auto before = snapshot(m_dir.path());

    // An index that cannot be used leads to the new layout, unlike a move that fails half way,
    // which stays with the older one.
    verifyNewLayout(StoreLocation::choose(bases()));
    QCOMPARE(snapshot(m_dir.path()), before);
}

void StoreLocationTest::newIndexWins()
{
    makeOlderLayout();
    // Even an empty list counts as the library: the older index with its one book is neither
    // merged in nor copied over it.
    QVERIFY(writeFile(newRoot() + QStringLiteral("/library.json"), "[]"));
    const auto before = snapshot(m_dir.path());

    verifyNewLayout(StoreLocation::choose(bases()));
    QCOMPARE(snapshot(m_dir.path()), before);
}

void StoreLocationTest::failedMoveKeepsTheOlderLayout_data()
{
    QTest::addColumn<QString>("failing");
    // The second column has to match the words FailingOperations compares with; the row names are
    // only for the report.
    QTest::newRow("creating the staging folder") << "staging";
    QTest::newRow("copying the books") << "books copy";
    QTest::newRow("copying the index") << "index copy";
    QTest::newRow("the final rename") << "rename";
}

void StoreLocationTest::failedMoveKeepsTheOlderLayout()
{
    QFETCH(QString, failing);

    makeOlderLayout();
    const auto before = snapshot(m_dir.path());
    FailingOperations operations(failing);

    // The move fails inside choose, which still has to return a usable location: the older files,
    // as they were.
    verifyOlderLayout(StoreLocation::choose(bases(), operations));

    QVERIFY(stagingFolders().isEmpty());
    // A root left behind would do lasting harm: choose treats an existing root without an index as
    // taken, so later starts would never try the move again.
    QVERIFY(!QFileInfo::exists(newRoot()));
    QCOMPARE(snapshot(m_dir.path()), before);

    // The next start tries again, and this time the move goes through.
    verifyNewLayout(StoreLocation::choose(bases()));
    // The second call above runs without FailingOperations, so nothing stands in the way and the
    // books must arrive complete.
    QCOMPARE(snapshot(newRoot() + QStringLiteral("/Books")), snapshot(olderBooks()));
}

// Here the real operations do the failing. A FIFO cannot be copied like a file, and the move has
// to be given up as a whole, without leaving the entry out or blocking on it.
void StoreLocationTest::specialFileInTheBooksFailsTheCopy()
{
    makeOlderLayout();
    const QByteArray fifo = QFile::encodeName(olderBooks() + QStringLiteral("/pipe.txt"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const auto before = snapshot(m_dir.path());

    verifyOlderLayout(StoreLocation::choose(bases()));
    QVERIFY(stagingFolders().isEmpty());
    QCOMPARE(snapshot(m_dir.path()), before);
}

void StoreLocationTest::linkedBooksFolderIsCopiedNotLinked()
{
    // Written by hand, because makeOlderLayout would create a real books folder where this test
    // needs a link.
    QVERIFY(writeFile(olderIndex(), validIndex()));
    // Outside both base folders, so the contents can only be reached through the link.
    const QString real = m_dir.filePath(QStringLiteral("elsewhere/Books"));
    QVERIFY(writeFile(real + QStringLiteral("/a.txt"), "text"));
    QVERIFY(QFile::link(real, olderBooks()));

    const LibraryLocation location = StoreLocation::choose(bases());
    verifyNewLayout(location);
    // A link would let a later clean-up of the library reach into the user's folder.
    const QFileInfo books(location.booksFolder);
    QVERIFY(books.isDir());
    QVERIFY(!books.isSymLink());
    // The files behind the link must have been copied, so an empty folder in its place would not
    // do.
    QCOMPARE(snapshot(location.booksFolder), snapshot(real));
}

void StoreLocationTest::renameNeverReplaces_data()
{
    QTest::addColumn<QString>("inTheWay");
    QTest::addColumn<bool>("moves");
    QTest::newRow("nothing") << "" << true;
    // The telling row: POSIX rename() silently replaces an empty folder, so a move built on it
    // alone would report success here.
    QTest::newRow("an empty folder") << "folder" << false;
    QTest::newRow("a file") << "file" << false;
}

void StoreLocationTest::renameNeverReplaces()
{
    QFETCH(QString, inTheWay);
    QFETCH(bool, moves);

    const QString from = m_dir.filePath(QStringLiteral("staging"));
    const QString to = m_dir.filePath(QStringLiteral("target"));
    QVERIFY(writeFile(from + QStringLiteral("/library.json"), "[]"));
    if (inTheWay == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(to));
    else if (inTheWay == QLatin1String("file"))
        QVERIFY(writeFile(to, "mine"));
    // Taken with the obstacle in place and before the move, so a refused move must leave both
    // source and target as they were.
    const auto target = snapshot(m_dir.path());

    // Calls the real operation directly and not through choose, so the rule is tested where it is
    // kept.
    QCOMPARE(StoreFileOperations::standard().moveFolderNoReplace(from, to), moves);
    if (moves) {
        QVERIFY(QFile::exists(to + QStringLiteral("/library.json")));
        QVERIFY(!QFileInfo::exists(from));
    } else {
        QCOMPARE(snapshot(m_dir.path()), target);
    }
}

void StoreLocationTest::standardFoldersAreTheUsersOwn()
{
    // The test driver points XDG_DATA_HOME and HOME at scratch folders.
    const StoreBaseFolders folders = StoreBaseFolders::standard();
    // Must be the bare data folder, with no application name added to it; the "Quillmere" part is
    // appended by choose, as the last check shows.
    QCOMPARE(folders.applicationSupport, qEnvironmentVariable("XDG_DATA_HOME"));
    QVERIFY(folders.documents.startsWith(qEnvironmentVariable("HOME") + QLatin1Char('/')));
    // No older library is expected in the scratch folders, so the answer is the new layout.
    const LibraryLocation location = StoreLocation::choose(folders);
    QVERIFY(!location.usesOlderLayout);
    QCOMPARE(
        location.rootFolder, qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quillmere"));
}

QTEST_GUILESS_MAIN(StoreLocationTest)
#include "tst_storelocation.moc"

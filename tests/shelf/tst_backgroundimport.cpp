/*
 * Checks that books imported in the background land in order, that other changes made meanwhile
 * survive, and that closing mid-import leaves a usable library. Each test works in a temporary
 * folder, opens an AppState with background work on and waits for importFinished or for the first
 * book. It then destroys the state and opens the library again from disk, so that the saved result
 * is judged and not the one in memory.
 */
#include "AppState.h"
#include "BookLibrary.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace quillmere;

namespace {

// One library on disk with its source files. Tests declare it before the state, so the folder
// outlives the state that writes to it.
struct Folder
{
    QTemporaryDir temp;
    QString books() const { return temp.filePath(QStringLiteral("Library/Books")); }
    QString index() const { return temp.filePath(QStringLiteral("Library/library.json")); }
    // Sources lie in src, outside the Library folder, so they never count as stray books in
    // checkConsistent.
    QString source(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(temp.filePath(QStringLiteral("src")));
        const QString path = temp.filePath(QStringLiteral("src/") + name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }
    std::unique_ptr<AppState> open() const
    {
        AppState::Options options;
        options.backgroundWork = true;
        // Returns empty metadata, so titles come from the file names and the tests need no real
        // documents.
        options.metadataExtractor
            = [](const QString &, BookFormat) { return ExtractedBookMetadata{}; };
        return std::make_unique<AppState>(std::make_unique<BookLibrary>(books(), index()), options);
    }
    // Every file in the books folder belongs to a stored book, and every book has its file.
    void checkConsistent(qsizetype expectedBooks = -1) const
    {
        // Opens a second library on the same files. It must read the index itself and not fall
        // back on the backup, which would hide a half-written index.
        const BookLibrary library(books(), index());
        QVERIFY(library.didLoadValidIndex());
        QVERIFY(!library.didRecoverFromBackup());
        QStringList named;
        for (const Book &b : library.books())
            named << b.fileName;
        // Hidden files are listed too, so a leftover whose name starts with a dot fails the
        // comparison.
        QStringList present = QDir(books()).entryList(QDir::Files | QDir::Hidden);
        named.sort();
        present.sort();
        QCOMPARE(present, named);
        // -1 leaves the count open, for a test that cannot know how many books got in.
        if (expectedBooks >= 0)
            QCOMPARE(library.books().size(), expectedBooks);
    }
};

QStringList titles(const QList<Book> &books)
{
    QStringList t;
    for (const Book &b : books)
        t << b.title;
    return t;
}

} // namespace

class BackgroundImportTest : public QObject
{
    Q_OBJECT

private slots:
    void importsInOrderWithTheSummary()
    {
        Folder folder;
        auto state = folder.open();
        QSignalSpy importing(state.get(), &AppState::importingChanged);
        QSignalSpy finished(state.get(), &AppState::importFinished);
        // The third file has the bytes of the first under another name and must be refused as a
        // duplicate; the fourth has a format that is not supported. Two of four remain.
        const QStringList paths = { folder.source(QStringLiteral("甲.txt"), "一"),
            folder.source(QStringLiteral("乙.txt"), "二"),
            folder.source(QStringLiteral("甲的副本.txt"), "一"),
            folder.source(QStringLiteral("丙.doc"), "三") };
        state->importFiles(paths);
        QVERIFY(state->isImporting());
        QVERIFY(finished.wait());
        QVERIFY(!state->isImporting());
        // Once for the start and once for the end; single files do not signal.
        QCOMPARE(importing.size(), 2);
        QCOMPARE(titles(state->library().books()), (QStringList{ "甲", "乙" }));
        QCOMPARE(state->books().size(), 2);
        QCOMPARE(state->alertMessage().value_or(QString()),
            QStringLiteral("已导入 2 本。\n\n甲的副本.txt：书架里已经有这本书：甲\n"
                           "丙.doc：不支持的文件格式：.doc。目前支持 TXT、PDF 和 EPUB。"));

        // A second import knows the first one's books.
        state->importFiles({ folder.source(QStringLiteral("乙again.txt"), "二") });
        // wait() needs a new signal, so the one recorded from the first import does not satisfy
        // it. The bytes of "乙" are known by now, so the count stays at 2.
        QVERIFY(finished.wait());
        QCOMPARE(state->library().books().size(), 2);
        // Destroying the state first means that nothing writes to the folder while it is compared.
        state.reset();
        folder.checkConsistent(2);
    }

    void importAndRenameBothLand()
    {
        Folder folder;
        auto state = folder.open();
        QSignalSpy finished(state.get(), &AppState::importFinished);
        state->importFiles({ folder.source(QStringLiteral("旧.txt"), "old") });
        QVERIFY(finished.wait());
        const QUuid old = state->library().books().first().id();

        QStringList paths;
        // Each file is 64 KiB of a different letter, "a" to "t", so that none is refused as a copy
        // of another.
        for (int i = 0; i < 20; ++i)
            paths << folder.source(
                QStringLiteral("书 %1.txt").arg(i), QByteArray(64 * 1024, char('a' + i)));
        state->importFiles(paths);
        // The rename comes right after the import has started, before events run again. Neither
        // side may save a book list that lacks the other's change.
        state->library().updateTitle(old, QStringLiteral("新名字"));
        state->reload();
        QVERIFY(finished.wait());
        QCOMPARE(state->library().book(old)->title, QStringLiteral("新名字"));
        QCOMPARE(state->library().books().size(), 21);
        state.reset();

        const BookLibrary reopened(folder.books(), folder.index());
        QCOMPARE(reopened.books().size(), 21);
        QCOMPARE(reopened.book(old)->title, QStringLiteral("新名字"));
        // Position 0 holds the renamed book, so the slice from 1 shows the first three imports in
        // the order given.
        QCOMPARE(titles(reopened.books()).mid(1, 3), (QStringList{ "书 0", "书 1", "书 2" }));
    }

    void closingDuringAnImportLeavesTheIndexWhole()
    {
        Folder folder;
        QStringList paths;
        // Forty files of 4 MiB (4 << 20 bytes), each filled with its own character, keep the
        // import busy long enough to be interrupted.
        for (int i = 0; i < 40; ++i)
            paths << folder.source(
                QStringLiteral("大书%1.txt").arg(i), QByteArray(4 << 20, char('A' + i)));
        auto state = folder.open();
        state->importFiles(paths);
        // At least one book must be in before closing, or the check would only see an empty
        // library.
        QTRY_VERIFY(!state->library().books().isEmpty());
        state.reset(); // the window closes mid-import
        // No count is given: how many books were stored depends on timing. What must hold is that
        // files and index agree.
        folder.checkConsistent();
    }
};

QTEST_GUILESS_MAIN(BackgroundImportTest)
#include "tst_backgroundimport.moc"

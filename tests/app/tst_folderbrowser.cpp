/*
 * Drives FolderBrowser the way a dialog would, by row numbers, clicks and typed names, and checks
 * what it lists and which paths it would hand back. Most tests work in a temporary folder that is
 * filled anew before each run, and they set the mode and filters before the folder. Rows are
 * addressed by their place in the sorted listing, so adding or renaming an entry in init() shifts
 * the numbers used in the tests.
 */
#include "FileChooser.h"
#include "FolderBrowser.h"

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmere;

using Clicks = QList<QPair<int, int>>; // row, modifiers

class FolderBrowserTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and again before each row of a data table, so no
    // selection or file carries over.
    void init();

    void foldersFirstThenAdmittedFilesByName();
    void clicksSelect_data();
    void clicksSelect();
    void oneFileOnlyWithoutMultiple();
    void unreadableFolderKeepsTheListing();
    void saveNamesTheTarget_data();
    void saveNamesTheTarget();
    void activatingOpensFoldersAndAcceptsFiles();
    void placesAreReadAgainOnEachOpening();

private:
    QStringList names(const FolderBrowser &browser) const;
    void touch(const QString &name);

    std::unique_ptr<QTemporaryDir> m_dir;
};

// The names cover the listing's rules: 2 against 10 for number order, upper-case extensions, one
// file with no extension and one, d.md, that is no book.
void FolderBrowserTest::init()
{
    // Replacing the pointer deletes the folder of the run before.
    m_dir = std::make_unique<QTemporaryDir>();
    QDir(m_dir->path()).mkdir(QStringLiteral("第10卷"));
    QDir(m_dir->path()).mkdir(QStringLiteral("第2卷"));
    for (const char *name :
        { "b.PDF", "a.txt", "第10章.TXT", "第2章.txt", "c.epub", "d.md", "README" })
        touch(QString::fromUtf8(name));
}

// Leaves an empty file, which is enough because the tests look at names and kinds. A failed open
// ends this helper and not init().
void FolderBrowserTest::touch(const QString &name)
{
    QFile file(QDir(m_dir->path()).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Reads through the model's role in row order, so it checks the order a view would show.
QStringList FolderBrowserTest::names(const FolderBrowser &browser) const
{
    QStringList result;
    for (int r = 0; r < browser.rowCount(); ++r)
        result << browser.data(browser.index(r), FolderBrowser::NameRole).toString();
    return result;
}

void FolderBrowserTest::foldersFirstThenAdmittedFilesByName()
{
    FolderBrowser browser;
    browser.setFilters(FileChooser::bookFilters());
    QVERIFY(browser.setFolder(m_dir->path()));
    // Numbers are compared by value, so 第2章 comes before 第10章, where plain text order would turn
    // them round. README and d.md are left out, while folders pass whatever the filter is.
    QCOMPARE(names(browser),
        QStringList({ "第2卷", "第10卷", "第2章.txt", "第10章.TXT", "a.txt", "b.PDF", "c.epub" }));
    QCOMPARE(browser.filterLabels().first(), QStringLiteral("书籍（TXT、PDF、EPUB）"));
    // The listing follows the filter at once, with no new setFolder().
    browser.setFilterIndex(1); // TXT 文本
    QCOMPARE(
        names(browser), QStringList({ "第2卷", "第10卷", "第2章.txt", "第10章.TXT", "a.txt" }));
}

// Rows in the clicks are those of the book listing: 0 第2卷, 1 第10卷, 2 第2章.txt, 3 第10章.TXT, 4 a.txt,
// 5 b.PDF, 6 c.epub.
void FolderBrowserTest::clicksSelect_data()
{
    QTest::addColumn<Clicks>("clicks");
    QTest::addColumn<QStringList>("chosen");

    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("plain clicks replace") << Clicks{ { 4, 0 }, { 5, 0 } } << QStringList{ "b.PDF" };
    QTest::newRow("ctrl adds") << Clicks{ { 4, 0 }, { 6, ctrl } }
                               << QStringList{ "a.txt", "c.epub" };
    // Ctrl toggles a row: the choice goes from {4} to {4, 6} and then to {6}.
    QTest::newRow("ctrl again removes")
        << Clicks{ { 4, 0 }, { 6, ctrl }, { 4, ctrl } } << QStringList{ "c.epub" };
    // The plain click sets the start of the range, so shift on 5 takes rows 2 to 5, four files.
    QTest::newRow("shift takes the range") << Clicks{ { 2, 0 },
        { 5, shift } } << QStringList{ "第2章.txt", "第10章.TXT", "a.txt", "b.PDF" };
    // The range runs upwards from 6 to 5, yet the result comes in listing order and not in click
    // order.
    QTest::newRow("shift from below")
        << Clicks{ { 6, 0 }, { 5, shift } } << QStringList{ "b.PDF", "c.epub" };
    // Folders in a range are not files to import.
    QTest::newRow("range over folders")
        << Clicks{ { 0, 0 }, { 2, shift } } << QStringList{ "第2章.txt" };
}

void FolderBrowserTest::clicksSelect()
{
    QFETCH(Clicks, clicks);
    QFETCH(QStringList, chosen);

    FolderBrowser browser;
    // Without this, ctrl and shift could not add a second file.
    browser.setMultiple(true);
    browser.setFilters(FileChooser::bookFilters());
    QVERIFY(browser.setFolder(m_dir->path()));
    for (const auto &[row, modifiers] : clicks)
        browser.clickRow(row, modifiers);
    // Just the names are compared, as the temporary folder has another path on each run.
    QStringList got;
    for (const QString &path : browser.chosenPaths())
        got << QFileInfo(path).fileName();
    QCOMPARE(got, chosen);
    // chosenUrls() has to match chosenPaths() entry for entry, in number and in order.
    QCOMPARE(browser.chosenUrls().size(), chosen.size());
    if (!chosen.isEmpty())
        QCOMPARE(browser.chosenUrls().first(), QUrl::fromLocalFile(browser.chosenPaths().first()));
}

// Tries each way to a second file, ctrl, shift and selectAll(), with multiple choice left off. It
// checks that one path remains and not which one.
void FolderBrowserTest::oneFileOnlyWithoutMultiple()
{
    FolderBrowser browser;
    browser.setFilters(FileChooser::bookFilters());
    QVERIFY(browser.setFolder(m_dir->path()));
    browser.clickRow(2, Qt::ControlModifier);
    browser.clickRow(3, Qt::ControlModifier);
    browser.clickRow(5, Qt::ShiftModifier);
    QCOMPARE(browser.chosenPaths().size(), 1);
    browser.selectAll();
    QCOMPARE(browser.chosenPaths().size(), 1);
}

void FolderBrowserTest::unreadableFolderKeepsTheListing()
{
    FolderBrowser browser;
    QVERIFY(browser.setFolder(m_dir->path()));
    // Taken before the failed call, to show that the rows outlast it.
    const int rows = browser.rowCount();
    const QString missing = m_dir->filePath(QStringLiteral("不存在"));
    QVERIFY(!browser.setFolder(missing));
    // The message carries the path that was asked for, while folder() stays at the one still
    // listed.
    QCOMPARE(browser.errorText(), QStringLiteral("无法读取文件夹“%1”。").arg(missing));
    QCOMPARE(browser.folder(), m_dir->path());
    QCOMPARE(browser.rowCount(), rows);
    // A file is no folder either; a good folder clears the message.
    QVERIFY(!browser.setFolder(m_dir->filePath(QStringLiteral("a.txt"))));
    // openFolder() takes a URL where setFolder() takes a path, and its success clears the error
    // left by the failed calls.
    QVERIFY(browser.openFolder(QUrl::fromLocalFile(m_dir->path())));
    QCOMPARE(browser.errorText(), QString());
}

// Blank, slash and dot-dot names are refused because they would name no file or lead out of the
// folder that is listed.
void FolderBrowserTest::saveNamesTheTarget_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("canAccept");

    QTest::newRow("suggested") << QStringLiteral("墨舟-笔记与书签-20260101-0900.md") << true;
    QTest::newRow("trimmed") << QStringLiteral("  笔记.md ") << true;
    QTest::newRow("blank") << QStringLiteral("   ") << false;
    QTest::newRow("slash") << QStringLiteral("../笔记.md") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
}

// canAccept() and chosenPaths() must agree: a refused name gives no path, and an accepted one
// gives the folder joined with the trimmed name, so "  笔记.md " ends as 笔记.md. The target need not
// exist.
void FolderBrowserTest::saveNamesTheTarget()
{
    QFETCH(QString, typed);
    QFETCH(bool, canAccept);

    FolderBrowser browser;
    browser.setSaveMode(true);
    browser.setFilters(FileChooser::markdownFilters());
    QVERIFY(browser.setFolder(m_dir->path()));
    // Saving filters the listing as well, which puts d.md at row 2, after the two folders.
    QCOMPARE(names(browser), QStringList({ "第2卷", "第10卷", "d.md" }));
    browser.setFileName(typed);
    QCOMPARE(browser.canAccept(), canAccept);
    if (canAccept)
        QCOMPARE(
            browser.chosenPaths(), QStringList{ QDir(m_dir->path()).filePath(typed.trimmed()) });
    else
        QVERIFY(browser.chosenPaths().isEmpty());
    // Clicking a file takes its name.
    browser.clickRow(2, 0);
    // The clicked name replaces the typed one, even a name that was refused.
    QCOMPARE(browser.fileName(), QStringLiteral("d.md"));
}

// The result of activateRow() tells the dialog whether it is done: false when a folder was opened,
// true when a file was taken.
void FolderBrowserTest::activatingOpensFoldersAndAcceptsFiles()
{
    FolderBrowser browser;
    browser.setMultiple(true);
    QVERIFY(browser.setFolder(m_dir->path()));
    QSignalSpy folderChanged(&browser, &FolderBrowser::folderChanged);
    QVERIFY(!browser.activateRow(0));
    QCOMPARE(folderChanged.size(), 1);
    QCOMPARE(QFileInfo(browser.folder()).fileName(), QStringLiteral("第2卷"));
    QVERIFY(browser.canGoUp());
    QVERIFY(browser.goUp());
    QCOMPARE(browser.folder(), m_dir->path());
    // The two folders fill rows 0 and 1, so row 3 is a file whatever the filter.
    QVERIFY(browser.activateRow(3));
    QCOMPARE(browser.chosenPaths().size(), 1);
}

// A folder made after the dialog first opened shows among the places the next time it opens,
// for the view as well: the list tells it that it changed.
void FolderBrowserTest::placesAreReadAgainOnEachOpening()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QVERIFY(!downloads.isEmpty());
    QDir(downloads).removeRecursively();
    // Goes through the property by name and not through a C++ getter, so it sees what a view bound
    // to it would see.
    const auto labels = [](const QObject &browser) {
        QStringList found;
        for (const QVariant &place : browser.property("places").toList())
            found << place.toMap().value(QStringLiteral("label")).toString();
        return found;
    };

    FolderBrowser browser;
    // An empty URL is accepted and still reads the places.
    QVERIFY(browser.openFolder({}));
    QVERIFY(!labels(browser).contains(QStringLiteral("下载")));
    QCOMPARE(labels(browser).first(), QStringLiteral("主文件夹"));
    // The signal is taken from the property's own declaration, since that is the one a bound view
    // listens to.
    const QMetaProperty places
        = browser.metaObject()->property(browser.metaObject()->indexOfProperty("places"));
    QVERIFY(places.hasNotifySignal());
    // Made after the first opening, so the count starts with the changes that follow.
    QSignalSpy changed(&browser, places.notifySignal());

    QVERIFY(QDir().mkpath(downloads));
    QVERIFY(browser.openFolder({}));
    QCOMPARE(changed.count(), 1);
    QVERIFY(labels(browser).contains(QStringLiteral("下载")));
    // The new place goes in between: 主文件夹 stays first and 计算机 stays last.
    QCOMPARE(labels(browser).last(), QStringLiteral("计算机"));
    // Nothing new: nothing to tell.
    QVERIFY(browser.openFolder({}));
    QCOMPARE(changed.count(), 1);
    QDir(downloads).removeRecursively();
}

QTEST_MAIN(FolderBrowserTest)
#include "tst_folderbrowser.moc"

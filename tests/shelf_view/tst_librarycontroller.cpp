/*
 * Runs LibraryController on a real AppState and BookLibrary whose files lie in a temporary folder,
 * and checks the text helpers of ShelfRow on books built in memory. Shelf creates the state,
 * imports sample files if asked, then creates the controller on top. A test sets filters, order or
 * search text, calls an action such as open, commitRename or confirmImport, and looks at the
 * displayed list, the model's signals, the alert or the files on disk. Wherever a list is updated
 * by moving single rows, it is compared with a full filter and sort of the same books. Renames and
 * imports go in steps: begin, change the pending values, then commit or cancel.
 */
#include "AppState.h"
#include "AppTheme.h"
#include "BookLibrary.h"
#include "ImportSelections.h"
#include "LibraryController.h"
#include "NotesExport.h"
#include "PathExtension.h"
#include "ShelfRow.h"
#include "UuidText.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillmere;

namespace {

// Creates missing parent folders and replaces what the file held before. A failed QVERIFY leaves
// only this helper, so the calling test goes on, already marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that is missing or can't be opened reads as empty bytes, the same as an empty file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The default id is evaluated at each call, so books made without one get different ids. An opened
// book has the date 2000, later than its added date of 1000.
Book makeBook(const QString &title, std::optional<QString> author, double progress, bool opened,
    BookFormat format = BookFormat::txt, const QUuid &id = QUuid::createUuid())
{
    return Book(id, title, std::move(author), format, uuidText(id) + ".txt", Date(1000),
        opened ? std::optional(Date(2000)) : std::nullopt, progress, 0, std::nullopt, std::nullopt,
        {}, {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// A library of three books in a temporary folder: 桃花源记 (txt), 岳阳楼记 (pdf), 赤壁赋 (epub).
struct Shelf
{
    // Members are destroyed in reverse order: the controller, which holds a plain pointer to the
    // state, goes first, then the state, and last the folder their files lie in.
    QTemporaryDir dir;
    std::unique_ptr<AppState> state;
    std::unique_ptr<LibraryController> controller;

    // Only builds the path; a test has to write the file itself before importing it.
    QString source(const QString &name) const { return dir.filePath("src/" + name); }
    QString index() const { return dir.filePath("lib/library.json"); }

    explicit Shelf(bool withBooks = true)
    {
        // The index file lies beside the Books folder, so a test can read or block it without
        // touching the stored books.
        state = std::make_unique<AppState>(
            std::make_unique<BookLibrary>(dir.filePath("lib/Books"), index()), AppState::Options{});
        if (withBooks) {
            writeFile(source("桃花源记.txt"), "晋太元中，武陵人捕鱼为业。");
            writeFile(source("岳阳楼记.pdf"), "%PDF-1.4 岳阳楼记");
            writeFile(source("赤壁赋.epub"), "PK epub 赤壁赋");
            state->importFiles(
                { source("桃花源记.txt"), source("岳阳楼记.pdf"), source("赤壁赋.epub") });
        }
        // Made after the import, so the controller starts on a filled library. Tests that use
        // Shelf(false) import later and so check that it follows the state.
        controller = std::make_unique<LibraryController>(state.get());
    }

    QStringList displayedTitles() const
    {
        QStringList titles;
        for (const Book &b : controller->displayedBookList())
            titles << b.title;
        return titles;
    }
    // Searches the state's list, not the displayed one, so filters set on the controller can't
    // hide the book. Returns a copy that does not follow later changes.
    Book bookTitled(const QString &title) const
    {
        for (const Book &b : state->books()) {
            if (b.title == title)
                return b;
        }
        // Ends the whole test program, which is also why no return value is needed here.
        qFatal("no such book");
    }
};

} // namespace

class TestLibraryController : public QObject
{
    Q_OBJECT

private slots:
    void rowStatus_data();
    void rowStatus();
    void summary_data();
    void summary();
    void firstGrapheme_data();
    void firstGrapheme();
    void palette_data();
    void palette();

    void contentChoiceAndHeader();
    void blankQueryIsNoFilter();
    void clearFiltersKeepsTheSort();
    void republishKeepsRowsById();
    void resortIsOneLayoutChange();

    void openedBooksLandWhereTheSortPutsThem();
    void importedBooksLandWhereTheSortPutsThem();
    void renamedBooksLandWhereTheSortPutsThem();
    void rename_data();
    void rename();
    void renameWithFailingWrite();

    void openPublishesTheOpenedCopy();
    void openFallsBackForADeletedBook();
    void deleteNeedsConfirmation();

    void beginImport_data();
    void beginImport();
    void importChoicesAreExplicit();
    void cancelledImportLeavesNothing();
    void pickFailure();

    void exportFileName_data();
    void exportFileName();
    void exportWritesPrivateFile();
    void exportTwiceInOneMinute();
    void exportRefusesUnsafeFolder_data();
    void exportRefusesUnsafeFolder();
    void saveCopyReplacesAndReportsFailure();
};

// The percentage decides first, and the opened flag only matters when it is 0: 0.005 gives 1% even
// for a book never opened, while 0.0 gives 在读 or 未开始.
void TestLibraryController::rowStatus_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("percent");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("never opened") << 0.0 << false << "未开始" << 0;
    QTest::newRow("opened, no progress") << 0.0 << true << "在读" << 0;
    QTest::newRow("0.004 rounds down") << 0.004 << true << "0%" << 0;
    QTest::newRow("0.005 rounds half up") << 0.005 << false << "1%" << 1;
    QTest::newRow("0.42") << 0.42 << true << "42%" << 42;
    // 99.49 rounds to 99, just under the 99.5 of the next row, which rounds to 100 and so reads
    // 读完.
    QTest::newRow("0.9949 stays below finished") << 0.9949 << true << "99%" << 99;
    QTest::newRow("0.995 is finished") << 0.995 << true << "读完" << 100;
    QTest::newRow("1.7 is finished") << 1.7 << true << "读完" << 100;
    QTest::newRow("negative counts as 0") << -0.3 << false << "未开始" << 0;
    // NaN fails every comparison, so limiting the value to 0 and 1 by comparing alone might let it
    // through.
    QTest::newRow("NaN counts as 0, opened") << nan << true << "在读" << 0;
    // Infinity is not treated like 1.7: a value that is not finite counts as no progress, not as
    // finished.
    QTest::newRow("infinity counts as 0")
        << std::numeric_limits<double>::infinity() << false << "未开始" << 0;
}

void TestLibraryController::rowStatus()
{
    QFETCH(double, progress);
    QFETCH(bool, opened);
    QFETCH(QString, status);
    QFETCH(int, percent);
    const Book book = makeBook("书", std::nullopt, progress, opened);
    QCOMPARE(ShelfRow::statusText(book), status);
    QCOMPARE(ShelfRow::percent(book), percent);
    // The row agrees with the status the shelf filters by.
    const ReadingStatus filterStatus = ReadingStatus::of(book);
    const auto kind = ShelfRow::statusKind(book);
    // Compared in both directions, so a row that says finished is found by the finished filter and
    // no other row is. What is neither finished nor unstarted must be neither on both sides.
    QCOMPARE(filterStatus == ReadingStatus::finished, kind == ShelfRow::StatusKind::finished);
    QCOMPARE(filterStatus == ReadingStatus::unstarted, kind == ShelfRow::StatusKind::unstarted);
}

// The summary gives the percentage even at 0, where the status text of a row would say 未开始 for an
// unopened book.
void TestLibraryController::summary_data()
{
    QTest::addColumn<std::optional<QString>>("author");
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no author") << std::optional<QString>() << 0.0
                               << "桃花源记，未知作者，TXT，进度 0%";
    QTest::newRow("author, 42%") << std::optional<QString>("陶渊明") << 0.42
                                 << "桃花源记，陶渊明，TXT，进度 42%";
    QTest::newRow("over 1 says 100")
        << std::optional<QString>("陶渊明") << 1.7 << "桃花源记，陶渊明，TXT，进度 100%";
}

void TestLibraryController::summary()
{
    QFETCH(std::optional<QString>, author);
    QFETCH(double, progress);
    QFETCH(QString, expected);
    QCOMPARE(ShelfRow::summary(makeBook("桃花源记", author, progress, false)), expected);
}

void TestLibraryController::firstGrapheme_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("initial");
    QTest::newRow("empty title") << QString() << QString();
    QTest::newRow("Chinese") << "桃花源记"
                             << "桃";
    // Thumb and skin tone are two code points of two UTF-16 units each, so the first grapheme is
    // four QChars long.
    QTest::newRow("emoji with skin tone") << "👍🏽读书"
                                          << "👍🏽";
    // Three emoji held together by two zero-width joiners, eight QChars in all; cutting at the
    // first code point would leave only the man.
    QTest::newRow("family ZWJ sequence") << "👨‍👩‍👧家"
                                         << "👨‍👩‍👧";
    // A flag is a pair of regional indicator symbols, and half of it would show as a letter.
    QTest::newRow("flag") << "🇨🇳中国"
                          << "🇨🇳";
    QTest::newRow("combining accent") << "e\u0301tude"
                                      << "e\u0301";
    // This character lies outside the basic plane, so taking one QChar would give half a surrogate
    // pair.
    QTest::newRow("surrogate pair CJK") << "𠀀字"
                                        << "𠀀";
}

void TestLibraryController::firstGrapheme()
{
    QFETCH(QString, title);
    QFETCH(QString, initial);
    QCOMPARE(ShelfRow::firstGrapheme(title), initial);
}

void TestLibraryController::palette_data()
{
    // For the zeros, the character codes of the 36 characters add up to 32 * 48 + 4 * 45 = 1716;
    // modulo 1000 that is 716, and modulo 6 it is 2.
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("index");
    // The sum is taken modulo 1000 before the modulo 6.
    QTest::newRow("all zeros") << "00000000-0000-0000-0000-000000000000" << 2;
    // Here the codes add up to 32 * 70 + 4 * 45 = 2420, then 420, then 0. Without the modulo 1000
    // the two rows would give 0 and 2 instead of 2 and 0.
    QTest::newRow("all F") << "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF" << 0;
}

void TestLibraryController::palette()
{
    QFETCH(QString, id);
    QFETCH(int, index);
    ShelfBookModel model;
    // The parse result is dereferenced unchecked, so each id in the data rows must be a valid UUID
    // text.
    model.publish({ makeBook("书", std::nullopt, 0, false, BookFormat::txt, *parseUuidText(id)) });
    const QVariantList colors = model.data(model.index(0), ShelfBookModel::PaletteRole).toList();
    // Checked before the entries are read, as at() on a shorter list would stop the program.
    QCOMPARE(colors.size(), 2);
    QCOMPARE(colors.at(0).value<QColor>(), AppTheme::coverPalettes().at(index).first);
    QCOMPARE(colors.at(1).value<QColor>(), AppTheme::coverPalettes().at(index).second);
}

void TestLibraryController::contentChoiceAndHeader()
{
    // An empty library wins over a search text: the state is "empty", not "noResults", since there
    // is nothing to search.
    Shelf empty(false);
    empty.controller->setSearchText("桃");
    QCOMPARE(empty.controller->contentState(), QStringLiteral("empty"));

    Shelf shelf;
    LibraryController &c = *shelf.controller;
    QCOMPARE(c.contentState(), QStringLiteral("list"));
    QCOMPARE(c.headerText(), QStringLiteral("共 3 本 · 按最近阅读"));
    c.setSortOrder(BookSortOrder::title);
    c.setFormatFilter(BookFormat::pdf);
    QCOMPARE(shelf.displayedTitles(), QStringList{ "岳阳楼记" });
    // The header counts the books shown, 1, not the 3 in the library.
    QCOMPARE(c.headerText(), QStringLiteral("共 1 本 · 按书名"));
    // The PDF filter is still set here; the library has books but none passes, which is what tells
    // "noResults" from "empty".
    c.setSearchText("不存在的书");
    QCOMPARE(c.contentState(), QStringLiteral("noResults"));
    QVERIFY(!c.libraryIsEmpty());
}

void TestLibraryController::blankQueryIsNoFilter()
{
    Shelf shelf;
    LibraryController &c = *shelf.controller;
    c.setSearchText("   \u3000 ");
    QVERIFY(c.filterIsEmpty());
    QCOMPARE(c.displayedCount(), 3);
    // The sort order is not part of the filter, so changing it must not make the filter count as
    // set.
    c.setSortOrder(BookSortOrder::progress);
    QVERIFY(c.filterIsEmpty());
    c.setStatusFilter(ReadingStatus::unstarted);
    QVERIFY(!c.filterIsEmpty());
}

void TestLibraryController::clearFiltersKeepsTheSort()
{
    Shelf shelf;
    LibraryController &c = *shelf.controller;
    c.setSortOrder(BookSortOrder::title);
    c.setFormatFilter(BookFormat::epub);
    // The search text and format both fit 赤壁赋, but it is unread, so this status alone brings the
    // count to 0.
    c.setStatusFilter(ReadingStatus::finished);
    c.setSearchText("赤");
    QCOMPARE(c.displayedCount(), 0);
    c.clearFilters();
    QVERIFY(c.searchText().isEmpty());
    QVERIFY(!c.formatFilter());
    QVERIFY(!c.statusFilter());
    // The value is wrapped because QCOMPARE needs the same type on both sides.
    QCOMPARE(c.sortOrder(), BookSortOrder(BookSortOrder::title));
    QCOMPARE(c.displayedCount(), 3);
    QStringList byTitle;
    for (const Book &b : sortedBooks(shelf.state->books(), BookSortOrder::title))
        byTitle << b.title;
    QCOMPARE(shelf.displayedTitles(), byTitle);
}

void TestLibraryController::republishKeepsRowsById()
{
    Shelf shelf;
    LibraryController &c = *shelf.controller;
    ShelfBookModel *model = c.displayedBooks();
    // The spies are attached after the shelf is filled, so they count only what the rename causes.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    c.beginRename(shelf.bookTitled("岳阳楼记"));
    c.setRenameText("岳阳楼记（范仲淹）");
    c.commitRename();
    // A reset would make views drop their selection and scroll position. Under the default order
    // by date a new title moves nothing, so one dataChanged is enough.
    QCOMPARE(resets.count(), 0);
    QCOMPARE(changes.count(), 1);
}

void TestLibraryController::resortIsOneLayoutChange()
{
    Shelf shelf(false);
    QStringList paths;
    for (int i = 0; i < 30; ++i) {
        // Two digits with a leading zero, 书00 to 书29, so that plain text order and number order
        // agree.
        paths << shelf.source(QStringLiteral("书%1.txt").arg(i, 2, 10, QLatin1Char('0')));
        writeFile(paths.last(), paths.last().toUtf8());
    }
    shelf.state->importFiles(paths);
    LibraryController &c = *shelf.controller;
    ShelfBookModel *model = c.displayedBooks();
    QCOMPARE(model->count(), 30);
    const QString third = model->books().at(2).title;
    // A persistent index follows its book only if the model updates it during the layout change.
    // Below it must still give the title that stood in row 2.
    const QPersistentModelIndex tracked(model->index(2));
    QSignalSpy layouts(model, &QAbstractItemModel::layoutChanged);
    QSignalSpy moves(model, &QAbstractItemModel::rowsMoved);
    c.setSortOrder(BookSortOrder::title);
    // The new order has to arrive as one change, not as a series of row moves.
    QCOMPARE(layouts.count(), 1);
    QCOMPARE(moves.count(), 0);
    QCOMPARE(shelf.displayedTitles().first(), QStringLiteral("书00"));
    QCOMPARE(model->data(tracked, BookListModel::TitleRole).toString(), third);

    // One book opened: moved alone, not a new layout.
    c.setSortOrder(BookSortOrder::recent);
    // Only the layout spy is cleared. The moves spy keeps counting, so the 1 below also shows that
    // sorting back to recent caused no moves.
    layouts.clear();
    // The last row under the recent order has to travel to the top, the longest way a single move
    // can go.
    c.open(model->books().last());
    QCOMPARE(layouts.count(), 0);
    QCOMPARE(moves.count(), 1);
    QCOMPARE(model->books().first().id(), c.selectedBook()->id());
}

// Opened books move alone; the lists must still be what a full sort gives, ties included.
void TestLibraryController::openedBooksLandWhereTheSortPutsThem()
{
    Shelf shelf(false);
    QStringList paths;
    for (int i = 0; i < 24; ++i) {
        paths << shelf.source(QStringLiteral("书%1.txt").arg(i, 2, 10, QLatin1Char('0')));
        writeFile(paths.last(), paths.last().toUtf8());
    }
    shelf.state->importFiles(paths);
    LibraryController &c = *shelf.controller;
    for (const BookSortOrder order : { BookSortOrder(BookSortOrder::recent),
             BookSortOrder(BookSortOrder::added), BookSortOrder(BookSortOrder::title) }) {
        c.setSortOrder(order);
        // 书1 matches 书10 to 书19, so of the picks below 17 and 11 are in the filtered list and the
        // others are outside it.
        for (const QString &query : { QString(), QStringLiteral("书1") }) {
            c.setSearchText(query);
            // 5 comes twice, so a book that already has an opened date is opened again. Dates also
            // carry over from one order and query to the next, as the shelf is shared.
            for (const int pick : { 23, 5, 17, 0, 11, 5 }) {
                // Taken from the library's own list, not the displayed one, so a pick does not
                // depend on the current sort or filter.
                const QList<Book> all = shelf.state->library().books();
                c.open(all.at(pick % all.size()));
                // First the state's own list is checked against a full ordering of the records,
                // then the controller's list, which is derived from it.
                QCOMPARE(shelf.state->books(),
                    bookValues(AppState::displayOrder(shelf.state->library().records())));
                QCOMPARE(c.displayedBookList(),
                    sortedBooks(filteredBooks(shelf.state->books(), c.currentFilter()), order));
            }
        }
    }
}

// A new title moves a row under the title order and among the progress order's ties (every
// book here is unread), and nowhere under the orders by date; a query may take it in or out.
void TestLibraryController::renamedBooksLandWhereTheSortPutsThem()
{
    for (const BookSortOrder order : BookSortOrder::allCases()) {
        for (const QString &query : { QString(), QStringLiteral("书1") }) {
            // A new shelf for each order and query, because the renames would otherwise carry over
            // into the next round.
            Shelf shelf(false);
            QStringList paths;
            for (int i = 0; i < 12; ++i) {
                paths << shelf.source(QStringLiteral("书%1.txt").arg(i, 2, 10, QLatin1Char('0')));
                writeFile(paths.last(), paths.last().toUtf8());
            }
            shelf.state->importFiles(paths);
            LibraryController &c = *shelf.controller;
            c.setSortOrder(order);
            c.setSearchText(query);
            // With the query 书1, book 10 drops out as 书00之前, book 0 comes in as 书19, and book 3
            // comes in at its second rename. Book 7 is outside before and after.
            const QList<std::pair<int, QString>> renames{ { 3, QStringLiteral("阿房宫赋") },
                { 10, QStringLiteral("书00之前") }, { 0, QStringLiteral("书19") },
                { 7, QStringLiteral("甲") }, { 3, QStringLiteral("书1") } };
            for (const auto &[pick, title] : renames) {
                c.beginRename(shelf.state->library().books().at(pick));
                c.setRenameText(title);
                c.commitRename();
                // A rename keeps the book's place in the library's own list, which is what lets
                // the same index be used again.
                QCOMPARE(shelf.state->library().books().at(pick).title, title);
                QCOMPARE(c.displayedBookList(),
                    sortedBooks(filteredBooks(shelf.state->books(), c.currentFilter()), order));
            }
        }
    }
}

// Books imported one at a time go into place alone; with dates that tie and dates older than
// an opened book, the lists must still be what a full sort gives.
void TestLibraryController::importedBooksLandWhereTheSortPutsThem()
{
    // 100 and 300 each come three times to make ties, and 50 and 20 are older than books already
    // there, so a new book does not simply go on top.
    const double dates[] = { 100, 100, 50, 300, 100, 20, 300, 300 };
    for (const BookSortOrder order : BookSortOrder::allCases()) {
        for (const QString &query : { QString(), QStringLiteral("书1") }) {
            Shelf shelf(false);
            double now = 0;
            // The clock reads the variable at the time it is called, so setting it before each
            // import decides that book's date.
            shelf.state->library().setClock([&now] { return Date(now); });
            LibraryController &c = *shelf.controller;
            c.setSortOrder(order);
            c.setSearchText(query);
            for (int i = 0; i < 8; ++i) {
                now = dates[i];
                // Names run 书0, 书11, 书12, 书3, 书14, 书15, 书6, 书17, so the query 书1 takes in some
                // imports and leaves out those where i is a multiple of 3.
                const QString path
                    = shelf.source(QStringLiteral("书%1.txt").arg(i % 3 ? 10 + i : i));
                writeFile(path, path.toUtf8());
                shelf.state->importFiles({ path });
                // 书11 is opened while the clock stands at 50. Of the later imports, the one dated
                // 20 is older than that and the others are newer.
                if (i == 2)
                    shelf.state->markOpened(shelf.state->library().books().at(1).id());
                QCOMPARE(shelf.state->books(),
                    bookValues(AppState::displayOrder(shelf.state->library().records())));
                QCOMPARE(c.displayedBookList(),
                    sortedBooks(filteredBooks(shelf.state->books(), c.currentFilter()), order));
            }
        }
    }
}

// Typed text is trimmed first, and a blank result means keeping the old title, not an empty one.
void TestLibraryController::rename_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");
    QTest::newRow("blank changes nothing") << " \n "
                                           << "桃花源记";
    QTest::newRow("same title") << "桃花源记"
                                << "桃花源记";
    QTest::newRow("trimmed new title") << "  桃花源记（注释本） "
                                       << "桃花源记（注释本）";
}

void TestLibraryController::rename()
{
    QFETCH(QString, typed);
    QFETCH(QString, title);
    Shelf shelf;
    LibraryController &c = *shelf.controller;
    const Book book = shelf.bookTitled("桃花源记");
    // Begins by id text; other tests pass the Book itself, so both ways in are used.
    c.beginRename(uuidText(book.id()));
    QVERIFY(c.hasRenameBook());
    QCOMPARE(c.renameText(), QStringLiteral("桃花源记"));
    // The bytes are kept to compare after the commit: they must be equal if the title stays and
    // different if it changes.
    const QByteArray indexBefore = readFile(shelf.index());
    c.setRenameText(typed);
    c.commitRename();
    QVERIFY(!c.hasRenameBook());
    QCOMPARE(shelf.state->book(book.id())->title, title);
    // Nothing is written unless the title really changes.
    QCOMPARE(readFile(shelf.index()) == indexBefore, title == book.title);
    QVERIFY(!shelf.state->hasAlert());
}

void TestLibraryController::renameWithFailingWrite()
{
    Shelf shelf;
    LibraryController &c = *shelf.controller;
    const Book book = shelf.bookTitled("赤壁赋");
    // A folder where the index file belongs makes every save fail.
    QVERIFY(QFile::remove(shelf.index()));
    // The index path is now a folder with something in it, which neither opening it for writing
    // nor renaming a file over it can replace.
    QVERIFY(QDir().mkpath(shelf.index() + "/blocker"));
    c.beginRename(book);
    c.setRenameText("前赤壁赋");
    c.commitRename();
    // The rename ends even though the save failed; the old title stays in memory and no alert is
    // raised.
    QVERIFY(!c.hasRenameBook());
    QCOMPARE(shelf.state->book(book.id())->title, QStringLiteral("赤壁赋"));
    QVERIFY(!shelf.state->hasAlert());
}

void TestLibraryController::openPublishesTheOpenedCopy()
{
    Shelf shelf;
    LibraryController &c = *shelf.controller;
    const Book rowCopy = shelf.bookTitled("岳阳楼记");
    // Makes sure the date found below comes from open and not from the import.
    QVERIFY(!rowCopy.lastOpenedAt);
    c.open(uuidText(rowCopy.id()));
    QVERIFY(c.selectedBook());
    QCOMPARE(c.selectedBook()->id(), rowCopy.id());
    // The copy from the row has no opened date, so the controller must publish the record as it is
    // after the opening was noted.
    QVERIFY(c.selectedBook()->lastOpenedAt);
    QCOMPARE(*c.selectedBook(), *shelf.state->book(rowCopy.id()));
    // Still at 0 progress, so only the opened date turns 未开始 into 在读.
    QCOMPARE(ShelfRow::statusText(*c.selectedBook()), QStringLiteral("在读"));
    QCOMPARE(shelf.displayedTitles().first(), QStringLiteral("岳阳楼记"));
    QCOMPARE(c.selectedBookMap().value("format").toString(), QStringLiteral("pdf"));
    c.closeReader();
    QVERIFY(!c.hasSelectedBook());
}

void TestLibraryController::openFallsBackForADeletedBook()
{
    Shelf shelf;
    LibraryController &c = *shelf.controller;
    const Book rowCopy = shelf.bookTitled("赤壁赋");
    // Deleted through the state, not the controller, while the test still holds its copy, as a row
    // on screen might.
    shelf.state->deleteBook(rowCopy.id());
    QVERIFY(!shelf.state->book(rowCopy.id()));
    c.open(rowCopy);
    QVERIFY(c.selectedBook());
    // With no record left to update, the book is selected exactly as it was passed in, without an
    // opened date.
    QCOMPARE(*c.selectedBook(), rowCopy);
}

void TestLibraryController::deleteNeedsConfirmation()
{
    Shelf shelf;
    LibraryController &c = *shelf.controller;
    const Book book = shelf.bookTitled("桃花源记");
    // A request only remembers the book; nothing is removed until confirmDelete.
    c.requestDelete(uuidText(book.id()));
    QVERIFY(c.hasPendingDeletion());
    QCOMPARE(c.pendingDeletionTitle(), QStringLiteral("桃花源记"));
    c.cancelDelete();
    QVERIFY(!c.hasPendingDeletion());
    QCOMPARE(shelf.state->books().size(), 3);
    c.confirmDelete(); // nothing pending: nothing happens
    QCOMPARE(shelf.state->books().size(), 3);
    // The earlier cancel must not stand in the way of a new request for the same book.
    c.requestDelete(book);
    c.confirmDelete();
    QVERIFY(!c.hasPendingDeletion());
    QCOMPARE(shelf.state->books().size(), 2);
    QVERIFY(!shelf.state->book(book.id()));
}

void TestLibraryController::beginImport_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QStringList>("textFiles");
    // Without a TXT file there is no encoding to choose, so the import starts without asking. The
    // upper-case extension must be recognised as well.
    QTest::newRow("PDF and EPUB import at once")
        << QStringList{ "a.pdf", "b.EPUB" } << false << QStringList();
    QTest::newRow("one TXT, two PDF")
        << QStringList{ "x.pdf", "y.txt", "z.pdf" } << true << QStringList{ "y.txt" };
    QTest::newRow("upper-case TXT counts")
        << QStringList{ "README.TXT" } << true << QStringList{ "README.TXT" };
    // Markdown is not offered an encoding; it goes with the other files, though the TXT beside it
    // still causes the question.
    QTest::newRow("markdown is another file")
        << QStringList{ "notes.md", "n.Txt" } << true << QStringList{ "n.Txt" };
    QTest::newRow("empty pick") << QStringList() << false << QStringList();
}

void TestLibraryController::beginImport()
{
    QFETCH(QStringList, names);
    QFETCH(bool, asks);
    QFETCH(QStringList, textFiles);
    Shelf shelf(false);
    LibraryController &c = *shelf.controller;
    QStringList paths;
    for (const QString &name : names) {
        paths << shelf.source(name);
        writeFile(paths.last(), name.toUtf8() + " 内容");
    }
    c.beginImport(paths);
    QCOMPARE(c.hasPendingImport(), asks);
    if (asks) {
        QCOMPARE(c.pendingImportPaths(), paths);
        // While the question is open nothing may have been imported, not even the PDFs of a mixed
        // pick.
        QVERIFY(shelf.state->books().isEmpty());
        ImportSelections selections;
        selections.setPaths(c.pendingImportPaths());
        QStringList expectedText;
        for (const QString &name : textFiles)
            expectedText << shelf.source(name);
        QCOMPARE(selections.textPaths(), expectedText);
        // Together with the check above, this shows that no path is lost or listed twice between
        // the two groups.
        QCOMPARE(selections.textPaths().size() + selections.otherPaths().size(), paths.size());
    } else {
        // Without a question the books are there as soon as beginImport returns. An empty pick
        // gives 0 books and no alert.
        QCOMPARE(shelf.state->books().size(), names.size());
        QVERIFY(!shelf.state->hasAlert());
    }
}

void TestLibraryController::importChoicesAreExplicit()
{
    Shelf shelf(false);
    LibraryController &c = *shelf.controller;
    const QStringList paths{ shelf.source("甲.txt"), shelf.source("乙.pdf"), shelf.source("丙.txt"),
        shelf.source("丁.md") };
    for (const QString &p : paths)
        writeFile(p, lastPathComponent(p).toUtf8());
    c.beginImport(paths);
    ImportSelections selections;
    selections.setPaths(c.pendingImportPaths());
    // The PDF and the markdown file, in pick order; whether a file can be imported at all is not
    // decided at this point.
    QCOMPARE(selections.otherPaths(), (QStringList{ paths[1], paths[3] }));
    selections.setEncoding(paths[0], "GB18030");
    selections.setEncoding(paths[0], ""); // back to automatic: no entry left
    QCOMPARE(selections.selectionCount(), 0);
    selections.setEncoding(paths[2], "Big5");
    selections.setEncoding(paths[1], "UTF-8"); // not a TXT file: ignored
    // Only the Big5 choice for the third path is left: the first was taken back and the PDF never
    // got one.
    QCOMPARE(selections.selections().size(), 1);
    // The selections are only read at this call, so every choice has to be made before it.
    c.confirmImport(&selections);
    QVERIFY(!c.hasPendingImport());

    // In pick order; the markdown file fails with the library's own message.
    QStringList titles;
    for (const Book &b : shelf.state->library().books())
        titles << b.title;
    QCOMPARE(titles, (QStringList{ "甲", "乙", "丙" }));
    // No entry means that no encoding is stored with the book. Index 2 below is 丙.txt, as the
    // import keeps the pick order.
    QCOMPARE(shelf.state->library().books().at(0).textEncoding, std::nullopt);
    QCOMPARE(shelf.state->library().books().at(2).textEncoding,
        std::optional<TextEncoding>(TextEncoding::big5));
    QVERIFY(shelf.state->hasAlert());
    QVERIFY(shelf.state->alertMessageText().contains("丁.md"));
}

void TestLibraryController::cancelledImportLeavesNothing()
{
    Shelf shelf(false);
    LibraryController &c = *shelf.controller;
    const QString path = shelf.source("甲.txt");
    writeFile(path, "甲");
    c.beginImport({ path });
    const QString firstId = c.pendingImportId();
    c.cancelImport();
    QVERIFY(!c.hasPendingImport());
    QVERIFY(shelf.state->books().isEmpty());
    QVERIFY(!shelf.state->hasAlert());
    // The same path picked again must get a new id, so that a dialog can tell this request from
    // the cancelled one.
    c.beginImport({ path });
    QVERIFY(c.pendingImportId() != firstId);
}

void TestLibraryController::pickFailure()
{
    Shelf shelf(false);
    // The message is the fixed prefix followed by the reason, and the library stays as it was.
    shelf.controller->pickFailed("权限不足");
    QCOMPARE(shelf.state->alertMessageText(), QStringLiteral("选择文件失败：权限不足"));
    QVERIFY(shelf.state->books().isEmpty());
}

// The name holds date and time down to the minute, padded with zeros: 9:07 becomes 0907, and 23:59
// stays on a 24-hour clock.
void TestLibraryController::exportFileName_data()
{
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("name");
    const QTimeZone shanghai("Asia/Shanghai");
    QTest::newRow("morning, padded") << QDateTime(QDate(2026, 1, 5), QTime(9, 7), shanghai)
                                     << "墨舟-笔记与书签-20260105-0907.md";
    QTest::newRow("late evening, 24-hour") << QDateTime(QDate(2026, 12, 31), QTime(23, 59),
        shanghai) << "墨舟-笔记与书签-20261231-2359.md";
}

void TestLibraryController::exportFileName()
{
    QFETCH(QDateTime, at);
    QFETCH(QString, name);
    // This locale can write numbers with Arabic-Indic digits; the file name must keep ASCII digits
    // whatever the default locale is.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    QCOMPARE(NotesExport::fileName(at), name);
    QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
}

void TestLibraryController::exportWritesPrivateFile()
{
    Shelf shelf;
    LibraryController &c = *shelf.controller;
    // Points the export at the test's own folder. The controller adds QuillmereExports below it,
    // and that folder does not exist yet.
    c.setExportBaseFolder(shelf.dir.filePath("run"));
    c.setFormatFilter(BookFormat::txt);
    c.exportNotesAndBookmarks();
    QVERIFY(!shelf.state->hasAlert());
    QVERIFY(c.showShareSheet());
    QCOMPARE(c.shareItems().size(), 1);
    const QString path = c.shareItems().first();
    const QFileInfo info(path);
    QCOMPARE(info.absolutePath(), shelf.dir.filePath("run/QuillmereExports"));
    QVERIFY(info.fileName().startsWith("墨舟-笔记与书签-"));
    // The keyword struct is needed because a function named stat hides the type.
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(info.absolutePath()).constData(), &st), 0);
    // The mask 07777 drops the file type but keeps the set-id and sticky bits, so these must be
    // clear and only the owner may enter the folder.
    QCOMPARE(int(st.st_mode & 07777), 0700);
    QVERIFY(info.size() > 0);
}

void TestLibraryController::exportTwiceInOneMinute()
{
    Shelf shelf;
    LibraryController &c = *shelf.controller;
    c.setExportBaseFolder(shelf.dir.filePath("run"));
    // Stay clear of a minute boundary between the two exports.
    while (QTime::currentTime().second() >= 58)
        QTest::qWait(200);
    // File names go down to the minute only, so the second export meets the file of the first.
    c.exportNotesAndBookmarks();
    const QString first = c.shareItems().first();
    const Book book = shelf.bookTitled("桃花源记");
    // Adds something between the two exports, so the last check can tell new contents from old.
    shelf.state->addBookmark(
        Bookmark(QUuid::createUuid(), Date::now(), "第一段", 0.1, 10, std::nullopt), book.id());
    c.setShowShareSheet(false);
    c.exportNotesAndBookmarks();
    QCOMPARE(c.shareItems().first(), first);
    // One entry shows that the second export replaced the first and left no temporary file beside
    // it.
    QCOMPARE(QDir(QFileInfo(first).absolutePath()).entryList(QDir::Files).size(), 1);
    QVERIFY(QString::fromUtf8(readFile(first)).contains("第一段"));
}

void TestLibraryController::exportRefusesUnsafeFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link") << "link";
    QTest::newRow("someone else's folder") << "owner";
    QTest::newRow("a file in its place") << "file";
}

void TestLibraryController::exportRefusesUnsafeFolder()
{
    QFETCH(QString, kind);
    Shelf shelf;
    LibraryController &c = *shelf.controller;
    const QString base = shelf.dir.filePath("run");
    const QString folder = base + "/QuillmereExports";
    // Only the base is made here; each kind then puts its own obstacle where the export folder
    // belongs.
    QDir().mkpath(base);
    c.setExportBaseFolder(base);
    if (kind == "link") {
        // The link leads to a real folder that can be written to, so an export that followed it
        // would succeed.
        QDir().mkpath(shelf.dir.filePath("elsewhere"));
        QVERIFY(QFile::link(shelf.dir.filePath("elsewhere"), folder));
    } else if (kind == "owner") {
        QVERIFY(QDir().mkpath(folder));
        // Giving a folder to another user needs special rights. Without them this row is skipped
        // instead of failing.
        if (::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0)
            QSKIP("cannot hand a folder to another user here");
    } else {
        writeFile(folder, "x");
    }
    c.exportNotesAndBookmarks();
    QVERIFY(shelf.state->alertMessageText().startsWith("导出失败："));
    // After a refusal there must be neither a sheet nor a path left to share.
    QVERIFY(!c.showShareSheet());
    QVERIFY(c.shareItems().isEmpty());
    // Nothing may have been written through the link. For the other kinds this folder was never
    // made, and a folder that does not exist counts as empty.
    QVERIFY(QDir(shelf.dir.filePath("elsewhere")).isEmpty());
}

void TestLibraryController::saveCopyReplacesAndReportsFailure()
{
    Shelf shelf;
    LibraryController &c = *shelf.controller;
    c.setExportBaseFolder(shelf.dir.filePath("run"));
    c.exportNotesAndBookmarks();
    const QByteArray exported = readFile(c.shareItems().first());
    const QString target = shelf.dir.filePath("Documents/笔记.md");
    // The old contents differ from the export, so the comparison below proves that the file was
    // replaced.
    writeFile(target, "旧内容");
    // Tells the caller that a file is in the way; the save itself overwrites it without asking.
    QVERIFY(c.targetExists(QUrl::fromLocalFile(target)));
    QVERIFY(c.saveExportCopy(QUrl::fromLocalFile(target)));
    QCOMPARE(readFile(target), exported);
    QVERIFY(!shelf.state->hasAlert());

    // Missing parent folders are not created: the save returns false and raises the same kind of
    // alert as a failed export.
    QVERIFY(!c.saveExportCopy(QUrl::fromLocalFile(shelf.dir.filePath("none/such/dir/x.md"))));
    QVERIFY(shelf.state->alertMessageText().startsWith("导出失败："));
}

// Creates the application object and runs the slots. The moc file has to be included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLibraryController)
#include "tst_librarycontroller.moc"

/*
 * Checks that ShelfQuery::displayed gives the same books in the same order as filtering and then
 * sorting the whole list. Books come from library(), pass to the query through setBooks or
 * booksChanged, and are asked for again in one sort order after another. Both results become
 * title-and-id strings before they are compared. The query keeps state between calls, so most
 * tests change the books or the search text in between and ask again. The list must be handed over
 * before displayed is called with it.
 */
#include "Book.h"
#include "BookSortOrder.h"
#include "BookshelfFilter.h"
#include "ShelfQuery.h"

#include <QLocale>
#include <QTest>

#include <limits>

using namespace quillmere;

// Lets a filter travel inside a QVariant, which addColumn and QFETCH need to carry it from the
// data rows to the test.
Q_DECLARE_METATYPE(BookshelfFilter)

namespace {

// Each call makes a new random id, so two books with the same title can still be told apart.
Book makeBook(const QString &title, double progress, std::optional<Date> lastOpenedAt, Date addedAt,
    std::optional<QString> author, BookFormat format)
{
    return Book(QUuid::createUuid(), title, author, format, QStringLiteral("a.txt"), addedAt,
        lastOpenedAt, progress, 0, std::nullopt, std::nullopt, {}, {}, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt);
}

// Titles that differ only in case, digit runs, composed and decomposed accents, the same title
// twice, equal dates and progresses, a progress that is not a number, books without author.
QList<Book> library()
{
    // NaN compares false with everything, itself included, so a sort that used it raw would have
    // no consistent order.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The tests edit these books by position: row 3 is "alpha", row 5 the decomposed accent, row 8
    // the NaN progress. A new book belongs at the end, or those indexes must change too.
    return {
        makeBook("第10章", 0.5, Date(50), Date(10), "李白", BookFormat::txt),
        makeBook("第2章", 0.5, std::nullopt, Date(40), std::nullopt, BookFormat::pdf),
        makeBook("Alpha", 0, std::nullopt, Date(40), "Zed", BookFormat::epub),
        makeBook("alpha", 1.0, Date(30), Date(5), std::nullopt, BookFormat::txt),
        makeBook(QStringLiteral("Caf\u00e9"), 0.2, std::nullopt, Date(20), "Ann", BookFormat::pdf),
        makeBook(QStringLiteral("Cafe\u0301 noir"), 0.2, Date(60), Date(1), std::nullopt,
            BookFormat::epub),
        makeBook("赤壁赋", 0.9949, Date(30), Date(30), "苏轼", BookFormat::txt),
        makeBook("赤壁赋", 0.9949, std::nullopt, Date(30), "ALPHA", BookFormat::txt),
        makeBook("岳阳楼记", nan, std::nullopt, Date(25), std::nullopt, BookFormat::pdf),
        makeBook("岳阳楼记（卷12）", 2.0, Date(70), Date(2), "范仲淹", BookFormat::epub),
    };
}

// The id matters for equal titles: two books named 赤壁赋 in swapped places would look the same by
// title alone.
QStringList labels(const QList<Book> &books)
{
    QStringList out;
    for (const Book &b : books)
        out << b.title + u'/' + b.id().toString();
    return out;
}

// The reference answer, worked out from scratch at each call with nothing kept from earlier ones.
QList<Book> expected(const QList<Book> &books, const BookshelfFilter &filter, BookSortOrder order)
{
    return sortedBooks(filteredBooks(books, filter), order);
}

} // namespace

class ShelfQueryTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so code that reads the default locale sees
    // the same one on every machine.
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void sameAsFilterThenSort_data();
    void sameAsFilterThenSort();
    void followsChangedBooks();
    void followsEditsInPlace();
    void followsReportedChanges();
    void typedQueries();
};

void ShelfQueryTest::sameAsFilterThenSort_data()
{
    QTest::addColumn<BookshelfFilter>("filter");
    const auto row = [](const char *name, std::optional<BookFormat> format,
                         std::optional<ReadingStatus> status, const QString &query) {
        QTest::newRow(name) << BookshelfFilter(format, status, query);
    };
    row("everything", std::nullopt, std::nullopt, QString());
    // U+3000 is the ideographic space, which a trim limited to ASCII blanks would leave in the
    // query.
    row("spaces only", std::nullopt, std::nullopt, QStringLiteral(" \u3000\n"));
    row("letter case ignored", std::nullopt, std::nullopt, QStringLiteral("ALPHA"));
    row("author matches", std::nullopt, std::nullopt, QStringLiteral("苏轼"));
    row("decomposed query finds composed title", std::nullopt, std::nullopt,
        QStringLiteral("Cafe\u0301"));
    row("composed query finds decomposed title", std::nullopt, std::nullopt,
        QStringLiteral("caf\u00e9 N"));
    // The decomposed title starts with these four plain letters followed by a combining mark, so a
    // raw substring search would find it.
    row("accent not folded", std::nullopt, std::nullopt, QStringLiteral("Cafe"));
    row("trimmed query", std::nullopt, std::nullopt, QStringLiteral("  赤壁 "));
    row("nothing matches", std::nullopt, std::nullopt, QStringLiteral("无此书"));
    row("format", BookFormat::pdf, std::nullopt, QString());
    row("status reading", std::nullopt, ReadingStatus::reading, QString());
    row("status unstarted", std::nullopt, ReadingStatus::unstarted, QString());
    // Of the finished books, "alpha" at 1.0 contains the letter and the one at 2.0 does not, so
    // both conditions have to apply.
    row("status finished with query", std::nullopt, ReadingStatus::finished, QStringLiteral("a"));
    // Leaves the two books named 赤壁赋, both txt at 0.9949, which tie on title, progress and added
    // date.
    row("format status and query", BookFormat::txt, ReadingStatus::reading, QStringLiteral("赤"));
}

void ShelfQueryTest::sameAsFilterThenSort()
{
    QFETCH(BookshelfFilter, filter);
    const QList<Book> books = library();
    ShelfQuery query;
    query.setBooks(books);
    // One query object serves all orders in turn, so anything kept for one order must not leak
    // into the next.
    for (const BookSortOrder order : BookSortOrder::allCases())
        QCOMPARE(
            labels(query.displayed(books, filter, order)), labels(expected(books, filter, order)));
}

// Renamed, opened, advanced, deleted and new books: keys made for the old records must not
// survive, and ties follow the new input order.
void ShelfQueryTest::followsChangedBooks()
{
    QList<Book> books = library();
    ShelfQuery query;
    query.setBooks(books);
    const BookshelfFilter all(std::nullopt, std::nullopt, QString());
    const BookshelfFilter alpha(std::nullopt, std::nullopt, QStringLiteral("alpha"));
    // The answers are dropped on purpose: these calls only make the query build its state from the
    // old records in every order.
    for (const BookSortOrder order : BookSortOrder::allCases()) {
        query.displayed(books, all, order);
        query.displayed(books, alpha, order);
    }

    books[0].title = QStringLiteral("Alpha 第3章");
    books[3].progress = 0;
    books[3].lastOpenedAt.reset();
    books[6].author = QStringLiteral("alphabet");
    books[8].lastOpenedAt = Date(80);
    // The move shifts rows 0 to 7 down by one, so removeAt(4) takes out the book that was row 3.
    books.move(8, 0);
    books.removeAt(4);
    // Joins existing ties: added at 30 like both 赤壁赋, progress 0.5 like 第10章 and 第2章.
    books.insert(2, makeBook("alpha", 0.5, Date(30), Date(30), std::nullopt, BookFormat::pdf));
    books.append(makeBook("第1章", 0, std::nullopt, Date(40), std::nullopt, BookFormat::txt));
    query.setBooks(books);
    for (const BookSortOrder order : BookSortOrder::allCases()) {
        for (const BookshelfFilter &filter : { all, alpha }) {
            QCOMPARE(labels(query.displayed(books, filter, order)),
                labels(expected(books, filter, order)));
        }
    }
    // An emptied library must leave no rows behind from the books held before.
    query.setBooks({});
    QVERIFY(query.displayed({}, all, BookSortOrder::title).isEmpty());
}

// Books edited where they stand (same rows): each edit can move a book in some orders only.
void ShelfQueryTest::followsEditsInPlace()
{
    QList<Book> books = library();
    ShelfQuery query;
    const BookshelfFilter all(std::nullopt, std::nullopt, QString());
    // Returns a bool because QCOMPARE expands to a bare return, and so that the QVERIFY at the
    // call names the edit that failed.
    const auto check = [&] {
        query.setBooks(books);
        for (const BookSortOrder order : BookSortOrder::allCases()) {
            if (labels(query.displayed(books, all, order)) != labels(expected(books, all, order)))
                return false;
        }
        return true;
    };
    QVERIFY(check());
    books[2].progress = 0.9;
    QVERIFY(check());
    // Goes from the oldest added date, 1, to the newest, 99.
    books[5].addedAt = Date(99);
    QVERIFY(check());
    // Takes the book out of the never-opened ones, with a date older than every other opening.
    books[8].lastOpenedAt = Date(1);
    QVERIFY(check());
    books[1].title = QStringLiteral("Zeta");
    QVERIFY(check());
    books[0].author = QStringLiteral("新作者");
    QVERIFY(check());
}

// Edits in place reported one burst at a time, between queries typed further: the books a
// shorter query found are no longer all that a longer one can find.
void ShelfQueryTest::followsReportedChanges()
{
    QList<Book> books = library();
    ShelfQuery query;
    query.setBooks(books);
    // Ends in the order it starts with, so the next query can narrow this one's answer.
    const auto check = [&](const QString &text) {
        for (const BookSortOrder order : { BookSortOrder::recent, BookSortOrder::title,
                 BookSortOrder::added, BookSortOrder::progress, BookSortOrder::recent }) {
            const BookshelfFilter filter(std::nullopt, std::nullopt, text);
            if (labels(query.displayed(books, filter, order))
                != labels(expected(books, filter, order)))
                return false;
        }
        return true;
    };
    // Ids are read from the list as it stands at the call, so the edits have to be made before the
    // report.
    const auto report = [&](std::initializer_list<int> rows) {
        QList<QUuid> ids;
        for (const int row : rows)
            ids << books.at(row).id();
        query.booksChanged(books, ids);
    };
    QVERIFY(check(QStringLiteral("a")));
    // Row 3 stops matching "al" while row 4 still matches it under a new title.
    books[3].title = QStringLiteral("第1章");
    books[4].title = QStringLiteral("Alpine");
    report({ 3, 4 });
    QVERIFY(check(QStringLiteral("al")));
    // Renamed twice before the next query, the second time back to a title seen before.
    books[1].title = QStringLiteral("Alpha");
    report({ 1 });
    // "Omega" does not contain "alp", so the row must stay out although the title reported just
    // before would have matched.
    books[1].title = QStringLiteral("Omega");
    report({ 1 });
    QVERIFY(check(QStringLiteral("alp")));
    books[6].progress = 1.0;
    books[7].lastOpenedAt = Date(80);
    // This book was not in the answer for "alp" and now matches "alph" through its author, so
    // narrowing the old answer would miss it.
    books[0].author = QStringLiteral("Alpha");
    report({ 6, 7 });
    report({ 0 });
    QVERIFY(check(QStringLiteral("alph")));
    QVERIFY(check(QString()));
    // A book reported but not in its row: the keys are made again.
    books.move(0, 9);
    // Only the moved book is reported, though the other nine each went up by one row.
    report({ 9 });
    QVERIFY(check(QStringLiteral("a")));
}

// Each key typed after the last, one deleted, another order, new books between two keys.
void ShelfQueryTest::typedQueries()
{
    QList<Book> books = library();
    ShelfQuery query;
    query.setBooks(books);
    const auto check = [&](const QString &text, BookSortOrder order) {
        const BookshelfFilter filter(std::nullopt, std::nullopt, text);
        return labels(query.displayed(books, filter, order))
            == labels(expected(books, filter, order));
    };
    // "ALP" extends "Al" in another letter case, while "AL", "l" and the empty text are wider than
    // the query before them and may need books it had dropped.
    for (const QString &text : { QStringLiteral("a"), QStringLiteral("Al"), QStringLiteral("ALP"),
             QStringLiteral("AL"), QStringLiteral("l"), QStringLiteral("lph"), QString() })
        QVERIFY2(check(text, BookSortOrder::recent), qPrintable(text));
    QVERIFY(check(QStringLiteral("岳"), BookSortOrder::title));
    QVERIFY(check(QStringLiteral("岳阳"), BookSortOrder::progress));

    QVERIFY(check(QStringLiteral("卷1"), BookSortOrder::added));
    // This title contains 卷12 but was not there when 卷1 was answered, and putting it first shifts
    // every row by one.
    books.prepend(
        makeBook("岳阳楼记（卷123）", 0, std::nullopt, Date(90), std::nullopt, BookFormat::txt));
    query.setBooks(books);
    QVERIFY(check(QStringLiteral("卷12"), BookSortOrder::added));
}

QTEST_GUILESS_MAIN(ShelfQueryTest)
#include "tst_shelfquery.moc"

/*
 * Pins the rules by which the shelf labels, orders and filters books. Tables of books built in
 * memory go through ReadingStatus::of, sortedBooks and BookshelfFilter, and the results are
 * compared as titles, statuses or plain booleans. No files are involved. The rules lean on each
 * other: the status filter must agree with ReadingStatus::of, and sorting by progress falls back
 * on the title order. Edge values such as NaN, infinity and equal keys have rows of their own.
 */
#include "Book.h"
#include "BookSortOrder.h"
#include "BookshelfFilter.h"
#include "ReadingStatus.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quillmere;

// Makes the types known to Qt's meta-type system, so that they can be columns of a test table. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Book)
Q_DECLARE_METATYPE(BookshelfFilter)
Q_DECLARE_METATYPE(ReadingStatus)
Q_DECLARE_METATYPE(BookSortOrder)

namespace {

// The default date of adding. Books made without a date therefore tie on it, and the order has to
// come from something else.
const Date day(0);

// Sets just what the shelf rules look at and leaves the rest empty. Each call draws a new id, so
// two books with the same title are still different books. By default a book is unread, never
// opened and in TXT format.
Book makeBook(const QString &title, double progress = 0,
    std::optional<Date> lastOpenedAt = std::nullopt, Date addedAt = day,
    std::optional<QString> author = std::nullopt, BookFormat format = BookFormat::txt)
{
    return Book(QUuid::createUuid(), title, author, format, QStringLiteral("a.txt"), addedAt,
        lastOpenedAt, progress, 0, std::nullopt, std::nullopt, {}, {}, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt);
}

// Books are told apart by title, with the author as a tag where titles collate equal.
QStringList labels(const QList<Book> &books)
{
    QStringList out;
    // An author is appended after a slash, giving "abc/1" for title "abc" and author "1";
    // titleOrder splits its input the same way.
    for (const Book &b : books)
        out << (b.author ? b.title + u'/' + *b.author : b.title);
    return out;
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

class ShelfTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every data row, which undoes the default locale that titleOrder
    // sets, even when a row fails.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void status_data();
    void status();
    void titles();
    void titleOrder_data();
    void titleOrder();
    void sortOrders_data();
    void sortOrders();
    void sortingLeavesInputAlone();
    void filter_data();
    void filter();
    void filterEmptiness_data();
    void filterEmptiness();
};

// The rows fix three bands: from 0.995 on a book is finished, above 0 it is being read, and
// otherwise it depends on whether it was ever opened.
void ShelfTest::status_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<ReadingStatus>("expected");
    // The enumerator is wrapped in ReadingStatus because Qt Test checks the type of every cell
    // against its column.
    QTest::newRow("0, never opened") << 0.0 << false << ReadingStatus(ReadingStatus::unstarted);
    QTest::newRow("0, opened") << 0.0 << true << ReadingStatus(ReadingStatus::reading);
    // Any progress above 0 counts, even 0.004, which would round to 0 percent.
    QTest::newRow("0.004") << 0.004 << false << ReadingStatus(ReadingStatus::reading);
    QTest::newRow("0.42") << 0.42 << false << ReadingStatus(ReadingStatus::reading);
    // This row and the next enclose the border: 0.9949 is still reading, 0.995 is finished.
    QTest::newRow("0.9949") << 0.9949 << true << ReadingStatus(ReadingStatus::reading);
    QTest::newRow("0.995") << 0.995 << false << ReadingStatus(ReadingStatus::finished);
    QTest::newRow("1.7") << 1.7 << false << ReadingStatus(ReadingStatus::finished);
    // NaN counts as no progress, so opening decides: unstarted here, reading in the next row.
    QTest::newRow("NaN, never opened")
        << notANumber << false << ReadingStatus(ReadingStatus::unstarted);
    QTest::newRow("NaN, opened") << notANumber << true << ReadingStatus(ReadingStatus::reading);
    // Infinity is not taken for a large number: 1.7 is finished, infinity is unstarted.
    QTest::newRow("infinity") << infinity << false << ReadingStatus(ReadingStatus::unstarted);
    QTest::newRow("negative") << -0.5 << false << ReadingStatus(ReadingStatus::unstarted);
}

void ShelfTest::status()
{
    QFETCH(double, progress);
    QFETCH(bool, opened);
    QFETCH(ReadingStatus, expected);
    // The opened column turns into a date or none. Its presence is what matters to the status, so
    // one fixed date will do.
    const Book book = makeBook(
        QStringLiteral("书"), progress, opened ? std::optional<Date>(Date(100)) : std::nullopt);
    QCOMPARE(ReadingStatus::of(book), expected);
    // The filter applies the same rule as the rows.
    const BookshelfFilter filter(std::nullopt, expected, QString());
    QVERIFY(filter.matches(book));
}

// Joining id and title in one string checks both, and comparing whole lists also fixes the order
// in which the cases are offered.
void ShelfTest::titles()
{
    QStringList statuses;
    for (ReadingStatus s : ReadingStatus::allCases())
        statuses << s.id() + u'=' + s.title();
    QCOMPARE(statuses,
        QStringList({ QStringLiteral("unstarted=未开始"), QStringLiteral("reading=在读"),
            QStringLiteral("finished=读完") }));
    QStringList orders;
    for (BookSortOrder o : BookSortOrder::allCases())
        orders << o.id() + u'=' + o.localizedTitle();
    QCOMPARE(orders,
        QStringList({ QStringLiteral("recent=最近阅读"), QStringLiteral("added=加入时间"),
            QStringLiteral("title=书名"), QStringLiteral("progress=阅读进度") }));
    // Raw values are matched with their case: "title" is an order, "Title" is none.
    QCOMPARE(BookSortOrder::fromRawValue(QStringLiteral("Title")), std::nullopt);
}

// Three inputs under three locales make nine rows. The expected order is the same for each locale,
// so sorting may not change with the user's language settings.
void ShelfTest::titleOrder_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("expected");

    for (const char *locale : { "C", "zh_CN", "en_US" }) {
        const QString l = QString::fromLatin1(locale);
        // Returns a pointer because newRow gives a reference to a row that cannot be copied, and a
        // lambda with a deduced return type would try to return a copy.
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(l + QStringLiteral(": ") + QLatin1String(name)));
        };
        *row("digit runs by value") << l << QStringList{ "第10章", "第2章", "第1章", "第100章" }
                                    << QStringList{ "第1章", "第2章", "第10章", "第100章" };
        *row("letter case ignored") << l << QStringList{ "banana", "Apple", "cherry", "BANANA2" }
                                    << QStringList{ "Apple", "banana", "BANANA2", "cherry" };
        // Titles that differ only in case collate equal: input order decides.
        *row("equal titles keep input order")
            << l << QStringList{ "abc/1", "ABC/2", "Abc/3", "aa/4" }
            << QStringList{ "aa/4", "abc/1", "ABC/2", "Abc/3" };
    }
}

void ShelfTest::titleOrder()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, input);
    QFETCH(QStringList, expected);
    // Must come before sorting, so that code asking for the default locale gets the one from the
    // row.
    QLocale::setDefault(QLocale(locale));

    QList<Book> books;
    // "ABC/2" becomes title "ABC" and author "2"; a label without a slash gets no author. The
    // author only marks which of several equal titles is which.
    for (const QString &label : input) {
        const QStringList parts = label.split(u'/');
        books << makeBook(parts[0], 0, std::nullopt, day,
            parts.size() > 1 ? std::optional<QString>(parts[1]) : std::nullopt);
    }
    QCOMPARE(labels(sortedBooks(books, BookSortOrder::title)), expected);
}

void ShelfTest::sortOrders_data()
{
    QTest::addColumn<BookSortOrder>("order");
    QTest::addColumn<QList<Book>>("input");
    QTest::addColumn<QStringList>("expected");

    // Dates count in seconds and a day has 86400, so yesterday is -86400 and last year -31536000,
    // with today at 0.
    const Date lastYear(-365 * 86400.0), yesterday(-86400.0), today(0);
    // The key is the last opening or, without one, the date of adding. The keys here are
    // yesterday, today and last year, so the new book that was never opened comes before the one
    // opened yesterday.
    QTest::newRow("recent: one key per book")
        << BookSortOrder(BookSortOrder::recent)
        << QList<Book>{ makeBook("old, opened yesterday", 0, yesterday, lastYear),
               makeBook("new, never opened", 0, std::nullopt, today),
               makeBook("old, never opened", 0, std::nullopt, lastYear) }
        << QStringList{ "new, never opened", "old, opened yesterday", "old, never opened" };
    // "b" was opened today and "a" was added today, so both keys are 0. Their titles would put "a"
    // first; the input order must win.
    QTest::newRow("recent: equal keys keep input order")
        << BookSortOrder(BookSortOrder::recent)
        << QList<Book>{ makeBook("b", 0, today, lastYear), makeBook("a", 0, std::nullopt, today) }
        << QStringList{ "b", "a" };
    // "old" was opened today but added last year and still comes last. The two books added today
    // stay as given.
    QTest::newRow("added: newest first, opening ignored")
        << BookSortOrder(BookSortOrder::added)
        << QList<Book>{ makeBook("old", 0, today, lastYear), makeBook("mid", 0, {}, yesterday),
               makeBook("new", 0, {}, today), makeBook("new too", 0, {}, today) }
        << QStringList{ "new", "new too", "mid", "old" };
    // Two books share 0.5 and are ordered by title with digits read as numbers, so chapter 2
    // precedes chapter 10. The others stand on progress alone.
    QTest::newRow("progress: most read first, ties by title")
        << BookSortOrder(BookSortOrder::progress)
        << QList<Book>{ makeBook("第10章", 0.5), makeBook("a", 0.2), makeBook("第2章", 0.5),
               makeBook("z", 0.9) }
        << QStringList{ "z", "第2章", "第10章", "a" };
    // Progress and title both tie, since "Same" and "same" differ only in case. Input order is the
    // last resort.
    QTest::newRow("progress: equal progress and title keep input order")
        << BookSortOrder(BookSortOrder::progress)
        << QList<Book>{ makeBook("Same", 0.3, {}, day, QString("1")),
               makeBook("same", 0.3, {}, day, QString("2")) }
        << QStringList{ "Same/1", "same/2" };
    // 7.0 is cut to 1 and ties with "y", so the title puts "x" first. NaN, infinity and -1 all
    // count as 0 and tie with "c"; they are given as d, c, b, a and must come out by title.
    QTest::newRow("progress: unusable values count as 0, above 1 as 1")
        << BookSortOrder(BookSortOrder::progress)
        << QList<Book>{ makeBook("d", notANumber), makeBook("c", 0), makeBook("b", -1),
               makeBook("a", infinity), makeBook("y", 1.0), makeBook("x", 7.0),
               makeBook("m", 0.001) }
        << QStringList{ "x", "y", "m", "a", "b", "c", "d" };
    // An empty list and a single book go through every order. The single book has NaN progress,
    // which must not upset an order that compares numbers.
    for (BookSortOrder order : BookSortOrder::allCases()) {
        QTest::addRow("%s: empty", qPrintable(order.rawValue()))
            << order << QList<Book>{} << QStringList{};
        QTest::addRow("%s: one book", qPrintable(order.rawValue()))
            << order << QList<Book>{ makeBook("only", notANumber) } << QStringList{ "only" };
    }
}

void ShelfTest::sortOrders()
{
    QFETCH(BookSortOrder, order);
    QFETCH(QList<Book>, input);
    QFETCH(QStringList, expected);
    QCOMPARE(labels(sortedBooks(input, order)), expected);
}

void ShelfTest::sortingLeavesInputAlone()
{
    const QList<Book> input{ makeBook("b"), makeBook("a") };
    // A QList copy shares its data until one side changes and then separates, so this one keeps
    // the old order if the sort were to touch its input.
    const QList<Book> copy = input;
    QCOMPARE(labels(sortedBooks(input, BookSortOrder::title)), QStringList({ "a", "b" }));
    QCOMPARE(input, copy);
}

void ShelfTest::filter_data()
{
    QTest::addColumn<BookshelfFilter>("filter");
    QTest::addColumn<Book>("book");
    QTest::addColumn<bool>("expected");

    // An empty optional sets no condition. The names keep the rows readable where two of them
    // follow each other.
    const std::optional<BookFormat> anyFormat;
    const std::optional<ReadingStatus> anyStatus;
    // The only book here with an author. It is TXT by default and was never opened, which the
    // format and status rows below rely on.
    const Book novel = makeBook("红楼梦 Dream", 0, std::nullopt, day, QString("曹雪芹"));
    const Book noAuthor = makeBook("Night Train");

    // Trimming leaves nothing of the query, and an empty query lets every book through.
    QTest::newRow("only spaces pass everything")
        << BookshelfFilter(anyFormat, anyStatus, " \t ") << noAuthor << true;
    // U+3000 is the full-width space of East Asian keyboards and has to be trimmed like a plain
    // one.
    QTest::newRow("query trimmed of full-width spaces")
        << BookshelfFilter(anyFormat, anyStatus, "\u3000红楼\u3000\n") << novel << true;
    QTest::newRow("part of a title in any case")
        << BookshelfFilter(anyFormat, anyStatus, "dREAM") << novel << true;
    QTest::newRow("author matched")
        << BookshelfFilter(anyFormat, anyStatus, "雪芹") << novel << true;
    QTest::newRow("no author: title alone")
        << BookshelfFilter(anyFormat, anyStatus, "曹") << noAuthor << false;
    // Both words occur in the title, but not in this order as one run of text, so there is no
    // match.
    QTest::newRow("query is one piece, not words")
        << BookshelfFilter(anyFormat, anyStatus, "梦 红楼") << novel << false;
    // Trimming stops at the ends: the two spaces inside the query do not match the single one in
    // the title.
    QTest::newRow("inner spaces kept")
        << BookshelfFilter(anyFormat, anyStatus, "night  train") << noAuthor << false;
    QTest::newRow("no width folding")
        << BookshelfFilter(anyFormat, anyStatus, "ＮＩＧＨＴ") << noAuthor << false;
    // Letters with and without an accent are different, while the next row shows that the case of
    // an accented letter is not.
    QTest::newRow("no accent folding")
        << BookshelfFilter(anyFormat, anyStatus, "café") << makeBook("Cafe society") << false;
    QTest::newRow("accented letter case ignored")
        << BookshelfFilter(anyFormat, anyStatus, "CAFÉ") << makeBook("Café society") << true;
    // The query spells the letter as "e" plus a combining accent, the title as one character. They
    // match only if both are brought to the same Unicode form before comparing.
    QTest::newRow("decomposed query finds composed title")
        << BookshelfFilter(anyFormat, anyStatus, "cafe\u0301") << makeBook("Café society") << true;
    QTest::newRow("format must match")
        << BookshelfFilter(BookFormat(BookFormat::pdf), anyStatus, QString()) << novel << false;
    QTest::newRow("format and query")
        << BookshelfFilter(BookFormat(BookFormat::txt), anyStatus, "红楼") << novel << true;
    // The query alone would match this book; the unmet status has to be enough to reject it.
    QTest::newRow("status checked before query")
        << BookshelfFilter(anyFormat, ReadingStatus(ReadingStatus::finished), "红楼") << novel
        << false;
    // Progress is 0, but there is an opening date, so the filter sees the book as being read, in
    // line with the status table.
    QTest::newRow("opened, never advanced, is reading")
        << BookshelfFilter(anyFormat, ReadingStatus(ReadingStatus::reading), QString())
        << makeBook("x", 0, Date(5)) << true;
}

void ShelfTest::filter()
{
    QFETCH(BookshelfFilter, filter);
    QFETCH(Book, book);
    QFETCH(bool, expected);
    QCOMPARE(filter.matches(book), expected);
    // The same book is passed twice: the list function must agree with matches for each entry and
    // must not drop repeats.
    QCOMPARE(filteredBooks({ book, book }, filter).size(), expected ? 2 : 0);
}

void ShelfTest::filterEmptiness_data()
{
    QTest::addColumn<BookshelfFilter>("filter");
    QTest::addColumn<bool>("empty");
    QTest::newRow("nothing set") << BookshelfFilter({}, {}, QString()) << true;
    QTest::newRow("ideographic and line breaks") << BookshelfFilter({}, {}, "\u3000\n\r ") << true;
    // U+200B is not white space in Unicode, so trimming keeps it and the filter counts as set.
    QTest::newRow("zero-width space is content")
        << BookshelfFilter({}, {}, QStringLiteral("\u200b")) << false;
    // A format or a status alone makes a filter non-empty, even with no query.
    QTest::newRow("format set") << BookshelfFilter(BookFormat(BookFormat::epub), {}, QString())
                                << false;
    QTest::newRow("status set") << BookshelfFilter({}, ReadingStatus(ReadingStatus::unstarted),
        QString()) << false;
}

void ShelfTest::filterEmptiness()
{
    QFETCH(BookshelfFilter, filter);
    QFETCH(bool, empty);
    QCOMPARE(filter.isEmpty(), empty);
    QCOMPARE(filteredBooks({}, filter), QList<Book>());
    // Equality sees the query as typed.
    QVERIFY(filter == filter);
    // The added space would be trimmed when matching, so both filters let the same books through,
    // yet they must compare as different.
    QVERIFY(!(filter == BookshelfFilter(filter.format, filter.status, filter.query + u' ')));
}

// A core application is enough, since the books and rules need no window.
QTEST_GUILESS_MAIN(ShelfTest)
#include "tst_shelf.moc"

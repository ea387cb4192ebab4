/*
 * Checks that BookListModel turns each change of its list into the fewest row signals expected,
 * without a reset, so that a view can follow. The tests fill a model, attach spies, then
 * republish, narrow or extend the list and compare both the titles read back and the number of
 * signals. A QAbstractItemModelTester is attached before the first publish and fails the test when
 * signals and rows disagree.
 */
#include "BookListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace quillmere;

namespace {

// Each call makes a new id, so two books of the same title are still different books.
Book book(const QString &title)
{
    return Book(QUuid::createUuid(), title, std::nullopt, BookFormat::txt, QStringLiteral("x.txt"),
        Date(1), std::nullopt, 0, 0, std::nullopt, std::nullopt, {}, {}, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt);
}

// Reads through index() and data() as a view does, so it shows what the model reports at that
// moment.
QStringList titles(const BookListModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i), BookListModel::TitleRole).toString();
    return out;
}

} // namespace

class TestBookListModel : public QObject
{
    Q_OBJECT

private slots:
    void republishUpdatesRowsWithoutReset_data();
    void republishUpdatesRowsWithoutReset();
    void keepOnlyRemovesBlocks_data();
    void keepOnlyRemovesBlocks();
    void insertIntoPlaceKeepsTheStableOrder_data();
    void insertIntoPlaceKeepsTheStableOrder();
};

void TestBookListModel::republishUpdatesRowsWithoutReset_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("insert at top") << QStringList{ "b", "c" } << QStringList{ "a", "b", "c" };
    QTest::newRow("remove middle") << QStringList{ "a", "b", "c" } << QStringList{ "a", "c" };
    QTest::newRow("move to top") << QStringList{ "a", "b", "c" } << QStringList{ "c", "a", "b" };
    QTest::newRow("reverse") << QStringList{ "a", "b", "c", "d" }
                             << QStringList{ "d", "c", "b", "a" };
    // No row survives here, and even so the change must not come as a reset.
    QTest::newRow("all new") << QStringList{ "a" } << QStringList{ "x", "y" };
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << QString::number(i);
    QStringList reversed = many;
    std::reverse(reversed.begin(), reversed.end());
    QTest::newRow("another sort order of many") << many << reversed;
    QTest::newRow("to empty") << QStringList{ "a", "b" } << QStringList{};
    QTest::newRow("from empty") << QStringList{} << QStringList{ "a" };
}

void TestBookListModel::republishUpdatesRowsWithoutReset()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    // One Book per title, shared by both lists. Were "b" built once for each list, its ids would
    // differ and the model would be given another book instead of the same one moved.
    QList<Book> pool;
    for (const QString &t : before + after) {
        if (std::none_of(pool.cbegin(), pool.cend(), [&](const Book &b) { return b.title == t; }))
            pool << book(t);
    }
    const auto list = [&](const QStringList &names) {
        QList<Book> out;
        for (const QString &n : names)
            out << *std::find_if(
                pool.cbegin(), pool.cend(), [&](const Book &b) { return b.title == n; });
        return out;
    };

    BookListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.publish(list(before));
    QCOMPARE(titles(model), before);

    // The spies start after the first publish, so only the second one is counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.publish(list(after));
    QCOMPARE(titles(model), after);
    QCOMPARE(resets.count(), 0);
    // Rows that merely moved, arrived or left have no changed fields, so dataChanged stays silent.
    QCOMPARE(changes.count(), 0);

    // A changed field of one book is one dataChanged on its row.
    if (!after.isEmpty()) {
        // Skipped for an empty list, which has no last row to edit. The copy keeps the book's id,
        // so the model should see the same book with a new title.
        QList<Book> edited = list(after);
        edited.last().title = QStringLiteral("新书名");
        model.publish(edited);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), after.size() - 1);
        QCOMPARE(model.book(edited.last().id())->title, QStringLiteral("新书名"));
    }
}

void TestBookListModel::keepOnlyRemovesBlocks_data()
{
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("removals"); // -1: refused, nothing changes
    // The number is the runs of neighbouring rows that go: keeping b, d, e and h out of a to h
    // removes a, then c, then f and g together, which makes 3.
    QTest::newRow("scattered") << "bdeh" << 3;
    QTest::newRow("first and last gone") << "bcdefg" << 2;
    QTest::newRow("all kept") << "abcdefgh" << 0;
    QTest::newRow("none kept") << "" << 1;
    QTest::newRow("one kept") << "e" << 2;
    // The kept books must follow the shown order, in which a comes before b.
    QTest::newRow("another order") << "bad" << -1;
    // x is in the source but not among the shown rows, so the whole call is refused, a and b
    // included.
    QTest::newRow("a book not shown") << "abx" << -1;
}

void TestBookListModel::keepOnlyRemovesBlocks()
{
    QFETCH(QString, kept);
    QFETCH(int, removals);
    QList<Book> shown;
    for (const QChar c : QStringLiteral("abcdefgh"))
        shown << book(c);
    // The source holds the books in its own order, and one the model does not show.
    QList<Book> source = shown;
    std::reverse(source.begin(), source.end());
    source.insert(3, book(QStringLiteral("x")));
    // Positions in the source, listed in the order of `kept`. The source reads h g f x e d c b a,
    // so "bdeh" gives 7, 5, 4, 0: the rows neither ascend nor match the model's own numbering.
    std::vector<qsizetype> rows;
    for (const QChar c : kept) {
        rows.push_back(std::find_if(source.cbegin(), source.cend(), [&](const Book &b) {
            return b.title == c;
        }) - source.cbegin());
    }

    BookListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.publish(shown);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy published(&model, &BookListModel::published);
    // After each removal the rows read are the old ones without the blocks removed so far.
    QStringList expected = titles(model);
    // Both ends of the signalled range are included, hence the + 1. The model has to take out and
    // announce one block at a time; removing all blocks first and signalling afterwards would fail
    // here.
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [&](const QModelIndex &, int a, int b) {
        expected.remove(a, b - a + 1);
        QCOMPARE(titles(model), expected);
    });

    QCOMPARE(model.keepOnly(source, rows), removals >= 0);
    // A refusal leaves rows and signals untouched, so the caller can still fall back on something
    // else.
    if (removals < 0) {
        QCOMPARE(titles(model), QStringLiteral("a b c d e f g h").split(u' '));
        QCOMPARE(published.count(), 0);
        return;
    }
    // Splitting on an empty string gives the single characters, plus empty parts at the ends that
    // are skipped.
    QCOMPARE(titles(model),
        kept.isEmpty() ? QStringList() : QString(kept).split(QString(), Qt::SkipEmptyParts));
    QCOMPARE(removed.count(), removals);
    // Sent once per accepted call, however many blocks went, and also when all books are kept and
    // none did.
    QCOMPARE(published.count(), 1);
    // Lookup by id has to agree with the rows: a removed book is no longer found.
    for (const Book &b : shown)
        QCOMPARE(model.book(b.id()) != nullptr, kept.contains(b.title));
}

// "<title><key>" each: the shown rows, newest first, and the new books in the library's order.
void TestBookListModel::insertIntoPlaceKeepsTheStableOrder_data()
{
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("inserts");
    QTest::newRow("newest of all, one block")
        << QStringList{ "a5", "b3", "c1" } << QStringList{ "x9", "y9", "z9" }
        << QStringList{ "x", "y", "z", "a", "b", "c" } << 1;
    // With the keys merged, newest first, the list is y9 a5 z4 b3 x2 c1. No two new books are
    // neighbours, so there are three inserts.
    QTest::newRow("keys out of order")
        << QStringList{ "a5", "b3", "c1" } << QStringList{ "x2", "y9", "z4" }
        << QStringList{ "y", "a", "z", "b", "x", "c" } << 3;
    QTest::newRow("a tie goes after the shown row")
        << QStringList{ "a5", "b3" } << QStringList{ "x5", "y3" }
        << QStringList{ "a", "x", "b", "y" } << 2;
    // New books are ordered among themselves too: y7 and w7 form a block above a5, x1 and z1 one
    // below it, each pair in the order given.
    QTest::newRow("new ties keep their order")
        << QStringList{ "a5" } << QStringList{ "x1", "y7", "z1", "w7" }
        << QStringList{ "y", "w", "a", "x", "z" } << 2;
    QTest::newRow("into an empty list")
        << QStringList{} << QStringList{ "x1", "y2" } << QStringList{ "y", "x" } << 1;
}

void TestBookListModel::insertIntoPlaceKeepsTheStableOrder()
{
    QFETCH(QStringList, shown);
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);
    QFETCH(int, inserts);
    // Splits "x9" into the title x and the added date 9; titles here are a single character.
    const auto make = [](const QStringList &entries) {
        BookRecords out;
        for (const QString &entry : entries) {
            Book b = book(entry.left(1));
            b.addedAt = Date(entry.mid(1).toDouble());
            out << std::make_shared<const Book>(b);
        }
        return out;
    };
    BookListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.publish(make(shown));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // As the library's display order places them: a later book goes after an earlier one of
    // the same date.
    model.insertIntoPlace(
        make(added), [](const Book &row, const Book &book) { return row.addedAt >= book.addedAt; });
    // The >= in the comparison keeps a shown row ahead of a new book of equal date; with > the tie
    // row would expect x5 before a5.
    QCOMPARE(titles(model), expected);
    // Neighbouring new books must arrive as one insert, so this counts blocks, not books.
    QCOMPARE(inserted.count(), inserts);
    QCOMPARE(model.count(), expected.size());
}

QTEST_GUILESS_MAIN(TestBookListModel)
#include "tst_booklistmodel.moc"

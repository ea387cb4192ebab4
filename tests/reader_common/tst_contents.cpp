/*
 * Checks how a tree of titled nodes becomes flat contents rows, and how a list model presents such
 * rows. A small fixed tree goes through flattenContents under two rule sets, and each row is
 * compared as one "id|title|depth" string. The model tests build their entries by hand instead, so
 * a fault in flattening can't hide one in the model. Expected rows and texts come from the _data
 * slots, which QTest runs before the test of the same name.
 */
#include "ContentsModel.h"
#include "ContentsTree.h"

#include <QSignalSpy>
#include <QTest>

using namespace quillmere;

namespace {

struct Node
{
    QString title;
    QList<Node> children;
};

using Rules = ContentsTreeRules;

// A [A1 [blank], blank], " 序 ", blank: an untitled entry at every level.
QList<Node> tree()
{
    Node a{ QStringLiteral("A"),
        { Node{ QStringLiteral("A1"), { Node{ QStringLiteral(" \n"), {} } } },
            Node{ QString(), {} } } };
    return { a, Node{ QStringLiteral(" 序 "), {} }, Node{ QStringLiteral("\t"), {} } };
}

} // namespace

// QTest keeps column values in a QVariant, so the rules type is declared to the meta-type system.
// The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(quillmere::ContentsTreeRules)

class TestContents : public QObject
{
    Q_OBJECT

private slots:
    void flattening_data();
    void flattening();
    void modelTexts_data();
    void modelTexts();
    void modelRoles();
};

void TestContents::flattening_data()
{
    QTest::addColumn<Rules>("rules");
    QTest::addColumn<QStringList>("rows");

    // An untitled entry is numbered by its place among all its siblings, titled ones included: the
    // blank under A follows A1 and becomes 2, the last top-level one becomes 3.
    QTest::newRow("numbered among siblings, titles as written, dotted ids")
        << Rules{ true, false, Rules::UntitledNumber::AmongSiblings }
        << QStringList{ ".0|A|0", ".0.0|A1|1", ".0.0.0|第 1 节|2", ".0.1|第 2 节|1", ".1| 序 |0",
               ".2|第 3 节|0" };
    // Here the number is the position in the finished depth-first list: A 1, A1 2, then the blanks
    // 3 and 4, 序 5 and the last blank 6.
    QTest::newRow("numbered in the whole list, titles trimmed")
        << Rules{ false, true, Rules::UntitledNumber::InWholeList }
        << QStringList{ "0|A|0", "0.0|A1|1", "0.0.0|第 3 节|2", "0.1|第 4 节|1", "1|序|0",
               "2|第 6 节|0" };
}

void TestContents::flattening()
{
    QFETCH(Rules, rules);
    QFETCH(QStringList, rows);

    const FlatContents<Node> flat = flattenContents(tree(), rules);
    QStringList found;
    for (const ContentsEntry &entry : flat.entries)
        found << QStringLiteral("%1|%2|%3").arg(entry.id, entry.title).arg(entry.depth);
    QCOMPARE(found, rows);
    // Each row keeps its own node, so a reader finds where the row leads at the same place.
    QCOMPARE(flat.nodes.size(), flat.entries.size());
    // Row 1 is A1 because a parent comes directly before its children.
    QCOMPARE(flat.nodes.at(1).title, QStringLiteral("A1"));
    QCOMPARE(flat.nodes.at(1).children.size(), 1);
    QVERIFY(flattenContents(QList<Node>{}, rules).entries.isEmpty());
}

void TestContents::modelTexts_data()
{
    QTest::addColumn<QString>("headerFormat");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("header");

    // With zero rows the header disappears instead of reading "0 个章节".
    QTest::newRow("no rows, no header") << "%1 个章节" << 0 << "";
    QTest::newRow("counted") << "%1 个目录项" << 250 << "250 个目录项";
    QTest::newRow("a list without header") << "" << 3 << "";
}

void TestContents::modelTexts()
{
    QFETCH(QString, headerFormat);
    QFETCH(int, rows);
    QFETCH(QString, header);

    ContentsModel model({ headerFormat, QStringLiteral("空"), 2 });
    QList<ContentsEntry> entries;
    for (int row = 0; row < rows; ++row)
        entries.append(
            { QString::number(row), QStringLiteral("第%1章").arg(row + 1), 0, true, {} });
    model.setEntries(entries);
    QCOMPARE(model.count(), rows);
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(model.isEmpty(), rows == 0);
    QCOMPARE(model.headerText(), header);
    QCOMPARE(model.emptyText(), QStringLiteral("空"));
    QCOMPARE(model.title(), QStringLiteral("目录"));
    QCOMPARE(model.titleLineLimit(), 2);
}

void TestContents::modelRoles()
{
    ContentsModel model({});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &ContentsModel::entriesChanged);
    const QList<ContentsEntry> entries{ { QStringLiteral("0"), QStringLiteral("上"), 0, true,
                                            QStringLiteral("第 1 页") },
        { QStringLiteral("0.0"), QStringLiteral("下"), 1, false, QString() } };
    model.setEntries(entries);
    // Setting an equal list again must not reset the model, so both spies stay at one.
    model.setEntries(entries);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(changes.count(), 1);

    const QHash<int, QByteArray> names = model.roleNames();
    const QModelIndex second = model.index(1);
    // Roles are looked up by name, as QML does. An unknown name would give role 0 and fail the
    // comparison.
    QCOMPARE(model.data(second, names.key("itemId")).toString(), QStringLiteral("0.0"));
    QCOMPARE(model.data(second, names.key("title")).toString(), QStringLiteral("下"));
    QCOMPARE(model.data(second, names.key("depth")).toInt(), 1);
    QCOMPARE(model.data(second, names.key("selectable")).toBool(), false);
    QCOMPARE(model.data(model.index(0), names.key("detail")).toString(), QStringLiteral("第 1 页"));
    // Row 2 is just past the two entries, so there is no value to return.
    QVERIFY(!model.data(model.index(2), names.key("title")).isValid());
    QCOMPARE(model.headerText(), QString());
}

QTEST_GUILESS_MAIN(TestContents)
#include "tst_contents.moc"

/*
 * Checks the arithmetic behind saved places in a book, and the text search that yields such
 * places, without a window or a web view. Each resource's size becomes a whole number of units,
 * and progressions, positions and the reverse lookup are shares of the sum of those units.
 * Locators are then taken to JSON and back, including input that has to be refused. The search
 * part goes from bare matching and text extraction up to paging through an EPUB written to a
 * temporary folder. QtTest calls a slot ending in _data before its partner and runs the partner
 * once per row, with QFETCH reading the columns by name.
 */
#include "EpubFixture.h"
#include "Locator.h"
#include "Publication.h"
#include "PublicationPositions.h"
#include "PublicationSearch.h"

#include <QTemporaryDir>

#include <QTest>

#include <cmath>
#include <limits>

using namespace quillmere;

// Test columns travel as QVariant, so the list type needs a metatype. The macro specialises a Qt
// template and has to stand at global scope.
Q_DECLARE_METATYPE(QList<qint64>)

// Positions and locators of the publication layer: the numbers every saved place depends on.
class EpubPositionsTest : public QObject
{
    Q_OBJECT

private slots:
    void weights_data();
    void weights();
    void totalProgression_data();
    void totalProgression();
    void locate_data();
    void locate();
    void locatorJson();
    void locatorRejects_data();
    void locatorRejects();
    void locatorKeepsUnknownLocations();
    void locatorRefusesNonFinite();
    void matching_data();
    void matching();
    void extraction_data();
    void extraction();
    void searchPages();
};

void EpubPositionsTest::weights_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QList<qint64>>("weights");
    // Sizes are rounded up to whole KiB: 1024 bytes still weigh 1, while 1025 bytes start a second
    // unit and weigh 2.
    QTest::newRow("started KiB count whole")
        << QList<qint64>{ 1, 1024, 1025, 4096 } << QList<qint64>{ 1, 1, 2, 4 };
    // A weight of zero would give the resource no room in the book, and a negative one would
    // shrink the total, so 1 is the floor.
    QTest::newRow("empty or unknown entries weigh one")
        << QList<qint64>{ 0, -5 } << QList<qint64>{ 1, 1 };
}

void EpubPositionsTest::weights()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(QList<qint64>, weights);
    const PublicationPositions positions(sizes);
    // The total is summed from the expected weights, so a wrong sum shows up even when the single
    // weights are right.
    qint64 total = 0;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        QCOMPARE(positions.weight(i), weights.at(i));
        total += weights.at(i);
    }
    QCOMPARE(positions.totalWeight(), total);
}

void EpubPositionsTest::totalProgression_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("progression");
    QTest::addColumn<double>("total");
    QTest::addColumn<qint64>("position");
    // Weights 1, 2, 1 of four units.
    QTest::newRow("start of the book") << 0 << 0.0 << 0.0 << qint64(1);
    // The total is (units before + progression * own weight) / all units, here (0 + 1.0 * 1) / 4 =
    // 0.25. Positions count from 1, so one full unit passed means position 2.
    QTest::newRow("end of the first equals start of the second") << 0 << 1.0 << 0.25 << qint64(2);
    QTest::newRow("inside the second") << 1 << 0.5 << 0.5 << qint64(3);
    // Four of four units passed would make position 5. It is held at 4, the number of units in the
    // book.
    QTest::newRow("end of the book is exactly one") << 2 << 1.0 << 1.0 << qint64(4);
    QTest::newRow("progression past the end is clamped") << 1 << 1.7 << 0.75 << qint64(4);
    // NaN counts as progression 0: three units lie before the last resource, so the total is 3 / 4
    // = 0.75.
    QTest::newRow("not finite is the start of its resource")
        << 2 << std::numeric_limits<double>::quiet_NaN() << 0.75 << qint64(4);
}

void EpubPositionsTest::totalProgression()
{
    QFETCH(int, index);
    QFETCH(double, progression);
    QFETCH(double, total);
    QFETCH(qint64, position);
    const PublicationPositions positions({ 1000, 2000, 10 });
    QCOMPARE(positions.totalProgression(index, progression), total);
    QCOMPARE(positions.position(index, progression), position);
}

void EpubPositionsTest::locate_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("progression");
    QTest::newRow("start") << 0.0 << 0 << 0.0;
    // The reverse of the table above: 0.25 * 4 is one unit, which uses up the first resource
    // exactly, so the place is the start of the second and not the end of the first.
    QTest::newRow("a boundary belongs to the next resource") << 0.25 << 1 << 0.0;
    QTest::newRow("inside") << 0.5 << 1 << 0.5;
    // No resource follows the last one, so the boundary rule gives way here and the progression
    // stays 1.0.
    QTest::newRow("the end is inside the last resource") << 1.0 << 2 << 1.0;
    QTest::newRow("past the end") << 3.0 << 2 << 1.0;
    QTest::newRow("negative") << -1.0 << 0 << 0.0;
    // Infinity is not clamped to the end like 3.0 above; a value that is not finite goes to the
    // start of the book.
    QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << 0 << 0.0;
}

void EpubPositionsTest::locate()
{
    QFETCH(double, total);
    QFETCH(int, index);
    QFETCH(double, progression);
    const PublicationPositions positions({ 1000, 2000, 10 });
    const auto place = positions.locate(total);
    QVERIFY(place);
    QCOMPARE(place->index, qsizetype(index));
    QCOMPARE(place->progression, progression);
    // Without resources there is no place to name, so the result is empty rather than index 0.
    QVERIFY(!PublicationPositions().locate(0.5));
}

void EpubPositionsTest::locatorJson()
{
    Locator locator;
    locator.href = QStringLiteral("OEBPS/text/ch2.xhtml");
    locator.type = QStringLiteral("application/xhtml+xml");
    locator.title = QStringLiteral("第二章");
    locator.fragments = { QStringLiteral("p12") };
    locator.progression = 0.42;
    locator.totalProgression = 0.31;
    locator.position = 57;
    locator.textBefore = QStringLiteral("前");
    locator.textHighlight = QStringLiteral("中");
    locator.textAfter = QStringLiteral("后");
    const auto json = locator.toJson();
    QVERIFY(json);
    // The text is compared byte for byte: compact, with keys in alphabetical order, as Qt's JSON
    // objects keep them. A changed key name would leave stored places unreadable, and the way back
    // below would not show it if both directions changed together.
    QCOMPARE(*json,
        QStringLiteral(
            R"({"href":"OEBPS/text/ch2.xhtml","locations":{"fragments":["p12"],"position":57,)"
            R"("progression":0.42,"totalProgression":0.31},"text":{"after":"后","before":"前",)"
            R"("highlight":"中"},"title":"第二章","type":"application/xhtml+xml"})"));
    QCOMPARE(Locator::fromJson(*json), locator);

    // Unset fields leave no trace: no null values and no empty "locations" or "text" objects.
    Locator bare;
    bare.href = QStringLiteral("a.xhtml");
    bare.type = QStringLiteral("text/html");
    QCOMPARE(bare.toJson(), QStringLiteral(R"({"href":"a.xhtml","type":"text/html"})"));
}

void EpubPositionsTest::locatorRejects_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("not json") << QStringLiteral("OEBPS/a.xhtml");
    QTest::newRow("an array") << QStringLiteral(R"([{"href":"a","type":"text/html"}])");
    QTest::newRow("no href") << QStringLiteral(R"({"type":"text/html"})");
    QTest::newRow("no type") << QStringLiteral(R"({"href":"a.xhtml"})");
    QTest::newRow("empty href") << QStringLiteral(R"({"href":"","type":"text/html"})");
    // A media type needs both halves around the slash, so "html" alone is refused although it is a
    // non-empty string.
    QTest::newRow("type without subtype") << QStringLiteral(R"({"href":"a","type":"html"})");
    QTest::newRow("type of another kind") << QStringLiteral(R"({"href":"a","type":5})");
    QTest::newRow("empty text") << QString();
}

void EpubPositionsTest::locatorRejects()
{
    QFETCH(QString, json);
    QVERIFY(!Locator::fromJson(json));
}

void EpubPositionsTest::locatorKeepsUnknownLocations()
{
    const QString stored = QStringLiteral(
        R"({"href":"a.xhtml","locations":{"cssSelector":"#p3","progression":"half"},"type":"application/xhtml+xml"})");
    const auto locator = Locator::fromJson(stored);
    QVERIFY(locator);
    // A known key with a value of the wrong type is dropped without failing the whole locator. An
    // unknown key such as cssSelector is kept and written back, so data from other readers
    // survives a round trip.
    QVERIFY(!locator->progression);
    QCOMPARE(locator->otherLocations.value(QStringLiteral("cssSelector")).toString(),
        QStringLiteral("#p3"));
    QCOMPARE(locator->toJson(),
        QStringLiteral(
            R"({"href":"a.xhtml","locations":{"cssSelector":"#p3"},"type":"application/xhtml+xml"})"));
}

void EpubPositionsTest::locatorRefusesNonFinite()
{
    Locator locator;
    locator.href = QStringLiteral("a.xhtml");
    locator.type = QStringLiteral("application/xhtml+xml");
    // JSON has no notation for NaN, so toJson gives no text at all instead of a locator with a
    // damaged number.
    locator.totalProgression = std::numeric_limits<double>::quiet_NaN();
    QVERIFY(!locator.toJson());
}

void EpubPositionsTest::matching_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("firstOffset");
    QTest::newRow("case") << QStringLiteral("lotus") << QStringLiteral("The LOTUS and the lotus")
                          << 2 << 4;
    QTest::newRow("accents") << QStringLiteral("cafe") << QStringLiteral("un café") << 1 << 3;
    // Full-width letters match their plain forms. Offsets refer to the text as given, not to a
    // folded copy: two characters precede the match, so it starts at 2.
    QTest::newRow("width") << QStringLiteral("abc") << QStringLiteral("全角ＡＢＣ") << 1 << 2;
    QTest::newRow("chinese") << QStringLiteral("爱莲")
                             << QStringLiteral("予独爱莲之出淤泥而不染，爱莲者") << 2 << 2;
    QTest::newRow("nothing") << QStringLiteral("菊花") << QStringLiteral("牡丹") << 0 << -1;
    QTest::newRow("empty query") << QString() << QStringLiteral("牡丹") << 0 << -1;
}

void EpubPositionsTest::matching()
{
    QFETCH(QString, query);
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(int, firstOffset);
    // Each match is a pair whose first member is its offset. A firstOffset of -1 in the table only
    // marks rows without matches and is not compared.
    const auto matches = PublicationSearch::find(query, text);
    QCOMPARE(matches.size(), count);
    if (count > 0)
        QCOMPARE(matches.first().first, firstOffset);
}

void EpubPositionsTest::extraction_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("text");
    // Title, style and script leave no text. A block ends with a line break, while the inline b
    // element joins its neighbours, which gives 一二三 on one line.
    QTest::newRow("blocks become line breaks") << QByteArray(
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>题</title>"
        "<style>p{}</style></head><body><h1>标题</h1><p>一<b>二</b>三</p><p>四</p>"
        "<script>x()</script></body></html>") << QStringLiteral("标题\n一二三\n四\n");
    // The unclosed p and the undeclared nbsp entity are errors to an XML parser. Both rows pass
    // the same flag, so the change to HTML reading depends on the bytes alone.
    QTest::newRow("malformed XHTML is read as HTML")
        << QByteArray("<html><body><p>甲&nbsp;乙<p>丙</body></html>")
        << QStringLiteral("甲\u00a0乙\n丙\n");
}

void EpubPositionsTest::extraction()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, text);
    QCOMPARE(PublicationSearch::extractText(document, true), text);
}

void EpubPositionsTest::searchPages()
{
    QTemporaryDir dir;
    EpubFixture epub;
    epub.addContainer();
    epub.add("OEBPS/content.opf",
        packageDocument("3.0", "<dc:identifier id=\"uid\">x</dc:identifier><dc:title>书</dc:title>",
            "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"b\" href=\"b.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>",
            "<spine><itemref idref=\"a\"/><itemref idref=\"b\"/><itemref idref=\"c\"/></spine>"));
    // 250 characters before the first hit are more than the 200 that a result keeps, so the cut
    // can be seen.
    const QByteArray longBefore = QString(250, QChar(u'水')).toUtf8();
    epub.add("OEBPS/a.xhtml",
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>" + longBefore
            + "莲花</p><p>又见莲花</p></body></html>");
    epub.add("OEBPS/b.xhtml",
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>菊</p></body></html>");
    // A cut 200 units before the match would fall inside the emoji's surrogate pair.
    epub.add("OEBPS/c.xhtml",
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>\xF0\x9F\x98\x80"
            + QString(199, QChar(u'水')).toUtf8() + "莲</p></body></html>");
    const QString path = dir.filePath(QStringLiteral("b.epub"));
    QVERIFY(epub.write(path));
    std::shared_ptr<const Publication> publication = Publication::open(path);
    // The blanks around the query are trimmed, as the highlight below is the bare character.
    // Titles go by spine index: the first resource has one, the second a null string, and the
    // third lies past the end of the list.
    PublicationSearch search(
        publication, QStringLiteral(" 莲 "), { QStringLiteral("甲"), QString() });
    const auto first = search.nextPage();
    QVERIFY(first);
    QCOMPARE(first->size(), 2);
    const Locator &hit = first->first();
    QCOMPARE(hit.href, QStringLiteral("OEBPS/a.xhtml"));
    QCOMPARE(hit.title, QStringLiteral("甲"));
    QCOMPARE(hit.textHighlight, QStringLiteral("莲"));
    QCOMPARE(hit.textBefore->size(), 200);
    QCOMPARE(hit.textAfter, QStringLiteral("花\n又见莲花\n"));
    // The extracted text has 250 + 2 + 1 + 4 + 1 = 258 characters and the hit is at 250, which is
    // about 0.97 of the way.
    QVERIFY(*hit.progression > 0.9);
    // The resource without a hit gives no page.
    const auto second = search.nextPage();
    QVERIFY(second);
    QCOMPARE(second->first().href, QStringLiteral("OEBPS/c.xhtml"));
    QVERIFY(!second->first().title);
    // The emoji takes two UTF-16 units, so the match is at 201 and the cut would be at 1, between
    // the two halves. The stray half is left out, which leaves 199 characters instead of 200.
    QCOMPARE(second->first().textBefore, QString(199, QChar(u'水')));
    QVERIFY(!search.nextPage());

    std::atomic_bool cancelled = true;
    PublicationSearch stopped(publication, QStringLiteral("莲"));
    // The flag is set before the call, so no page comes back although the book has hits for this
    // query.
    QVERIFY(!stopped.nextPage(&cancelled));
}

// No test here needs a window, so a core application without a GUI platform is enough.
QTEST_GUILESS_MAIN(EpubPositionsTest)

#include "tst_epubpositions.moc"

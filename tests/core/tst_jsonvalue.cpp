/*
 * Tests JsonValue::parse from three sides: which texts it accepts, what values it yields, and
 * whether a value outlives the document it was copied out of. The grammar table feeds
 * strictGrammar one row at a time, and a row that should pass is also handed to Qt's own parser.
 * The other two slots parse fixed texts and look members up by key. A refusal shows up as a thrown
 * JsonError.
 */
#include "Error.h"
#include "JsonValue.h"

#include <QJsonDocument>
#include <QTest>

using namespace quillmere;

class TestJsonValue : public QObject
{
    Q_OBJECT

private slots:
    void strictGrammar_data();
    void strictGrammar();
    void values();
    void copiesKeepTheirKeys();
};

void TestJsonValue::strictGrammar_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty array") << QByteArray("[]") << true;
    QTest::newRow("empty object") << QByteArray(" {} ") << true;
    QTest::newRow("mixed") << QByteArray("[1,-0,2.5e3,1E-2,\"a\",true,false,null,{\"k\":[]}]")
                           << true;
    QTest::newRow("escapes") << QByteArray(R"(["\"\\\/\b\f\n\r\t\u4e2d\ud83d\ude00"])") << true;
    QTest::newRow("raw utf-8") << QByteArray("[\"桃花源\"]") << true;
    QTest::newRow("trailing comma") << QByteArray("[1,]") << false;
    QTest::newRow("leading zero") << QByteArray("[01]") << false;
    QTest::newRow("bare fraction dot") << QByteArray("[1.]") << false;
    QTest::newRow("leading dot") << QByteArray("[.5]") << false;
    QTest::newRow("plus sign") << QByteArray("[+1]") << false;
    // Here the C++ literal already holds the raw byte 0x01, while the next row passes a real
    // backslash followed by an x.
    QTest::newRow("control character") << QByteArray("[\"a\x01\"]") << false;
    QTest::newRow("unknown escape") << QByteArray(R"(["\x"])") << false;
    QTest::newRow("short unicode escape") << QByteArray(R"(["\u12"])") << false;
    QTest::newRow("NaN") << QByteArray("[NaN]") << false;
    QTest::newRow("missing colon") << QByteArray("{\"a\" 1}") << false;
    QTest::newRow("bare key") << QByteArray("{a:1}") << false;
    QTest::newRow("text after") << QByteArray("[1] x") << false;
    QTest::newRow("nothing") << QByteArray("") << false;
    QTest::newRow("unterminated") << QByteArray("[\"a") << false;
    QTest::newRow("open array") << QByteArray("[1") << false;
    // The byte 0xFF can't occur anywhere in UTF-8.
    QTest::newRow("invalid utf-8") << QByteArray("[\"\xff\"]") << false;
    QTest::newRow("truncated literal") << QByteArray("[tru]") << false;
}

void TestJsonValue::strictGrammar()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    // Stays true unless a JsonError arrives; another exception type isn't counted as a refusal.
    bool ours = true;
    try {
        JsonValue::parse(text);
    } catch (const JsonError &) {
        ours = false;
    }
    QCOMPARE(ours, valid);
    // Everything accepted here is JSON to Qt too (Qt itself lets "1." and bad escapes pass).
    if (valid) {
        QJsonParseError error;
        QJsonDocument::fromJson(text, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }
}

void TestJsonValue::values()
{
    const JsonValue v
        = JsonValue::parse(R"({"n":9223372036854775807,"big":9223372036854775808,"d":2.5,"z":-0,)"
                           R"("s":"\u4e2d\ud83d\ude00","a":1,"a":2,"deep":[[[]]],)"
                           R"("lone":"\ude00a\ud83d","pair":"\ud83d\ud83d\ude00"})");
    // 9223372036854775807 is the largest qint64 and stays an integer. One more is 2^63, which no
    // longer fits and is read as a double; a double holds 2^63 exactly.
    QVERIFY(v.member("n")->isInteger());
    QCOMPARE(v.member("n")->integerValue(), std::numeric_limits<qint64>::max());
    QVERIFY(!v.member("big")->isInteger());
    QCOMPARE(v.member("big")->doubleValue(), 9223372036854775808.0);
    QCOMPARE(v.member("d")->doubleValue(), 2.5);
    QCOMPARE(v.member("z")->doubleValue(), 0.0);
    QCOMPARE(v.member("s")->string(), QStringLiteral("中😀"));
    QCOMPARE(v.member("lone")->string(), QStringLiteral("\uFFFDa\uFFFD"));
    QCOMPARE(v.member("pair")->string(), QStringLiteral("\uFFFD😀"));
    QCOMPARE(v.member("a")->integerValue(), 2); // the last duplicate, as Qt keeps it
    QVERIFY(!v.member("missing"));

    // The brackets balance, so it's the depth alone that gets this refused; the three levels under
    // "deep" above are accepted.
    QByteArray deep(1000, '[');
    deep += QByteArray(1000, ']');
    QVERIFY_THROWS_EXCEPTION(JsonError, JsonValue::parse(deep));
}

void TestJsonValue::copiesKeepTheirKeys()
{
    // Declared outside the block so that it outlives root. The lookup after the block would fail
    // if inner only referred to keys held by root.
    JsonValue inner;
    {
        const JsonValue root = JsonValue::parse(QByteArray(R"([{"key":"value"}])"));
        inner = root.items().front();
    }
    QCOMPARE(inner.member("key")->string(), QStringLiteral("value"));
}

// The .moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file gets
// its meta-object code from there.
QTEST_GUILESS_MAIN(TestJsonValue)
#include "tst_jsonvalue.moc"

/*
 * Checks how a passcode becomes a salted, iterated hash, how a typed passcode is checked against a
 * stored digest, and how a digest travels through JSON. The digest tests share one fixed 16-byte
 * salt and mostly the passcode 1234, so hashes and encoded text can be compared with exact
 * constants. Digests are made by PasscodeHasher::makeDigest or built by hand around a known hash,
 * which lets a row hold counts and lengths that makeDigest would not return. Random bytes appear
 * in the salt test alone, where just their length and difference can be checked.
 */
#include "Error.h"
#include "PasscodeDigest.h"
#include "PasscodeHasher.h"

#include <QTest>

using namespace quillmere;

namespace {

// The bytes 00 to 0F in order. The expected hashes depend on them, and the JSON tests hold the
// same salt as the Base64 text AAECAwQFBgcICQoLDA0ODw==, so a change here means changing those
// constants too.
QByteArray countingSalt()
{
    QByteArray salt;
    for (char i = 0; i < 16; ++i)
        salt.append(i);
    return salt;
}

// The 32-byte result for passcode 1234 with countingSalt() and one iteration. Verification rows
// reuse it as a stored hash.
const QByteArray oneIteration
    = QByteArray::fromHex("bad0b4f7cae08eb7c1b5acc763a8ed25242e2c9173e81f3f624b1fa5303cf6ce");

} // namespace

// Qt Test finds the tests through the private slots. A slot named after a test plus _data runs
// first and fills its table; the test then runs once per row, and QFETCH needs the same column
// names and types.
class DigestTest : public QObject
{
    Q_OBJECT

private slots:
    void vectors_data();
    void vectors();
    void verification_data();
    void verification();
    void randomSalt_data();
    void randomSalt();
    void jsonRoundTrip();
    void jsonRejected_data();
    void jsonRejected();
};

void DigestTest::vectors_data()
{
    QTest::addColumn<qint64>("iterations");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<QByteArray>("hash");
    QTest::newRow("1") << qint64(1) << qint64(1) << oneIteration;
    // Counts below 1 are raised to 1 before hashing, and the raised value goes into the digest.
    // That is why 0 and -5 both give the hash of the first row and a stored count of 1.
    QTest::newRow("0 stores 1 and hashes once") << qint64(0) << qint64(1) << oneIteration;
    QTest::newRow("negative stores 1") << qint64(-5) << qint64(1) << oneIteration;
    QTest::newRow("2") << qint64(2) << qint64(2)
                       << QByteArray::fromHex("d6b58adb934ebab2841b4e0800e7835893c5e7a036a97bb5"
                                              "348deb746b9aa4de");
    QTest::newRow("20000") << qint64(20000) << qint64(20000)
                           << QByteArray::fromHex("c7f9d86754b22b23413db7fe4a8a731323347639dfae8"
                                                  "47761138371dd9508e6");
}

void DigestTest::vectors()
{
    QFETCH(qint64, iterations);
    QFETCH(qint64, stored);
    QFETCH(QByteArray, hash);
    const PasscodeDigest digest
        = PasscodeHasher::makeDigest(QStringLiteral("1234"), countingSalt(), iterations);
    QCOMPARE(digest.salt, countingSalt());
    QCOMPARE(digest.iterations, stored);
    QCOMPARE(digest.hash.toHex(), hash.toHex());
}

void DigestTest::verification_data()
{
    QTest::addColumn<PasscodeDigest>("digest");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("expected");

    const QByteArray salt = countingSalt();
    const PasscodeDigest made = PasscodeHasher::makeDigest("1234", salt, 3);
    QTest::newRow("right") << made << "1234" << true;
    QTest::newRow("wrong") << made << "1235" << false;
    QTest::newRow("trailing space") << made << "1234 " << false;
    QTest::newRow("empty") << made << "" << false;

    // Both spellings look like "café", but one ends in U+00E9 and the other in e followed by
    // U+0301. The rows fix that no Unicode normalization takes place: the passcode must be typed
    // with the same code points.
    const PasscodeDigest composed = PasscodeHasher::makeDigest("caf\u00e9", salt, 2);
    QTest::newRow("composed") << composed << "caf\u00e9" << true;
    QTest::newRow("decomposed does not verify") << composed << "cafe\u0301" << false;

    // These digests are built directly, so the count stays 0 or -7. verify must raise it to 1 as
    // makeDigest does, or the one-iteration hash would not match.
    QTest::newRow("stored 0 verifies a 1-iteration hash")
        << PasscodeDigest(salt, 0, oneIteration) << "1234" << true;
    QTest::newRow("stored negative verifies a 1-iteration hash")
        << PasscodeDigest(salt, -7, oneIteration) << "1234" << true;
    // The first 31 bytes are right, so this fails a comparison that stops at the shorter length.
    // The next row does the same from the other side with 33 bytes.
    QTest::newRow("hash one byte short")
        << PasscodeDigest(salt, 1, oneIteration.left(31)) << "1234" << false;
    // The char '\0' appends one zero byte. A string literal "\0" would append nothing, as it ends
    // at its first zero.
    QTest::newRow("hash one byte long")
        << PasscodeDigest(salt, 1, oneIteration + '\0') << "1234" << false;
    // A damaged item must not hold the lock screen: refused without hashing.
    QTest::newRow("more than ten million iterations")
        << PasscodeDigest(salt, PasscodeDigest::maximumIterations + 1, made.hash) << "1234"
        << false;
    QTest::newRow("empty salt still works")
        << PasscodeHasher::makeDigest("1234", QByteArray(), 5) << "1234" << true;
    QTest::newRow("emoji and Chinese")
        << PasscodeHasher::makeDigest("密码👨‍👩‍👧", salt, 4)
        << "密码👨‍👩‍👧" << true;
}

void DigestTest::verification()
{
    QFETCH(PasscodeDigest, digest);
    QFETCH(QString, typed);
    QFETCH(bool, expected);
    QCOMPARE(PasscodeHasher::verify(typed, digest), expected);
}

void DigestTest::randomSalt_data()
{
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<qsizetype>("length");
    QTest::newRow("zero") << qsizetype(0) << qsizetype(1);
    QTest::newRow("negative") << qsizetype(-4) << qsizetype(1);
    QTest::newRow("one") << qsizetype(1) << qsizetype(1);
    QTest::newRow("sixteen") << qsizetype(16) << qsizetype(16);
}

void DigestTest::randomSalt()
{
    QFETCH(qsizetype, count);
    QFETCH(qsizetype, length);
    QCOMPARE(PasscodeHasher::randomSalt(count).size(), length);
    // Two draws of 16 bytes are equal with a chance of 1 in 2^128. Single bytes would match once
    // in 256 runs, so the short rows skip this check.
    if (length == 16)
        QVERIFY(PasscodeHasher::randomSalt(count) != PasscodeHasher::randomSalt(count));
}

void DigestTest::jsonRoundTrip()
{
    const PasscodeDigest digest = PasscodeHasher::makeDigest("1234", countingSalt(), 2);
    // Fixes the exact bytes: keys in alphabetical order, no spaces, padded standard Base64. The
    // hash is that of the "2" row in vectors_data, whose first bytes d6 b5 8a encode as 1rWK.
    QCOMPARE(digest.encoded(),
        QByteArray(R"({"hash":"1rWK25NOurKEG04IAOeDWJPF56A2qXu1NI3rdGuapN4=",)"
                   R"("iterations":2,"salt":"AAECAwQFBgcICQoLDA0ODw=="})"));
    QCOMPARE(PasscodeDigest::decode(digest.encoded()), digest);
    // Key order and the largest accepted count.
    const PasscodeDigest limit
        = PasscodeDigest::decode(R"({"salt":"","iterations":10000000,"hash":"AA=="})");
    // 10,000,000 is still accepted, while jsonRejected_data has 10,000,001 refused. An empty salt
    // is accepted too, and AA== decodes to a single zero byte.
    QCOMPARE(limit, PasscodeDigest(QByteArray(), 10'000'000, QByteArray(1, '\0')));
}

void DigestTest::jsonRejected_data()
{
    QTest::addColumn<QByteArray>("json");
    const QByteArray salt = R"("salt":"AAECAwQFBgcICQoLDA0ODw==")";
    const QByteArray hash = R"("hash":"1rWK25NOurKEG04IAOeDWJPF56A2qXu1NI3rdGuapN4=")";
    // Joins three members into one object, so a row can spoil a single member and keep the others
    // valid. A rejection then comes from that member.
    auto object = [](const QByteArray &a, const QByteArray &b, const QByteArray &c) {
        return '{' + a + ',' + b + ',' + c + '}';
    };
    QTest::newRow("missing hash") << '{' + salt + R"(,"iterations":2})";
    QTest::newRow("missing salt") << '{' + hash + R"(,"iterations":2})";
    QTest::newRow("missing iterations") << '{' + salt + ',' + hash + '}';
    QTest::newRow("null hash") << object(salt, R"("iterations":2)", R"("hash":null)");
    QTest::newRow("string iterations") << object(salt, R"("iterations":"2")", hash);
    QTest::newRow("fractional iterations") << object(salt, R"("iterations":2.5)", hash);
    QTest::newRow("more than ten million iterations")
        << object(salt, R"("iterations":10000001)", hash);
    // Base64 must be decoded strictly. QByteArray::fromBase64 skips invalid characters by default,
    // which would quietly give a different hash here.
    QTest::newRow("bad Base64 character")
        << object(salt, R"("iterations":2)", R"("hash":"1rWK!5NO")");
    QTest::newRow("Base64 without padding")
        << object(R"("salt":"AAECAwQFBgcICQoLDA0ODw")", R"("iterations":2)", hash);
    // In a raw string \n stays a backslash and an n, which is a valid JSON escape. The JSON
    // therefore parses, and the line break first shows up in the Base64 text.
    QTest::newRow("Base64 with a line break")
        << object(R"("salt":"AAEC\nAwQF")", R"("iterations":2)", hash);
    QTest::newRow("URL-safe alphabet") << object(R"("salt":"-_-_")", R"("iterations":2)", hash);
    QTest::newRow("hash as a number") << object(salt, R"("iterations":2)", R"("hash":5)");
    QTest::newRow("array") << QByteArray("[1,2,3]");
    QTest::newRow("not JSON") << QByteArray("salt=1");
    QTest::newRow("empty") << QByteArray();
}

void DigestTest::jsonRejected()
{
    QFETCH(QByteArray, json);
    // Passes only when a JsonError is thrown; a normal return or an unrelated exception type fails
    // the row.
    QVERIFY_THROWS_EXCEPTION(JsonError, PasscodeDigest::decode(json));
}

QTEST_GUILESS_MAIN(DigestTest)
#include "tst_digest.moc"

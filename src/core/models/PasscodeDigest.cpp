/*
 * Saves and restores a salt, an iteration count and a hash as JSON, with the bytes as Base64 text.
 * Here toJson() builds the object and encoded() turns it into text, while decode() parses text and
 * hands the object to fromJson(). No hashing is done here.
 */
#include "PasscodeDigest.h"

#include "StrictJson.h"

namespace quillmere {

PasscodeDigest::PasscodeDigest(QByteArray salt, qint64 iterations, QByteArray hash)
    : salt(std::move(salt))
    , iterations(iterations)
    , hash(std::move(hash))
{
}

QJsonObject PasscodeDigest::toJson() const
{
    JsonObjectWriter w("passcodeDigest");
    w.set("salt", QString::fromLatin1(salt.toBase64()));
    w.set("iterations", iterations);
    w.set("hash", QString::fromLatin1(hash.toBase64()));
    return w.object();
}

QByteArray PasscodeDigest::encoded() const
{
    return compactJson(toJson());
}

namespace {

QByteArray strictBase64(const JsonObjectReader &r, const char *key)
{
    // Four characters carry three bytes, so padded text has a length divisible by four: 16 bytes
    // become 22 characters plus two = signs, 24 in all.
    const QString text = r.requiredString(key);
    // Padded standard Base64 only: no line breaks, no URL alphabet, no missing padding.
    if (text.size() % 4 != 0)
        r.fail(key, "not Base64");
    // Must run before toLatin1(), which cannot keep characters outside Latin-1.
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            r.fail(key, "not Base64");
    }
    const auto result = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        r.fail(key, "not Base64");
    return *result;
}

} // namespace

PasscodeDigest PasscodeDigest::fromJson(const QJsonValue &value)
{
    const JsonObjectReader r(value, "passcodeDigest");
    QByteArray salt = strictBase64(r, "salt");
    const qint64 iterations = r.requiredInt64("iterations");
    // The limit itself is accepted: 10,000,000 passes and 10,000,001 fails.
    if (iterations > maximumIterations)
        r.fail("iterations", "too many");
    QByteArray hash = strictBase64(r, "hash");
    return PasscodeDigest(std::move(salt), iterations, std::move(hash));
}

PasscodeDigest PasscodeDigest::decode(const QByteArray &bytes)
{
    return fromJson(parseJsonObject(bytes));
}

} // namespace quillmere

/*
 * Derives a salted, iterated hash from a passcode and checks a passcode against a stored one.
 * makeDigest() and verify() both go through derive(), so any change to its input order or round
 * count makes existing digests fail. The salt and the count travel in the digest, which lets
 * verify() repeat the same computation.
 */
#include "PasscodeHasher.h"

#include <QRandomGenerator>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>

namespace quillmere::PasscodeHasher {

namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

constexpr int hashLength = 32;

// Fails only without memory; the caller then gives an empty result, which never verifies.
bool sha256(EVP_MD_CTX *context, const void *first, size_t firstLength, const QByteArray &second,
    unsigned char *out)
{
    // EVP_DigestInit_ex() starts the context afresh, so one context can serve every round. The out
    // buffer needs room for hashLength bytes.
    unsigned int length = 0;
    return EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1
        && EVP_DigestUpdate(context, first, firstLength) == 1
        && EVP_DigestUpdate(context, second.constData(), size_t(second.size())) == 1
        && EVP_DigestFinal_ex(context, out, &length) == 1 && length == hashLength;
}

QByteArray derive(const QString &password, const QByteArray &salt, qint64 iterations)
{
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context)
        return {};
    std::array<unsigned char, hashLength> h{};
    std::array<unsigned char, hashLength> next{};
    if (!sha256(context.get(), salt.constData(), size_t(salt.size()), password.toUtf8(), h.data()))
        return {};
    // The first hash above counts as round one: with 3 iterations the loop runs for i = 1 and 2.
    // Here the salt comes after the hash, whereas it came before the passcode in the first round.
    for (qint64 i = 1; i < iterations; ++i) {
        if (!sha256(context.get(), h.data(), h.size(), salt, next.data()))
            return {};
        h = next;
    }
    return QByteArray(reinterpret_cast<const char *>(h.data()), hashLength);
}

bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // Differences are gathered over all bytes with no early exit, so the time does not tell where
    // the first mismatch is.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

QByteArray randomSalt(qsizetype count)
{
    const qsizetype n = std::max<qsizetype>(count, 1);
    QByteArray salt(n, Qt::Uninitialized);
    QRandomGenerator *source = QRandomGenerator::system();
    // Each byte takes the low 8 bits of a fresh random number.
    for (qsizetype i = 0; i < n; ++i)
        salt[i] = char(source->generate64() & 0xff);
    return salt;
}

PasscodeDigest makeDigest(const QString &password, const QByteArray &salt, qint64 iterations)
{
    // The raised count is both used and stored, so the digest describes the work really done.
    const qint64 n = std::max<qint64>(iterations, 1);
    return PasscodeDigest(salt, n, derive(password, salt, n));
}

bool verify(const QString &password, const PasscodeDigest &digest)
{
    // Checked before any hashing, so a damaged or huge stored count cannot keep the caller busy.
    if (digest.iterations > PasscodeDigest::maximumIterations)
        return false;
    const qint64 n = std::max<qint64>(digest.iterations, 1);
    return constantTimeEqual(derive(password, digest.salt, n), digest.hash);
}

} // namespace quillmere::PasscodeHasher

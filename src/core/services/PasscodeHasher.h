#pragma once

#include "PasscodeDigest.h"

#include <QByteArray>
#include <QString>

namespace quillmere {

// Iterated, salted SHA-256 of a passcode: H = SHA-256(salt + UTF-8), then iterations - 1
// times H = SHA-256(H + salt). Our own scheme, not PBKDF2: stored digests verify only this way.
namespace PasscodeHasher {

inline constexpr qint64 defaultIterations = 20000;

// max(count, 1) bytes from the system's secure source.
QByteArray randomSalt(qsizetype count);
// Stores at least 1 iteration.
PasscodeDigest makeDigest(const QString &password, const QByteArray &salt, qint64 iterations);
// The passcode exactly as typed, no normalisation. A stored count below 1 is read as 1; a
// count above PasscodeDigest::maximumIterations never verifies.
bool verify(const QString &password, const PasscodeDigest &digest);

} // namespace PasscodeHasher

} // namespace quillmere

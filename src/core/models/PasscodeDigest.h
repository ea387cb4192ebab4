#pragma once

#include <QByteArray>
#include <QJsonObject>

namespace quillmere {

// What is kept of a passcode: a salt, an iteration count and the iterated hash.
class PasscodeDigest
{
public:
    // A stored count above this would hold the lock screen for minutes; such an item is
    // treated as unreadable.
    static constexpr qint64 maximumIterations = 10'000'000;

    PasscodeDigest(QByteArray salt, qint64 iterations, QByteArray hash);

    QByteArray salt;
    qint64 iterations;
    QByteArray hash;

    // {"salt": Base64, "iterations": number, "hash": Base64}. Writing never fails.
    QJsonObject toJson() const;
    QByteArray encoded() const;
    // Every key required; Base64 decoded strictly; throws JsonError(Decoding), also for more
    // than maximumIterations.
    static PasscodeDigest fromJson(const QJsonValue &value);
    static PasscodeDigest decode(const QByteArray &bytes);

    friend bool operator==(const PasscodeDigest &a, const PasscodeDigest &b) = default;
};

} // namespace quillmere

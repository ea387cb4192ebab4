#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace quillmere {

// The one secret item that holds the passcode digest's JSON.
class PasscodeStore
{
public:
    struct ReadResult
    {
        enum class Outcome { found, notFound, failed };
        Outcome outcome = Outcome::notFound;
        QByteArray data; // when found
        qint32 status = 0; // when failed
    };

    virtual ~PasscodeStore() = default;

    // Never throws: a store that cannot answer says failed, with its status.
    virtual ReadResult read() = 0;
    // Replaces the item in place, so a failed write leaves the previous one readable.
    // Throws AppLockError::keychain.
    virtual void write(const QByteArray &data) = 0;
    // An absent item counts as removed. Throws AppLockError::keychain.
    virtual void remove() = 0;
};

} // namespace quillmere

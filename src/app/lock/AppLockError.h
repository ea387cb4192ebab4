#pragma once

#include "Error.h"

#include <QtGlobal>

namespace quillmere {

// A failed passcode operation; the description goes into the passcode sheet's error line.
class AppLockError : public Error
{
public:
    enum class Kind { keychain, wrongPasscode };

    static AppLockError keychain(qint32 status) { return AppLockError(Kind::keychain, status); }
    static AppLockError wrongPasscode() { return AppLockError(Kind::wrongPasscode, 0); }

    Kind kind() const { return m_kind; }
    // The keychain's status; 0 for a wrong passcode.
    qint32 status() const { return m_status; }
    QString localizedDescription() const override;

private:
    AppLockError(Kind kind, qint32 status)
        : m_kind(kind)
        , m_status(status)
    {
    }

    Kind m_kind;
    qint32 m_status;
};

} // namespace quillmere

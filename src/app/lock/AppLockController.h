#pragma once

#include "PasscodeDigest.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace quillmere {

class PasscodeMarker;
class PasscodeStore;

// The optional passcode that hides the application while it is away from the foreground.
// Only a digest of the passcode is kept, in the keychain item and privately here.
class AppLockController : public QObject
{
    Q_OBJECT
    // A passcode is set: a digest is held, or one is known to exist but the keychain could
    // not be read yet.
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
    // Writers only lock (set true); unlocking goes through unlock().
    Q_PROPERTY(bool isLocked READ isLocked WRITE setLocked NOTIFY isLockedChanged)

public:
    // Reads the item at once, blocking; starts locked when a passcode is stored. With the
    // settings marker set and a keychain that cannot answer, it also starts locked and reads
    // again at each unlock attempt.
    AppLockController(std::unique_ptr<PasscodeStore> store, std::unique_ptr<PasscodeMarker> marker,
        QObject *parent = nullptr);
    ~AppLockController() override;

    // The keychain item and the application's settings.
    static std::unique_ptr<AppLockController> createDefault(QObject *parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    bool isLocked() const { return m_locked; }
    // A write of false is ignored: only a verified passcode unlocks. Asked while the keychain
    // answers a call of ours, the lock takes effect once that call has returned.
    void setLocked(bool locked);

    // Each throws AppLockError and then changes nothing.
    void enable(const QString &password);
    void changePassword(const QString &current, const QString &newPassword);
    void disable(const QString &password);
    // The passcode exactly as typed; true unlocks.
    Q_INVOKABLE bool unlock(const QString &password);

    // For the passcode sheet: the mode is "enable", "change" or "disable".
    Q_INVOKABLE bool canSubmitPasscode(const QString &mode, const QString &currentPassword,
        const QString &newPassword, const QString &confirmPassword) const;
    // Returns the sheet's error line; empty on success.
    Q_INVOKABLE QString submitPasscode(const QString &mode, const QString &currentPassword,
        const QString &newPassword, const QString &confirmPassword);

signals:
    void isEnabledChanged();
    void isLockedChanged();

private:
    // Marks a keychain call in progress. The store waits with the GUI thread's events running,
    // and locking then would tear down the sheet whose handler is waiting on the call.
    class StoreCall;

    enum class Loaded { digest, none, unreadable };
    Loaded load();
    PasscodeDigest makeDigest(const QString &password) const;
    void setEnabled(bool enabled);
    void setLockedState(bool locked);
    void applyPendingLock();

    std::unique_ptr<PasscodeStore> m_store;
    std::unique_ptr<PasscodeMarker> m_marker;
    std::optional<PasscodeDigest> m_digest;
    // The marker says a passcode is set but the keychain has not answered yet.
    bool m_awaitingRead = false;
    bool m_enabled = false;
    bool m_locked = false;
    int m_storeCalls = 0;
    // A lock asked for during a keychain call.
    bool m_lockPending = false;
};

} // namespace quillmere

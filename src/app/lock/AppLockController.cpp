/*
 * Keeps the lock state in step with a stored passcode digest and a marker that remembers whether
 * one exists. Construction reads the store and may start locked. Enabling, changing and disabling
 * go to the store first and touch the members only after it succeeded, so a throw leaves the
 * earlier state. Because a store call can run the event loop, each one is counted, and a lock
 * asked for meanwhile waits until the count is back to zero.
 */
#include "AppLockController.h"

#include "AppLockError.h"
#include "KeychainPasscodeStore.h"
#include "PasscodeHasher.h"
#include "PasscodeMarker.h"
#include "PasscodeStore.h"
#include "PasscodeValidation.h"
#include "StrictJson.h"

namespace quillmere {

// Counts rather than flags, because events handled during one store call can begin another: the
// count goes 1, 2, 1, 0 and only the last step releases a pending lock. Being a destructor, the
// release also happens when the store throws.
class AppLockController::StoreCall
{
public:
    explicit StoreCall(AppLockController &lock)
        : m_lock(lock)
    {
        ++m_lock.m_storeCalls;
    }
    ~StoreCall()
    {
        // Queued: the caller, a sheet's handler among them, finishes before the window changes.
        if (--m_lock.m_storeCalls == 0 && m_lock.m_lockPending)
            QMetaObject::invokeMethod(
                &m_lock, &AppLockController::applyPendingLock, Qt::QueuedConnection);
    }
    StoreCall(const StoreCall &) = delete;
    StoreCall &operator=(const StoreCall &) = delete;

private:
    AppLockController &m_lock;
};

AppLockController::AppLockController(
    std::unique_ptr<PasscodeStore> store, std::unique_ptr<PasscodeMarker> marker, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_marker(std::move(marker))
{
    // The members are set directly, without signals, since nothing can be connected yet. An
    // unreadable store without the marker starts unlocked and disabled.
    switch (load()) {
    case Loaded::digest:
        m_enabled = true;
        m_locked = true;
        break;
    case Loaded::unreadable:
        if (m_marker->isSet()) {
            m_awaitingRead = true;
            m_enabled = true;
            m_locked = true;
        }
        break;
    case Loaded::none:
        break;
    }
}

AppLockController::~AppLockController() = default;

std::unique_ptr<AppLockController> AppLockController::createDefault(QObject *parent)
{
    return std::make_unique<AppLockController>(
        std::make_unique<KeychainPasscodeStore>(), std::make_unique<PasscodeMarker>(), parent);
}

// Brings digest and marker in line with what the store answers. A failed read changes neither, so
// the marker still stands for the next attempt.
AppLockController::Loaded AppLockController::load()
{
    const StoreCall call(*this);
    const PasscodeStore::ReadResult r = m_store->read();
    switch (r.outcome) {
    case PasscodeStore::ReadResult::Outcome::failed:
        return Loaded::unreadable;
    case PasscodeStore::ReadResult::Outcome::notFound:
        m_digest.reset();
        m_marker->set(false);
        return Loaded::none;
    case PasscodeStore::ReadResult::Outcome::found:
        break;
    }
    try {
        m_digest = PasscodeDigest::decode(r.data);
    } catch (const JsonError &) {
        // A damaged item counts as no passcode, like an absent one.
        m_digest.reset();
        m_marker->set(false);
        return Loaded::none;
    }
    // Restores a marker that was lost while the item remained; one already set is not written
    // again.
    if (!m_marker->isSet())
        m_marker->set(true);
    return Loaded::digest;
}

PasscodeDigest AppLockController::makeDigest(const QString &password) const
{
    return PasscodeHasher::makeDigest(
        password, PasscodeHasher::randomSalt(16), PasscodeHasher::defaultIterations);
}

void AppLockController::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit isEnabledChanged();
}

void AppLockController::setLockedState(bool locked)
{
    if (m_locked == locked)
        return;
    m_locked = locked;
    emit isLockedChanged();
}

void AppLockController::setLocked(bool locked)
{
    if (!locked || m_locked)
        return;
    if (m_storeCalls > 0) {
        m_lockPending = true;
        return;
    }
    setLockedState(true);
}

void AppLockController::applyPendingLock()
{
    // Another store call may have begun before this queued call ran. The request then stays
    // pending and the end of that call queues it again. If two were queued, the second finds the
    // flag cleared.
    if (!m_lockPending || m_storeCalls > 0)
        return;
    m_lockPending = false;
    // A passcode removed meanwhile leaves nothing to lock with.
    if (m_enabled)
        setLockedState(true);
}

void AppLockController::enable(const QString &password)
{
    const StoreCall call(*this);
    const PasscodeDigest digest = makeDigest(password);
    m_store->write(digest.encoded());
    m_marker->set(true);
    m_digest = digest;
    m_awaitingRead = false;
    setEnabled(true);
    // A lock asked for during the write is not lost here: it is still pending and is applied from
    // the event loop after this returns.
    setLockedState(false);
}

void AppLockController::changePassword(const QString &current, const QString &newPassword)
{
    // No digest is held while the first successful read is awaited, so until unlock() has loaded
    // one, even the right passcode is refused here and in disable().
    if (!m_digest || !PasscodeHasher::verify(current, *m_digest))
        throw AppLockError::wrongPasscode();
    const StoreCall call(*this);
    const PasscodeDigest digest = makeDigest(newPassword);
    m_store->write(digest.encoded());
    m_digest = digest;
}

void AppLockController::disable(const QString &password)
{
    if (!m_digest || !PasscodeHasher::verify(password, *m_digest))
        throw AppLockError::wrongPasscode();
    const StoreCall call(*this);
    // If the removal throws, the digest is still held and the old passcode keeps working.
    m_store->remove();
    m_marker->set(false);
    m_digest.reset();
    m_awaitingRead = false;
    setEnabled(false);
    setLockedState(false);
}

bool AppLockController::unlock(const QString &password)
{
    if (m_awaitingRead) {
        switch (load()) {
        case Loaded::unreadable:
            // Still awaiting, so the next attempt reads the store again; the caller sees the same
            // false as for a wrong passcode.
            return false;
        case Loaded::none:
            // The keychain answers now and holds no passcode: the lock is off, as at a
            // start-up that finds no item.
            m_awaitingRead = false;
            setEnabled(false);
            setLockedState(false);
            return true;
        case Loaded::digest:
            // The digest is loaded now, so the passcode is checked below in this same attempt, and
            // later attempts skip the store.
            m_awaitingRead = false;
            break;
        }
    }
    if (!m_digest || !PasscodeHasher::verify(password, *m_digest))
        return false;
    setLockedState(false);
    return true;
}

bool AppLockController::canSubmitPasscode(const QString &mode, const QString &currentPassword,
    const QString &newPassword, const QString &confirmPassword) const
{
    const auto m = PasscodeSheetMode::fromRawValue(mode);
    // An unknown mode gives false before any of the passwords are looked at.
    return m && PasscodeValidation::canSubmit(*m, currentPassword, newPassword, confirmPassword);
}

QString AppLockController::submitPasscode(const QString &mode, const QString &currentPassword,
    const QString &newPassword, const QString &confirmPassword)
{
    const auto m = PasscodeSheetMode::fromRawValue(mode);
    if (!m) {
        qWarning("AppLockController: unknown passcode sheet mode %s", qPrintable(mode));
        return QString();
    }
    return PasscodeValidation::submit(*this, *m, currentPassword, newPassword, confirmPassword);
}

} // namespace quillmere

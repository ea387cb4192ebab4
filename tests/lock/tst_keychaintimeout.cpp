/*
 * Checks that keychain calls which get no answer end in a failure after a short timeout, and that
 * the lock stays closed on such a failure. The store is tested alone first, then under a
 * controller whose marker says a passcode is set.
 */
#include "lock/AppLockController.h"
#include "lock/KeychainPasscodeStore.h"
#include "lock/PasscodeMarker.h"

#include "Error.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quillmere;

// Run with QT_NO_GLIB=1, where a keychain job never finishes: every call must still return.
class KeychainTimeoutTest : public QObject
{
    Q_OBJECT

private slots:
    void callsEndAtTheirTimeout();
    void startupWithMarkerStaysLocked();
};

void KeychainTimeoutTest::callsEndAtTheirTimeout()
{
    using namespace std::chrono_literals;
    KeychainPasscodeStore store(300ms, 300ms);
    const auto r = store.read();
    QCOMPARE(r.outcome, PasscodeStore::ReadResult::Outcome::failed);
    QVERIFY_THROWS_EXCEPTION(Error, store.write("{}"));
    QVERIFY_THROWS_EXCEPTION(Error, store.remove());
}

// The startup read times out, so the marker alone keeps the lock on. unlock() tries another read,
// which times out too, and must refuse.
void KeychainTimeoutTest::startupWithMarkerStaysLocked()
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    const QString ini = dir.filePath("settings.ini");
    PasscodeMarker(ini).set(true);
    AppLockController lock(std::make_unique<KeychainPasscodeStore>(300ms, 300ms),
        std::make_unique<PasscodeMarker>(ini));
    QVERIFY(lock.isEnabled());
    QVERIFY(lock.isLocked());
    QVERIFY(!lock.unlock("1234"));
    QVERIFY(lock.isLocked());
}

QTEST_GUILESS_MAIN(KeychainTimeoutTest)
#include "tst_keychaintimeout.moc"

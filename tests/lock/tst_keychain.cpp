/*
 * Exercises KeychainPasscodeStore against the real desktop keyring, first alone and then beneath
 * AppLockController. initTestCase() clears the item and skips the run if the service can't be
 * used. Both tests expect to begin without an item and remove their own at the end, so their order
 * doesn't matter as long as each one finishes.
 */
#include "lock/AppLockController.h"
#include "lock/KeychainPasscodeStore.h"
#include "lock/PasscodeMarker.h"

#include <QTemporaryDir>
#include <QTest>

#include "Error.h"

using namespace quillmere;

// Against the desktop's Secret Service; skipped when none answers.
class KeychainTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void itemReplacedInPlace();
    void controllerAcrossRuns();

private:
    std::unique_ptr<AppLockController> startController()
    {
        return std::make_unique<AppLockController>(std::make_unique<KeychainPasscodeStore>(),
            std::make_unique<PasscodeMarker>(m_dir.filePath("settings.ini")));
    }

    QTemporaryDir m_dir;
};

// Probes both ways of failing: remove() throws an Error, while read() reports a status in its
// result. QSKIP here skips the remaining tests as well.
void KeychainTest::initTestCase()
{
    KeychainPasscodeStore store;
    try {
        store.remove();
    } catch (const Error &e) {
        QSKIP(qPrintable(QStringLiteral("no Secret Service: ") + e.localizedDescription()));
    }
    const auto r = store.read();
    if (r.outcome == PasscodeStore::ReadResult::Outcome::failed)
        QSKIP(qPrintable(QStringLiteral("no Secret Service: status %1").arg(r.status)));
}

void KeychainTest::itemReplacedInPlace()
{
    KeychainPasscodeStore store;
    QCOMPARE(store.read().outcome, PasscodeStore::ReadResult::Outcome::notFound);
    store.write("{\"first\":1}");
    auto r = store.read();
    QCOMPARE(r.outcome, PasscodeStore::ReadResult::Outcome::found);
    QCOMPARE(r.data, QByteArray("{\"first\":1}"));
    store.write("{\"second\":2}");
    QCOMPARE(store.read().data, QByteArray("{\"second\":2}"));
    store.remove();
    QCOMPARE(store.read().outcome, PasscodeStore::ReadResult::Outcome::notFound);
    // Removing an absent item counts as done.
    store.remove();
}

// Each block destroys its controller before the next one starts, so the passcode can pass from run
// to run only through the keyring and the settings.ini in m_dir. 密码 123 is a prefix of the real
// passcode and must be refused.
void KeychainTest::controllerAcrossRuns()
{
    {
        auto lock = startController();
        QVERIFY(!lock->isEnabled());
        lock->enable("密码 1234");
    }
    {
        auto lock = startController();
        QVERIFY(lock->isEnabled());
        QVERIFY(lock->isLocked());
        QVERIFY(!lock->unlock("密码 123"));
        QVERIFY(lock->unlock("密码 1234"));
        lock->changePassword("密码 1234", "新的密码");
    }
    {
        auto lock = startController();
        QVERIFY(lock->unlock("新的密码"));
        lock->disable("新的密码");
        QVERIFY(!lock->isEnabled());
    }
    auto lock = startController();
    QVERIFY(!lock->isEnabled());
    QVERIFY(!lock->isLocked());
}

QTEST_GUILESS_MAIN(KeychainTest)
#include "tst_keychain.moc"

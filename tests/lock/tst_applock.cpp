/*
 * Drives AppLockController over a MemoryPasscodeStore and a marker in a temporary settings.ini,
 * checking that controller, stored item and marker agree after startup and after a passcode is
 * set, changed or removed. start() hands the store to the controller but keeps a raw pointer,
 * through which tests arm failures, count calls and hook into a call in progress. A restart is
 * played by copying the item out, destroying the controller and calling start() again over the
 * same settings file. The scene tests add a SceneMonitor and must run the event loop before a
 * postponed lock can show.
 */
#include "Error.h"
#include "PasscodeDigest.h"
#include "PasscodeHasher.h"
#include "SceneMonitor.h"
#include "lock/AppLockController.h"
#include "lock/MemoryPasscodeStore.h"
#include "lock/PasscodeMarker.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace quillmere;

namespace {

// Builds an item as the store holds it, so a test can begin with a passcode already set. Three
// iterations keep hashing quick across the many rows; enable() writes
// PasscodeHasher::defaultIterations instead.
QByteArray itemFor(const QString &passcode, qint64 iterations = 3)
{
    return PasscodeHasher::makeDigest(passcode, PasscodeHasher::randomSalt(16), iterations)
        .encoded();
}

// Lets the data tables use a plain int: 0 becomes no failure, while 7 or -25299 becomes that
// status.
std::optional<qint32> failure(int status)
{
    return status ? std::optional<qint32>(status) : std::nullopt;
}

} // namespace

class AppLockTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void startup_data();
    void startup();
    void operations_data();
    void operations();
    void unlock_data();
    void unlock();
    void lockingIsAPlainWrite();
    void freshSaltEachTime();
    void failClosed_data();
    void failClosed();
    void sheetSubmit_data();
    void sheetSubmit();
    void sceneChangeDuringKeychainCall_data();
    void sceneChangeDuringKeychainCall();
    void sceneChangeWhileUnlockReads();

private:
    // A controller over a memory store; the store stays reachable through m_store.
    std::unique_ptr<AppLockController> start(
        std::optional<QByteArray> item, std::optional<qint32> readFailure = std::nullopt);
    // Makes a new PasscodeMarker on the same path at each call. The controller owns one of its
    // own, so a check through marker() goes by the shared settings and not by a value the
    // controller keeps.
    std::unique_ptr<PasscodeMarker> marker() const
    {
        return std::make_unique<PasscodeMarker>(m_dir->filePath("settings.ini"));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Borrowed from the controller that start() made last, which owns the store. It dangles once
    // that controller is destroyed, until start() sets it again.
    MemoryPasscodeStore *m_store = nullptr;
};

// Qt Test calls this before each test and again before each data row. Assigning the new directory
// destroys the old one together with its settings.ini, so a marker set by one row can't reach the
// next.
void AppLockTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Item and failure must be in place before the controller is built, because building it does the
// first read. The raw pointer is taken before std::move(store) leaves the unique_ptr empty. An
// item may be given together with a read failure: it stays in the store and comes to light once
// the failure is reset, as failClosed() needs.
std::unique_ptr<AppLockController> AppLockTest::start(
    std::optional<QByteArray> item, std::optional<qint32> readFailure)
{
    auto store = std::make_unique<MemoryPasscodeStore>();
    store->item = std::move(item);
    store->readFailure = readFailure;
    m_store = store.get();
    return std::make_unique<AppLockController>(std::move(store), marker());
}

// The item column counts only when hasItem is true, which keeps an absent item apart from an empty
// one. The rule behind the rows: an item that decodes means enabled, a missing or undecodable one
// means no passcode and a cleared marker, and when the read fails the marker alone decides.
void AppLockTest::startup_data()
{
    QTest::addColumn<bool>("hasItem");
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<int>("readFailure");
    QTest::addColumn<bool>("markerBefore");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("markerAfter");

    const QByteArray valid = itemFor("1234");
    QTest::newRow("first launch") << false << QByteArray() << 0 << false << false << false;
    QTest::newRow("valid item") << true << valid << 0 << true << true << true;
    QTest::newRow("valid item, marker missing, gets it")
        << true << valid << 0 << false << true << true;
    QTest::newRow("item is not a digest")
        << true << QByteArray("{\"salt\":1}") << 0 << true << false << false;
    // The length is passed because the array would otherwise stop at the zero byte and hold one
    // byte instead of two.
    QTest::newRow("item is not JSON")
        << true << QByteArray("\xff\x00", 2) << 0 << true << false << false;
    // The count is one past the limit, so the bound itself is tested. Accepting such an item would
    // make each unlock run that many rounds.
    QTest::newRow("absurd iteration count is unreadable")
        << true
        << PasscodeDigest(
               QByteArray(16, 'x'), PasscodeDigest::maximumIterations + 1, QByteArray(32, 'h'))
               .encoded()
        << 0 << true << false << false;
    QTest::newRow("no such item clears the marker")
        << false << QByteArray() << 0 << true << false << false;
    // This row and the next share a good item and status 7, so only the marker differs. Without
    // it, a silent keychain must not lock out someone who set no passcode; with it, the same
    // silence must not let anyone in.
    QTest::newRow("unreadable keychain without marker: no passcode")
        << true << valid << 7 << false << false << false;
    QTest::newRow("unreadable keychain with marker: locked")
        << true << valid << 7 << true << true << true;
}

void AppLockTest::startup()
{
    QFETCH(bool, hasItem);
    QFETCH(QByteArray, item);
    QFETCH(int, readFailure);
    QFETCH(bool, markerBefore);
    QFETCH(bool, enabled);
    QFETCH(bool, markerAfter);

    // Written before start(), since the controller consults the marker while it is being built and
    // may correct it then.
    marker()->set(markerBefore);
    const auto lock = start(hasItem ? std::optional(item) : std::nullopt, failure(readFailure));
    QCOMPARE(lock->isEnabled(), enabled);
    // Whenever a passcode is set the application starts locked.
    QCOMPARE(lock->isLocked(), enabled);
    QCOMPARE(marker()->isSet(), markerAfter);
    // Startup reads once, even when that read fails; further reads are left to unlock().
    QCOMPARE(m_store->reads, 1);
}

// enable and disable use first alone; change takes the current passcode in first and the new one
// in second. When an operation fails, opensAfterRestart equals initial, because nothing may have
// changed in the store.
void AppLockTest::operations_data()
{
    QTest::addColumn<QString>("initial"); // passcode set before; empty = none
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("writeFailure");
    QTest::addColumn<int>("removeFailure");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("opensAfterRestart"); // empty = no passcode after restart

    const QString wrong = QStringLiteral("当前密码不正确。");
    QTest::newRow("enable") << ""
                            << "enable"
                            << "abcd"
                            << "" << 0 << 0 << ""
                            << "abcd";
    QTest::newRow("enable over a set passcode replaces it") << "1234"
                                                            << "enable"
                                                            << "abcd"
                                                            << "" << 0 << 0 << ""
                                                            << "abcd";
    QTest::newRow("enable, keychain refuses")
        << ""
        << "enable"
        << "abcd"
        << "" << 7 << 0 << "无法保存打开密码（钥匙串错误 7）。"
        << "";
    QTest::newRow("enable, duplicate-item status shown whole")
        << "1234"
        << "enable"
        << "abcd"
        << "" << -25299 << 0 << "无法保存打开密码（钥匙串错误 -25299）。"
        << "1234";
    QTest::newRow("change") << "1234"
                            << "change"
                            << "1234"
                            << "5678" << 0 << 0 << ""
                            << "5678";
    QTest::newRow("change, wrong current") << "1234"
                                           << "change"
                                           << "1235"
                                           << "5678" << 0 << 0 << wrong << "1234";
    QTest::newRow("change, current with a trailing space") << "1234"
                                                           << "change"
                                                           << "1234 "
                                                           << "5678" << 0 << 0 << wrong << "1234";
    // With no digest to compare against, any current passcode is wrong, so change can't be used to
    // set a first passcode.
    QTest::newRow("change, no passcode set") << ""
                                             << "change"
                                             << "1234"
                                             << "5678" << 0 << 0 << wrong << "";
    // The old item is written over, never deleted first: it survives a failed save.
    QTest::newRow("change, keychain refuses, old passcode kept")
        << "1234"
        << "change"
        << "1234"
        << "5678" << 7 << 0 << "无法保存打开密码（钥匙串错误 7）。"
        << "1234";
    QTest::newRow("disable") << "1234"
                             << "disable"
                             << "1234"
                             << "" << 0 << 0 << ""
                             << "";
    QTest::newRow("disable, wrong passcode") << "1234"
                                             << "disable"
                                             << "4321"
                                             << "" << 0 << 0 << wrong << "1234";
    // A failed delete leaves the passcode in force both in memory and in the store. The text is
    // the same as for a failed save.
    QTest::newRow("disable, keychain refuses delete")
        << "1234"
        << "disable"
        << "1234"
        << "" << 0 << 7 << "无法保存打开密码（钥匙串错误 7）。"
        << "1234";
}

void AppLockTest::operations()
{
    QFETCH(QString, initial);
    QFETCH(QString, operation);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, writeFailure);
    QFETCH(int, removeFailure);
    QFETCH(QString, error);
    QFETCH(QString, opensAfterRestart);

    auto lock = start(initial.isEmpty() ? std::nullopt : std::optional(itemFor(initial)));
    // A controller that finds a passcode starts locked. Opening it first lets the later isLocked()
    // check show that the operation itself doesn't lock.
    if (!initial.isEmpty())
        QVERIFY(lock->unlock(initial));
    const bool enabledBefore = lock->isEnabled();
    // Armed only after startup and unlock, so that the failures can hit nothing but the operation
    // under test.
    m_store->writeFailure = failure(writeFailure);
    m_store->removeFailure = failure(removeFailure);

    // Stays empty when nothing is thrown, so the one comparison below catches a missing error as
    // well as an unexpected one.
    QString thrown;
    try {
        if (operation == "enable")
            lock->enable(first);
        else if (operation == "change")
            lock->changePassword(first, second);
        else
            lock->disable(first);
    } catch (const Error &e) {
        thrown = e.localizedDescription();
    }
    QCOMPARE(thrown, error);
    QVERIFY(!lock->isLocked());
    if (!error.isEmpty()) {
        QCOMPARE(lock->isEnabled(), enabledBefore);
        // The controller still holds the digest it had.
        if (!initial.isEmpty()) {
            // Locks again so that the old passcode has to be verified. After a change from 1234 to
            // 5678 that ends in status 7, 1234 must still open, which fails if the new digest is
            // taken over before the write succeeds.
            lock->setLocked(true);
            QVERIFY(lock->unlock(initial));
        }
    } else {
        QCOMPARE(lock->isEnabled(), operation != "disable");
    }

    // A new run reads what the store and the settings marker hold now.
    const std::optional<QByteArray> item = m_store->item;
    // The item is copied before this line because reset() destroys the store along with the
    // controller.
    lock.reset();
    auto restarted = start(item);
    QCOMPARE(restarted->isEnabled(), !opensAfterRestart.isEmpty());
    QCOMPARE(marker()->isSet(), !opensAfterRestart.isEmpty());
    if (!opensAfterRestart.isEmpty()) {
        QVERIFY(restarted->isLocked());
        // After a change from 1234 to 5678 the old passcode must be refused. Where the operation
        // failed both strings are equal and the check would contradict the next one.
        if (!initial.isEmpty() && initial != opensAfterRestart)
            QVERIFY(!restarted->unlock(initial));
        QVERIFY(restarted->unlock(opensAfterRestart));
    }
    // m_store now points to the restarted controller's store, whose counters began afresh:
    // starting up and unlocking must neither write nor delete the item.
    QCOMPARE(m_store->writes + m_store->removes, 0);
}

// Typed text is compared exactly: a trailing space is not trimmed, and empty input is simply a
// wrong passcode.
void AppLockTest::unlock_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("unlocks");
    QTest::newRow("right") << "密码1234" << true;
    QTest::newRow("wrong") << "密码1235" << false;
    QTest::newRow("trailing space") << "密码1234 " << false;
    QTest::newRow("empty") << "" << false;
}

void AppLockTest::unlock()
{
    QFETCH(QString, typed);
    QFETCH(bool, unlocks);
    const auto lock = start(itemFor("密码1234"));
    // The spies are attached after startup, so they count only what unlock() emits: one
    // isLockedChanged on success, none on refusal.
    QSignalSpy lockedChanged(lock.get(), &AppLockController::isLockedChanged);
    QSignalSpy enabledChanged(lock.get(), &AppLockController::isEnabledChanged);
    QVERIFY(lock->isLocked());
    QCOMPARE(lock->unlock(typed), unlocks);
    QCOMPARE(lock->isLocked(), !unlocks);
    QVERIFY(lock->isEnabled());
    QCOMPARE(lockedChanged.count(), unlocks ? 1 : 0);
    QCOMPARE(enabledChanged.count(), 0);
    // The digest in memory is used, not the keychain.
    QCOMPARE(m_store->reads, 1);
}

// The isLocked property works in one direction: writing true locks, writing false is ignored.
// enable() leaves the application open for the person who has just set the passcode.
void AppLockTest::lockingIsAPlainWrite()
{
    const auto lock = start(std::nullopt);
    lock->enable("1234");
    QVERIFY(!lock->isLocked());
    QVERIFY(lock->setProperty("isLocked", true));
    QVERIFY(lock->isLocked());
    // Only a verified passcode opens the lock.
    lock->setProperty("isLocked", false);
    QVERIFY(lock->isLocked());
    QVERIFY(lock->unlock("1234"));
    QVERIFY(!lock->isLocked());
}

// The same passcode set twice must give two different items, so equal passcodes can't be
// recognised from the stored data. The first item is decoded before the second enable() overwrites
// it.
void AppLockTest::freshSaltEachTime()
{
    const auto lock = start(std::nullopt);
    lock->enable("1234");
    const PasscodeDigest first = PasscodeDigest::decode(*m_store->item);
    lock->enable("1234");
    const PasscodeDigest second = PasscodeDigest::decode(*m_store->item);
    QCOMPARE(first.salt.size(), 16);
    QCOMPARE(first.iterations, PasscodeHasher::defaultIterations);
    QVERIFY(first.salt != second.salt);
    QVERIFY(first.hash != second.hash);
    QVERIFY(PasscodeHasher::verify("1234", first));
    QVERIFY(PasscodeHasher::verify("1234", second));
}

void AppLockTest::failClosed_data()
{
    QTest::addColumn<QString>("recovered"); // what the keychain holds once it answers
    QTest::addColumn<bool>("opensWithAnyPasscode");
    QTest::newRow("recovers with the item") << "item" << false;
    QTest::newRow("recovers with no item") << "none" << true;
    QTest::newRow("recovers with a damaged item") << "damaged" << true;
}

// Startup fails with status 5 while the marker says a passcode is set, so the controller is locked
// without holding a digest. unlock() then has to read the item itself before it can judge what was
// typed.
void AppLockTest::failClosed()
{
    QFETCH(QString, recovered);
    QFETCH(bool, opensWithAnyPasscode);

    marker()->set(true);
    const auto lock = start(itemFor("1234"), 5);
    QVERIFY(lock->isEnabled());
    QVERIFY(lock->isLocked());

    // Each attempt asks the keychain again; while it cannot answer, nothing opens.
    QVERIFY(!lock->unlock("1234"));
    QVERIFY(!lock->unlock("1234"));
    // One read at startup and one for each of the two attempts.
    QCOMPARE(m_store->reads, 3);
    QVERIFY(lock->isLocked());
    QVERIFY(marker()->isSet());

    m_store->readFailure.reset();
    if (recovered == "none")
        m_store->item.reset();
    else if (recovered == "damaged")
        m_store->item = QByteArray("not json");

    if (opensWithAnyPasscode) {
        // With no usable item there is nothing to check against, so the typed text doesn't matter.
        // unlock() succeeds, turns the lock off and clears the marker, the same outcome startup
        // gives for a missing or damaged item.
        QVERIFY(lock->unlock("whatever"));
        QVERIFY(!lock->isLocked());
        QVERIFY(!lock->isEnabled());
        QVERIFY(!marker()->isSet());
    } else {
        QVERIFY(!lock->unlock("4321"));
        QVERIFY(lock->isLocked());
        QVERIFY(lock->unlock("1234"));
        QVERIFY(!lock->isLocked());
        QVERIFY(lock->isEnabled());
        // Once read, the digest is kept; later attempts don't ask again.
        lock->setLocked(true);
        QVERIFY(lock->unlock("1234"));
        // Three earlier reads plus the one made for 4321. That attempt kept the digest although
        // the passcode was wrong, so both attempts with 1234 were answered from memory.
        QCOMPARE(m_store->reads, 4);
    }
}

void AppLockTest::sheetSubmit_data()
{
    QTest::addColumn<bool>("passcodeSet");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<int>("writeFailure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("enabledAfter");

    QTest::newRow("enable") << false << "enable"
                            << ""
                            << "abcd"
                            << "abcd" << 0 << "" << true;
    QTest::newRow("enable, too short, nothing stored")
        << false << "enable"
        << ""
        << "abc"
        << "abc" << 0 << "密码至少需要 4 个字符。" << false;
    QTest::newRow("enable, keychain refuses")
        << false << "enable"
        << ""
        << "abcd"
        << "abcd" << 7 << "无法保存打开密码（钥匙串错误 7）。" << false;
    // The current passcode gets no length test; the controller decides.
    QTest::newRow("change, one-character current") << true << "change"
                                                   << "1"
                                                   << "abcd"
                                                   << "abcd" << 0 << "当前密码不正确。" << true;
    // The current passcode is wrong here too. Getting the mismatch text shows that the new fields
    // are compared before the controller judges the current one.
    QTest::newRow("change, mismatch before the controller")
        << true << "change"
        << "1"
        << "abcd"
        << "abce" << 0 << "两次输入的新密码不一致。" << true;
    QTest::newRow("change") << true << "change"
                            << "1234"
                            << "abcd"
                            << "abcd" << 0 << "" << true;
    QTest::newRow("disable, no length test") << true << "disable"
                                             << "12"
                                             << ""
                                             << "" << 0 << "当前密码不正确。" << true;
    QTest::newRow("disable") << true << "disable"
                             << "1234"
                             << ""
                             << "" << 0 << "" << false;
}

// submitPasscode() returns the text to show where enable(), changePassword() and disable() throw;
// an empty text means success.
void AppLockTest::sheetSubmit()
{
    QFETCH(bool, passcodeSet);
    QFETCH(QString, mode);
    QFETCH(QString, current);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirm);
    QFETCH(int, writeFailure);
    QFETCH(QString, message);
    QFETCH(bool, enabledAfter);

    const auto lock = start(passcodeSet ? std::optional(itemFor("1234")) : std::nullopt);
    if (passcodeSet)
        QVERIFY(lock->unlock("1234"));
    m_store->writeFailure = failure(writeFailure);
    const int writesBefore = m_store->writes;
    QCOMPARE(lock->submitPasscode(mode, current, newPassword, confirm), message);
    QCOMPARE(lock->isEnabled(), enabledAfter);
    // The length and mismatch texts, recognised by their opening words, must come before any
    // write. The count is compared with writesBefore to show that.
    if (message.startsWith(QStringLiteral("密码至少"))
        || message.startsWith(QStringLiteral("两次")))
        QCOMPARE(m_store->writes, writesBefore);
}

// locksAfter is true only where a passcode was set when the scene changed and is still set once
// the call has returned. keychainFailure applies to the delete for disable and to the write for
// the other modes.
void AppLockTest::sceneChangeDuringKeychainCall_data()
{
    QTest::addColumn<QString>("initial"); // empty = no passcode
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("keychainFailure");
    QTest::addColumn<QString>("passcodeAfter"); // empty = none
    QTest::addColumn<bool>("locksAfter");

    // No passcode when the scene changed: nothing to lock with.
    QTest::newRow("enable") << ""
                            << "enable" << 0 << "5678" << false;
    QTest::newRow("enable, keychain refuses") << ""
                                              << "enable" << 7 << "" << false;
    QTest::newRow("enable over a set passcode") << "1234"
                                                << "enable" << 0 << "5678" << true;
    QTest::newRow("change") << "1234"
                            << "change" << 0 << "5678" << true;
    QTest::newRow("change, keychain refuses") << "1234"
                                              << "change" << 7 << "1234" << true;
    // The passcode is gone by the time the lock could take effect.
    QTest::newRow("disable") << "1234"
                             << "disable" << 0 << "" << false;
    QTest::newRow("disable, keychain refuses") << "1234"
                                               << "disable" << 7 << "1234" << true;
}

// The window leaves the foreground while the keychain answers (a keyring prompt taking the
// focus): the lock waits for the call to return, then takes effect, and the item, the marker
// and the controller agree on the passcode.
void AppLockTest::sceneChangeDuringKeychainCall()
{
    using namespace std::chrono_literals;
    QFETCH(QString, initial);
    QFETCH(QString, mode);
    QFETCH(int, keychainFailure);
    QFETCH(QString, passcodeAfter);
    QFETCH(bool, locksAfter);

    marker()->set(!initial.isEmpty());
    const auto lock = start(initial.isEmpty() ? std::nullopt : std::optional(itemFor(initial)));
    if (!initial.isEmpty())
        QVERIFY(lock->unlock(initial));
    // Declared after lock, so it is destroyed before the controller it points to.
    SceneMonitor scene(lock.get());
    QSignalSpy resigning(&scene, &SceneMonitor::resigningActive);
    // Stays empty if the callback never runs. Comparing it with optional(false) therefore proves
    // both that the scene changed during the call and that the lock had not yet taken effect.
    std::optional<bool> lockedWhileWaiting;
    m_store->wait = 50ms;
    // Runs inside the store's write or delete, while submitPasscode() is still waiting for the
    // result. Locking at this point would come before it is settled which passcode is in force.
    m_store->whileWaiting = [&] {
        scene.handleScenePhase(false);
        lockedWhileWaiting = lock->isLocked();
    };
    if (mode == "disable")
        m_store->removeFailure = failure(keychainFailure);
    else
        m_store->writeFailure = failure(keychainFailure);

    const QString message = lock->submitPasscode(mode, initial, "5678", "5678");
    QCOMPARE(message.isEmpty(), keychainFailure == 0);
    QCOMPARE(lockedWhileWaiting, std::optional(false));
    // Readers saved at once; the window changes only once the caller has finished.
    QCOMPARE(resigning.size(), 1);
    // The postponed lock needs a turn of the event loop, so it can't show yet. QTRY_VERIFY runs
    // the loop until it appears; where no lock is expected, 20 ms of running the loop gives a
    // stray one time to show.
    QVERIFY(!lock->isLocked());
    if (locksAfter)
        QTRY_VERIFY(lock->isLocked());
    else
        QTest::qWait(20);
    QCOMPARE(lock->isLocked(), locksAfter);

    const bool set = !passcodeAfter.isEmpty();
    QCOMPARE(lock->isEnabled(), set);
    QCOMPARE(marker()->isSet(), set);
    QCOMPARE(m_store->item.has_value(), set);
    if (set) {
        // The item is verified rather than compared byte by byte, because its salt is random.
        QVERIFY(PasscodeHasher::verify(passcodeAfter, PasscodeDigest::decode(*m_store->item)));
        if (passcodeAfter != initial && !initial.isEmpty())
            QVERIFY(!lock->unlock(initial));
        QVERIFY(lock->unlock(passcodeAfter));
    }
}

// Locked with an unreadable keychain, each attempt reads it again: a scene change during that
// read must not lock again right after the attempt opened the lock.
void AppLockTest::sceneChangeWhileUnlockReads()
{
    using namespace std::chrono_literals;
    marker()->set(true);
    const auto lock = start(itemFor("1234"), 5);
    QVERIFY(lock->isLocked());
    SceneMonitor scene(lock.get());
    // The keychain answers again, so this attempt can read the item and open. The scene change
    // falls inside that read, when the controller is still locked and no new lock is due.
    m_store->readFailure.reset();
    m_store->wait = 30ms;
    m_store->whileWaiting = [&] { scene.handleScenePhase(false); };
    QVERIFY(lock->unlock("1234"));
    QVERIFY(!lock->isLocked());
    // A postponed lock would show only once the event loop runs, so the state is checked a second
    // time afterwards.
    QTest::qWait(20);
    QVERIFY(!lock->isLocked());
}

// No window is shown, so a QCoreApplication is enough; qWait() and QTRY_VERIFY still need its
// event loop.
QTEST_GUILESS_MAIN(AppLockTest)
#include "tst_applock.moc"

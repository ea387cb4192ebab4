/*
 * Drives the lock screen against a store whose reads fail, and uses the store's read counter to
 * show that one key press makes one unlock attempt. The controller and the engine are built once
 * in initTestCase and shared, while init gives each test row a fresh view. The order of the tests
 * matters: the last one clears the read failure and leaves the controller unlocked, so the rows
 * that expect a locked controller must run before it.
 */
#include "AppLockController.h"
#include "Application.h"
#include "MemoryPasscodeStore.h"
#include "PasscodeHasher.h"
#include "PasscodeMarker.h"
#include "QmlSingletons.h"
#include "ViewProbe.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quillmere;
using ViewProbe::item;

// A keychain that cannot answer while the settings say a passcode is set: the application
// starts locked and every unlock attempt asks the keychain again, so its reads count the
// attempts the lock screen makes.
class LockAttemptsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void oneKeyOneAttempt_data();
    void oneKeyOneAttempt();
    void unlocksOnceTheKeychainAnswers();

private:
    QTemporaryDir m_dir;
    // Not owned: initTestCase moves the store into the controller and keeps this pointer to reach
    // the read counter and the failure switch.
    MemoryPasscodeStore *m_store = nullptr;
    std::unique_ptr<AppLockController> m_lock;
    // Members are destroyed in reverse order, so the view goes before its engine, and the engine
    // before the controller it was given as a singleton.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickView> m_view;
};

void LockAttemptsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    auto store = std::make_unique<MemoryPasscodeStore>();
    m_store = store.get();
    // The stored digest really belongs to 1234. A refused attempt with 1234 therefore comes from
    // the failing read and not from a wrong passcode.
    m_store->item
        = PasscodeHasher::makeDigest(QStringLiteral("1234"), PasscodeHasher::randomSalt(16), 3)
              .encoded();
    m_store->readFailure = 7;
    const QString markerFile = m_dir.filePath(QStringLiteral("settings.ini"));
    // The marker file has to be written before the controller is built, because the controller is
    // expected to be locked right after construction.
    PasscodeMarker(markerFile).set(true);
    m_lock = std::make_unique<AppLockController>(
        std::move(store), std::make_unique<PasscodeMarker>(markerFile));
    QVERIFY(m_lock->isLocked());

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    provideQmlSingleton(m_lock.get());
    // Singleton instances serve one engine only.
    m_engine = std::make_unique<QQmlEngine>();
    prepareEngine(*m_engine);
}

void LockAttemptsTest::init()
{
    // Any warning from the lock views (an unknown name, a failed binding) fails the test.
    ViewProbe::failOnWarningsFrom({ "LockScreenView", "AppSettingsView", "PasscodeSheet" });
    m_view = std::make_unique<QQuickView>(m_engine.get(), nullptr);
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(900, 640);
    m_view->setInitialProperties({ { "autoFocus", true } });
    m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/lock/LockScreenView.qml")));
    QCOMPARE(m_view->status(), QQuickView::Ready);
    m_view->show();
    m_view->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
}

void LockAttemptsTest::cleanup()
{
    m_view.reset();
}

void LockAttemptsTest::cleanupTestCase()
{
    m_engine.reset();
}

void LockAttemptsTest::oneKeyOneAttempt_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focusOn"); // objectName; empty = no item has the focus

    QTest::newRow("Return in the field") << int(Qt::Key_Return) << "passwordField";
    QTest::newRow("keypad Enter in the field") << int(Qt::Key_Enter) << "passwordField";
    QTest::newRow("Return on the button") << int(Qt::Key_Return) << "unlockButton";
    QTest::newRow("Return with nothing focused") << int(Qt::Key_Return) << "";
}

void LockAttemptsTest::oneKeyOneAttempt()
{
    QFETCH(int, key);
    QFETCH(QString, focusOn);

    QQuickItem *field = item(*m_view, QStringLiteral("passwordField"));
    QVERIFY(field);
    QVERIFY(field->hasActiveFocus());
    ViewProbe::keyClicks(m_view.get(), QStringLiteral("1234"));
    // Without focus in the field, the key has to be handled somewhere else in the view.
    if (focusOn.isEmpty())
        field->setFocus(false);
    else
        item(*m_view, focusOn)->forceActiveFocus();
    QCOMPARE(field->hasActiveFocus(), focusOn == QLatin1String("passwordField"));

    // Counted after the typing and the focus change, so that the difference belongs to the one key
    // below. An ignored key would give +0, and two handlers reacting to the same key would give
    // +2.
    const int readsBefore = m_store->reads;
    QTest::keyClick(m_view.get(), Qt::Key(key));
    QCOMPARE(m_store->reads, readsBefore + 1);
    // An unreadable keychain fails closed: the right passcode does not open it.
    QVERIFY(m_lock->isLocked());
    QCOMPARE(m_view->rootObject()->property("errorMessage").toString(),
        QStringLiteral("密码不正确，请重试。"));
    QCOMPARE(field->property("text").toString(), QStringLiteral("1234"));
}

void LockAttemptsTest::unlocksOnceTheKeychainAnswers()
{
    ViewProbe::keyClicks(m_view.get(), QStringLiteral("1234"));
    QTest::keyClick(m_view.get(), Qt::Key_Return);
    QVERIFY(m_lock->isLocked());

    m_store->readFailure.reset();
    const int readsBefore = m_store->reads;
    // The refused 1234 is still in the field, so a second Return submits it again without
    // retyping.
    QTest::keyClick(m_view.get(), Qt::Key_Return);
    QCOMPARE(m_store->reads, readsBefore + 1);
    QVERIFY(!m_lock->isLocked());
    QVERIFY(m_lock->isEnabled());
    QCOMPARE(m_view->rootObject()->property("errorMessage").toString(), QString());
}

QTEST_MAIN(LockAttemptsTest)
#include "tst_lockattempts.moc"

#include "AppLockController.h"
#include "AppTestEnvironment.h"
#include "MemoryPasscodeStore.h"
#include "SceneMonitor.h"
#include "ViewProbe.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quillmere;
using ViewProbe::click;
using ViewProbe::isShown;
using ViewProbe::item;
using ViewProbe::type;

namespace {

const QString passcode = QStringLiteral("1234");

// The registered singleton instances may only be used by one engine.
QQmlEngine &sharedEngine()
{
    static QQmlEngine *engine = [] {
        auto *e = new QQmlEngine(QCoreApplication::instance());
        AppTestEnvironment::instance().registerWith(*e);
        return e;
    }();
    return *engine;
}

// One view file in a window of the application's size.
// A file name is taken from the application's views; a URL is taken as it is.
std::unique_ptr<QQuickView> show(const QString &file, const QVariantMap &properties = {})
{
    auto view = std::make_unique<QQuickView>(&sharedEngine(), nullptr);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setColor(QColor(0xf6, 0xf1, 0xe7));
    view->resize(900, 640);
    view->setInitialProperties(properties);
    view->setSource(
        file.contains(QLatin1Char(':')) ? QUrl(file) : QUrl(QStringLiteral("qrc:/qml/") + file));
    if (view->status() != QQuickView::Ready) {
        qWarning() << view->errors();
        return nullptr;
    }
    view->show();
    view->requestActivate();
    if (!QTest::qWaitForWindowActive(view.get()))
        return nullptr;
    return view;
}

bool popupOpened(QQuickView &view, const char *name)
{
    QObject *popup = view.rootObject()->findChild<QObject *>(QString::fromLatin1(name));
    return popup && popup->property("opened").toBool();
}

} // namespace

class LockViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void focusWaitsForTheCover_data();
    void focusWaitsForTheCover();
    void unlockAttempts_data();
    void unlockAttempts();
    void wrongThenRightClearsMessageAndField();
    void unlockButtonNeedsText();
    void lockScreenPicture();

    void settingsRowsFollowTheLock_data();
    void settingsRowsFollowTheLock();
    void settingsCloses_data();
    void settingsCloses();
    void versionRow_data();
    void versionRow();
    void passcodeSheet_data();
    void passcodeSheet();
    void failedSubmitThenGoodOne();
    void cancelChangesNothing();
    void settingsPictures();
    void settingsInAHostLoader_data();
    void settingsInAHostLoader();

    void windowLocksWhenLeavingForeground();

private:
    AppLockController &lock() { return AppTestEnvironment::instance().appLock(); }
    MemoryPasscodeStore &store() { return AppTestEnvironment::instance().passcodeStore(); }
    void setPasscode(bool set);
    // Opens the settings sheet and from it the passcode sheet through the given button.
    std::unique_ptr<QQuickView> openPasscodeSheet(const QString &button);
};

void LockViewTest::init()
{
    ViewProbe::failOnViewWarnings();
    store().readFailure.reset();
    store().writeFailure.reset();
    store().removeFailure.reset();
    setPasscode(false);
    QCoreApplication::setApplicationVersion(QString());
}

void LockViewTest::setPasscode(bool set)
{
    if (lock().isEnabled())
        lock().disable(passcode);
    if (set)
        lock().enable(passcode);
    QCOMPARE(lock().isEnabled(), set);
    QVERIFY(!lock().isLocked());
}

void LockViewTest::focusWaitsForTheCover_data()
{
    QTest::addColumn<bool>("coverAbove");

    QTest::newRow("start-up under the launch cover") << true;
    QTest::newRow("locked again after the cover went") << false;
}

void LockViewTest::focusWaitsForTheCover()
{
    QFETCH(bool, coverAbove);

    setPasscode(true);
    lock().setLocked(true);
    const auto view = show(QStringLiteral("LockScreenView.qml"), { { "autoFocus", !coverAbove } });
    QVERIFY(view);
    QQuickItem *field = item(*view, QStringLiteral("passwordField"));
    QVERIFY(field);
    QCOMPARE(field->hasActiveFocus(), !coverAbove);

    // The cover goes.
    view->rootObject()->setProperty("autoFocus", true);
    QVERIFY(field->hasActiveFocus());

    // A failed attempt leaves the focus where it is.
    ViewProbe::keyClicks(view.get(), QStringLiteral("0000"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    QVERIFY(!view->rootObject()->property("errorMessage").toString().isEmpty());
    QVERIFY(field->hasActiveFocus());
    QVERIFY(lock().isLocked());
}

void LockViewTest::unlockAttempts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("unlocks");

    QTest::newRow("right passcode") << passcode << true;
    QTest::newRow("wrong passcode") << "4321" << false;
    QTest::newRow("extra trailing space") << passcode + " " << false;
    QTest::newRow("leading space") << " " + passcode << false;
    QTest::newRow("prefix") << "123" << false;
}

void LockViewTest::unlockAttempts()
{
    QFETCH(QString, typed);
    QFETCH(bool, unlocks);

    setPasscode(true);
    lock().setLocked(true);
    const auto view = show(QStringLiteral("LockScreenView.qml"), { { "autoFocus", true } });
    QVERIFY(view);
    QQuickItem *field = item(*view, QStringLiteral("passwordField"));
    QQuickItem *button = item(*view, QStringLiteral("unlockButton"));
    QQuickItem *message = item(*view, QStringLiteral("errorLabel"));
    QVERIFY(field && button && message);

    type(*view, field, typed);
    click(*view, button);
    QCOMPARE(lock().isLocked(), !unlocks);
    QVERIFY(lock().isEnabled());
    if (unlocks) {
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(!message->isVisible());
    } else {
        // The typed text stays so that it can be corrected.
        QCOMPARE(field->property("text").toString(), typed);
        QVERIFY(message->isVisible());
        QCOMPARE(message->property("text").toString(), QStringLiteral("密码不正确，请重试。"));
    }
}

void LockViewTest::wrongThenRightClearsMessageAndField()
{
    setPasscode(true);
    lock().setLocked(true);
    const auto view = show(QStringLiteral("LockScreenView.qml"), { { "autoFocus", true } });
    QVERIFY(view);
    QQuickItem *field = item(*view, QStringLiteral("passwordField"));
    QQuickItem *message = item(*view, QStringLiteral("errorLabel"));
    QVERIFY(field && message);
    QVERIFY(field->hasActiveFocus());

    ViewProbe::keyClicks(view.get(), QStringLiteral("12345"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    QVERIFY(lock().isLocked());
    QVERIFY(message->isVisible());

    QTest::keyClick(view.get(), Qt::Key_Backspace);
    QTest::keyClick(view.get(), Qt::Key_Return);
    QVERIFY(!lock().isLocked());
    QVERIFY(!message->isVisible());
    QCOMPARE(view->rootObject()->property("errorMessage").toString(), QString());
    QCOMPARE(field->property("text").toString(), QString());
}

void LockViewTest::unlockButtonNeedsText()
{
    setPasscode(true);
    lock().setLocked(true);
    const auto view = show(QStringLiteral("LockScreenView.qml"), { { "autoFocus", true } });
    QVERIFY(view);
    QQuickItem *field = item(*view, QStringLiteral("passwordField"));
    QQuickItem *button = item(*view, QStringLiteral("unlockButton"));
    QQuickItem *message = item(*view, QStringLiteral("errorLabel"));
    QVERIFY(field && button && message);

    QVERIFY(!button->isEnabled());
    // Return in the empty field: no attempt, no message.
    QTest::keyClick(view.get(), Qt::Key_Return);
    QTest::keyClick(view.get(), Qt::Key_Enter);
    QVERIFY(!message->isVisible());
    QVERIFY(lock().isLocked());

    // A space is content: nothing is trimmed.
    QTest::keyClick(view.get(), Qt::Key_Space);
    QVERIFY(button->isEnabled());
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    QVERIFY(!button->isEnabled());
}

void LockViewTest::lockScreenPicture()
{
    setPasscode(true);
    lock().setLocked(true);
    const auto view = show(QStringLiteral("LockScreenView.qml"), { { "autoFocus", true } });
    QVERIFY(view);
    ViewProbe::grab(*view, QStringLiteral("lock-screen"));
    ViewProbe::keyClicks(view.get(), QStringLiteral("0000"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    ViewProbe::grab(*view, QStringLiteral("lock-screen-wrong-passcode"));
}

void LockViewTest::settingsRowsFollowTheLock_data()
{
    QTest::addColumn<bool>("enabled");

    QTest::newRow("passcode set") << true;
    QTest::newRow("no passcode") << false;
}

void LockViewTest::settingsRowsFollowTheLock()
{
    QFETCH(bool, enabled);

    setPasscode(enabled);
    const auto view = show(QStringLiteral("AppSettingsView.qml"));
    QVERIFY(view);
    QTRY_VERIFY(popupOpened(*view, "appSettingsSheet"));
    QQuickItem *lockNow = item(*view, QStringLiteral("lockNowButton"));
    QVERIFY(lockNow);
    QCOMPARE(isShown(lockNow), enabled);
    QCOMPARE(isShown(item(*view, QStringLiteral("changePasscodeButton"))), enabled);
    QCOMPARE(isShown(item(*view, QStringLiteral("disablePasscodeButton"))), enabled);
    QCOMPARE(isShown(item(*view, QStringLiteral("enablePasscodeButton"))), !enabled);

    if (enabled) {
        click(*view, lockNow);
        QVERIFY(lock().isLocked());
        QVERIFY(lock().isEnabled());
    }
}

void LockViewTest::settingsCloses_data()
{
    QTest::addColumn<bool>("byEscape");

    QTest::newRow("完成") << false;
    QTest::newRow("Escape") << true;
}

void LockViewTest::settingsCloses()
{
    QFETCH(bool, byEscape);

    const auto view = show(QStringLiteral("AppSettingsView.qml"));
    QVERIFY(view);
    QTRY_VERIFY(popupOpened(*view, "appSettingsSheet"));
    QSignalSpy closed(view->rootObject(), SIGNAL(closed()));
    if (byEscape)
        QTest::keyClick(view.get(), Qt::Key_Escape);
    else
        click(*view, item(*view, QStringLiteral("doneButton")));
    QTRY_COMPARE(closed.size(), 1);
    QVERIFY(!popupOpened(*view, "appSettingsSheet"));
}

void LockViewTest::versionRow_data()
{
    QTest::addColumn<QString>("applicationVersion");
    QTest::addColumn<QString>("shown");

    QTest::newRow("no version") << ""
                                << "版本 1.0.0";
    QTest::newRow("the program's version") << "2.10.3"
                                           << "版本 2.10.3";
}

void LockViewTest::versionRow()
{
    QFETCH(QString, applicationVersion);
    QFETCH(QString, shown);

    QCoreApplication::setApplicationVersion(applicationVersion);
    const auto view = show(QStringLiteral("AppSettingsView.qml"));
    QVERIFY(view);
    QQuickItem *label = item(*view, QStringLiteral("versionLabel"));
    QVERIFY(label);
    QCOMPARE(label->property("text").toString(), shown);
}

std::unique_ptr<QQuickView> LockViewTest::openPasscodeSheet(const QString &button)
{
    auto view = show(QStringLiteral("AppSettingsView.qml"));
    if (!view)
        return nullptr;
    if (!QTest::qWaitFor([&] { return popupOpened(*view, "appSettingsSheet"); }))
        return nullptr;
    QQuickItem *opener = item(*view, button);
    if (!opener || !isShown(opener))
        return nullptr;
    click(*view, opener);
    if (!QTest::qWaitFor([&] { return item(*view, QStringLiteral("submitButton")) != nullptr; }))
        return nullptr;
    return view;
}

void LockViewTest::passcodeSheet_data()
{
    QTest::addColumn<bool>("passcodeSet");
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("newPasscode");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<int>("writeFailure");
    QTest::addColumn<bool>("submittable");
    QTest::addColumn<QString>("error"); // empty: the sheet closes
    QTest::addColumn<QString>("opensWith"); // the passcode afterwards; empty = none

    const QString tooShort = QStringLiteral("密码至少需要 4 个字符。");
    const QString mismatch = QStringLiteral("两次输入的新密码不一致。");
    const QString wrong = QStringLiteral("当前密码不正确。");

    QTest::newRow("enable") << false << "enablePasscodeButton"
                            << ""
                            << "abcd"
                            << "abcd" << 0 << true << ""
                            << "abcd";
    QTest::newRow("enable, same three letters twice") << false << "enablePasscodeButton"
                                                      << ""
                                                      << "abc"
                                                      << "abc" << 0 << true << tooShort << "";
    QTest::newRow("enable, two different passcodes") << false << "enablePasscodeButton"
                                                     << ""
                                                     << "abcd"
                                                     << "abce" << 0 << true << mismatch << "";
    QTest::newRow("enable, length is checked first") << false << "enablePasscodeButton"
                                                     << ""
                                                     << "abc"
                                                     << "abcd" << 0 << true << tooShort << "";
    QTest::newRow("enable, four spaces") << false << "enablePasscodeButton"
                                         << ""
                                         << "    "
                                         << "    " << 0 << true << ""
                                         << "    ";
    QTest::newRow("enable, confirmation empty") << false << "enablePasscodeButton"
                                                << ""
                                                << "abcd"
                                                << "" << 0 << false << ""
                                                << "";
    QTest::newRow("enable, keychain refuses")
        << false << "enablePasscodeButton"
        << ""
        << "abcd"
        << "abcd" << -25299 << true << "无法保存打开密码（钥匙串错误 -25299）。"
        << "";
    QTest::newRow("change") << true << "changePasscodeButton" << passcode << "5678"
                            << "5678" << 0 << true << ""
                            << "5678";
    QTest::newRow("change, one-character current is the controller's to judge")
        << true << "changePasscodeButton"
        << "1"
        << "5678"
        << "5678" << 0 << true << wrong << passcode;
    QTest::newRow("change, short new passcode")
        << true << "changePasscodeButton" << passcode << "567"
        << "567" << 0 << true << tooShort << passcode;
    QTest::newRow("change, current empty") << true << "changePasscodeButton"
                                           << ""
                                           << "5678"
                                           << "5678" << 0 << false << "" << passcode;
    QTest::newRow("disable") << true << "disablePasscodeButton" << passcode << ""
                             << "" << 0 << true << ""
                             << "";
    QTest::newRow("disable, wrong passcode") << true << "disablePasscodeButton"
                                             << "0000"
                                             << ""
                                             << "" << 0 << true << wrong << passcode;
    QTest::newRow("disable, current empty") << true << "disablePasscodeButton"
                                            << ""
                                            << ""
                                            << "" << 0 << false << "" << passcode;
}

void LockViewTest::passcodeSheet()
{
    QFETCH(bool, passcodeSet);
    QFETCH(QString, opener);
    QFETCH(QString, current);
    QFETCH(QString, newPasscode);
    QFETCH(QString, confirm);
    QFETCH(int, writeFailure);
    QFETCH(bool, submittable);
    QFETCH(QString, error);
    QFETCH(QString, opensWith);

    setPasscode(passcodeSet);
    if (writeFailure)
        store().writeFailure = writeFailure;
    const auto view = openPasscodeSheet(opener);
    QVERIFY(view);
    QQuickItem *currentField = item(*view, QStringLiteral("currentField"));
    QQuickItem *newField = item(*view, QStringLiteral("newField"));
    QQuickItem *confirmField = item(*view, QStringLiteral("confirmField"));
    QQuickItem *submit = item(*view, QStringLiteral("submitButton"));
    QQuickItem *message = item(*view, QStringLiteral("errorLabel"));
    QVERIFY(currentField && newField && confirmField && submit && message);

    const bool enabling = opener == QLatin1String("enablePasscodeButton");
    const bool disabling = opener == QLatin1String("disablePasscodeButton");
    QCOMPARE(isShown(currentField), !enabling);
    QCOMPARE(isShown(newField), !disabling);
    QCOMPARE(isShown(confirmField), !disabling);
    // The first field takes the keyboard at once.
    QTRY_VERIFY((enabling ? newField : currentField)->hasActiveFocus());

    if (!current.isEmpty())
        type(*view, currentField, current);
    if (!newPasscode.isEmpty())
        type(*view, newField, newPasscode);
    if (!confirm.isEmpty())
        type(*view, confirmField, confirm);
    // Return in a field submits nothing.
    QTest::keyClick(view.get(), Qt::Key_Return);
    QVERIFY(item(*view, QStringLiteral("submitButton")));
    QVERIFY(!message->isVisible());

    QCOMPARE(submit->isEnabled(), submittable);
    if (submittable) {
        click(*view, submit);
        if (error.isEmpty()) {
            QTRY_VERIFY(!item(*view, QStringLiteral("submitButton")));
            QVERIFY(popupOpened(*view, "appSettingsSheet"));
        } else {
            QVERIFY(message->isVisible());
            QCOMPARE(message->property("text").toString(), error);
            // Every typed value stays.
            QCOMPARE(currentField->property("text").toString(), current);
            QCOMPARE(newField->property("text").toString(), newPasscode);
            QCOMPARE(confirmField->property("text").toString(), confirm);
        }
    }

    QCOMPARE(lock().isEnabled(), !opensWith.isEmpty());
    QVERIFY(!lock().isLocked());
    // The settings rows follow at once.
    QCOMPARE(isShown(item(*view, QStringLiteral("lockNowButton"))), !opensWith.isEmpty());
    if (!opensWith.isEmpty()) {
        QVERIFY(lock().unlock(opensWith));
        // The passcode used for cleaning up next time.
        if (opensWith != passcode)
            lock().enable(passcode);
    }
}

void LockViewTest::failedSubmitThenGoodOne()
{
    const auto view = openPasscodeSheet(QStringLiteral("enablePasscodeButton"));
    QVERIFY(view);
    QQuickItem *confirmField = item(*view, QStringLiteral("confirmField"));
    QQuickItem *message = item(*view, QStringLiteral("errorLabel"));
    type(*view, item(*view, QStringLiteral("newField")), passcode);
    type(*view, confirmField, QStringLiteral("12345"));
    click(*view, item(*view, QStringLiteral("submitButton")));
    QVERIFY(message->isVisible());
    ViewProbe::grab(*view, QStringLiteral("passcode-sheet-error"));

    confirmField->forceActiveFocus();
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    click(*view, item(*view, QStringLiteral("submitButton")));
    QTRY_VERIFY(!item(*view, QStringLiteral("submitButton")));
    QVERIFY(lock().isEnabled());
    QVERIFY(isShown(item(*view, QStringLiteral("lockNowButton"))));
}

void LockViewTest::cancelChangesNothing()
{
    setPasscode(true);
    const auto view = openPasscodeSheet(QStringLiteral("disablePasscodeButton"));
    QVERIFY(view);
    type(*view, item(*view, QStringLiteral("currentField")), passcode);
    click(*view, item(*view, QStringLiteral("cancelButton")));
    QTRY_VERIFY(!item(*view, QStringLiteral("submitButton")));
    QVERIFY(lock().isEnabled());

    // Opened again, the sheet starts empty.
    click(*view, item(*view, QStringLiteral("disablePasscodeButton")));
    QTRY_VERIFY(item(*view, QStringLiteral("currentField")));
    QCOMPARE(item(*view, QStringLiteral("currentField"))->property("text").toString(), QString());
}

void LockViewTest::settingsPictures()
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    for (const bool enabled : { false, true }) {
        setPasscode(enabled);
        const auto view = show(QStringLiteral("AppSettingsView.qml"));
        QVERIFY(view);
        QTRY_VERIFY(popupOpened(*view, "appSettingsSheet"));
        ViewProbe::grab(*view,
            enabled ? QStringLiteral("settings-passcode-set")
                    : QStringLiteral("settings-no-passcode"));
        if (enabled) {
            // The smallest window: the sheet scrolls instead of running off the screen.
            view->resize(640, 480);
            ViewProbe::grab(*view, QStringLiteral("settings-smallest-window"));
        }
    }
    const auto view = openPasscodeSheet(QStringLiteral("changePasscodeButton"));
    QVERIFY(view);
    ViewProbe::grab(*view, QStringLiteral("passcode-sheet-change"));
}

void LockViewTest::settingsInAHostLoader_data()
{
    QTest::addColumn<QString>("closeBy"); // objectName of a button, or "Escape"

    QTest::newRow("完成") << "doneButton";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Escape while the passcode sheet is open") << "passcodeSheet";
}

// The way a presenting screen shows the sheet: a loader that drops it on closed().
void LockViewTest::settingsInAHostLoader()
{
    QFETCH(QString, closeBy);

    QTemporaryDir dir;
    QFile host(dir.filePath(QStringLiteral("Host.qml")));
    QVERIFY(host.open(QIODevice::WriteOnly));
    host.write(R"(import QtQuick
Item {
    property alias sheet: loader.item
    function present() { loader.source = "qrc:/qml/AppSettingsView.qml" }
    Loader {
        id: loader
        Connections {
            target: loader.item
            function onClosed() { loader.source = "" }
        }
    }
    Component.onCompleted: present()
}
)");
    host.close();

    const auto view = show(QUrl::fromLocalFile(host.fileName()).toString());
    QVERIFY(view);
    for (int presentation = 0; presentation < 2; ++presentation) {
        QTRY_VERIFY(item(*view, QStringLiteral("doneButton")));
        QTRY_VERIFY(isShown(item(*view, QStringLiteral("doneButton"))));
        if (closeBy == QLatin1String("passcodeSheet")) {
            click(*view, item(*view, QStringLiteral("enablePasscodeButton")));
            QTRY_VERIFY(item(*view, QStringLiteral("newField")));
            QTRY_VERIFY(item(*view, QStringLiteral("newField"))->hasActiveFocus());
            // The first Escape closes the passcode sheet only.
            QTest::keyClick(view.get(), Qt::Key_Escape);
            QTRY_VERIFY(!item(*view, QStringLiteral("newField")));
            QVERIFY(view->rootObject()->property("sheet").value<QObject *>());
            QTest::keyClick(view.get(), Qt::Key_Escape);
        } else if (closeBy == QLatin1String("Escape")) {
            QTest::keyClick(view.get(), Qt::Key_Escape);
        } else {
            click(*view, item(*view, closeBy));
        }
        QTRY_VERIFY(!view->rootObject()->property("sheet").value<QObject *>());
        QTRY_VERIFY(!item(*view, QStringLiteral("doneButton")));
        QVERIFY(!lock().isEnabled());
        QMetaObject::invokeMethod(view->rootObject(), "present");
    }
}

void LockViewTest::windowLocksWhenLeavingForeground()
{
    auto &env = AppTestEnvironment::instance();
    // A stored passcode: the window starts locked, with the launch cover above.
    setPasscode(true);
    lock().setLocked(true);
    QQmlComponent component(&sharedEngine(), QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(window);
    // The cover goes when the test says so, not on the window's timer.
    int timers = 0;
    for (QObject *child : window->findChildren<QObject *>()) {
        if (child->inherits("QQmlTimer") && child->setProperty("running", false))
            ++timers;
    }
    QVERIFY(timers > 0);
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));

    QQuickItem *field = item(*window, QStringLiteral("passwordField"));
    QVERIFY(field);
    QVERIFY(window->property("showLaunchCover").toBool());
    QVERIFY(!field->hasActiveFocus());
    QMetaObject::invokeMethod(window, "dismissLaunchCover");
    QVERIFY(!window->property("showLaunchCover").toBool());
    QVERIFY(field->hasActiveFocus());

    // The window's content loader holds the lock screen, and the shelf once unlocked.
    QQuickItem *content = field;
    while (content && !content->inherits("QQuickLoader"))
        content = content->parentItem();
    QVERIFY(content);
    type(*window, field, passcode);
    QTest::keyClick(window, Qt::Key_Return);
    QVERIFY(!lock().isLocked());
    QTRY_VERIFY(!item(*window, QStringLiteral("passwordField")));

    // Whatever the window shows unlocked goes when the scene leaves the foreground.
    QPointer<QObject> shelf = content->property("item").value<QObject *>();
    if (QFile::exists(QStringLiteral(":/qml/LibraryView.qml")))
        QVERIFY(shelf);
    QSignalSpy resigning(&env.scene(), &SceneMonitor::resigningActive);
    env.scene().handleScenePhase(false);
    QCOMPARE(resigning.size(), 1);
    QVERIFY(lock().isLocked());
    QTRY_VERIFY(item(*window, QStringLiteral("passwordField")));
    QTRY_VERIFY(shelf.isNull());
    // Relocked after the cover went: an empty field with the focus, no message.
    field = item(*window, QStringLiteral("passwordField"));
    QCOMPARE(field->property("text").toString(), QString());
    QTRY_VERIFY(field->hasActiveFocus());
    QVERIFY(!isShown(item(*window, QStringLiteral("errorLabel"))));

    // Returning to the foreground never unlocks.
    env.scene().handleScenePhase(true);
    QVERIFY(lock().isLocked());
    window->close();
}

QTEST_MAIN(LockViewTest)
#include "tst_lockview.moc"

/*
 * Drives the lock screen, the settings and passcode sheets and the main window with synthetic keys
 * and clicks, then compares what is drawn with what the lock controller and the passcode store
 * hold. Helpers open a single view or the whole main window on a shared engine. The controller,
 * store, application state and scene monitor come from one AppTestEnvironment instance, so their
 * state outlives a test. init resets that state before each row, which works as long as a test
 * that ends with a passcode set ends with the common one.
 */
#include "AppLockController.h"
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "AppTheme.h"
#include "MemoryPasscodeStore.h"
#include "PasscodeDigest.h"
#include "PasscodeHasher.h"
#include "PasscodeMarker.h"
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

#include <algorithm>
#include <chrono>
#include <memory>

using namespace quillmere;
using ViewProbe::click;
using ViewProbe::isShown;
using ViewProbe::item;
using ViewProbe::type;

namespace {

// setPasscode removes an existing passcode by presenting this one. A test that switches to another
// passcode has to enable this one again before it ends, or the next init cannot clear the lock.
const QString passcode = QStringLiteral("1234");

// One view file in a window of the application's size.
// A file name is taken from the application's views; a URL is taken as it is.
std::unique_ptr<QQuickView> show(const QString &file, const QVariantMap &properties = {})
{
    // The null argument is the parent window: the view is a top-level window and the unique_ptr
    // owns it.
    auto view = std::make_unique<QQuickView>(&sharedEngine(), nullptr);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    // settingsPictures measures the dimming against this same colour, so the two values have to
    // change together.
    view->setColor(QColor(0xf6, 0xf1, 0xe7));
    view->resize(900, 640);
    // Initial properties must be in place before setSource, which creates the root object with
    // them. Set afterwards, they would come too late for autoFocus to be false from the start.
    view->setInitialProperties(properties);
    view->setSource(file.contains(QLatin1Char(':'))
            ? QUrl(file)
            : QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/") + file));
    // Resource and local files load synchronously, so a status other than Ready at this point is a
    // failure and not a load in progress. Callers get null and check for it before they use the
    // view.
    if (view->status() != QQuickView::Ready) {
        qWarning() << view->errors();
        return nullptr;
    }
    view->show();
    view->requestActivate();
    // Key events and active focus need an active window, so a view that does not become active is
    // treated as a failure too.
    if (!QTest::qWaitForWindowActive(view.get()))
        return nullptr;
    return view;
}

bool popupOpened(QQuickView &view, const char *name)
{
    // A popup is a QObject but not an item, so it is found through the object tree, while its
    // contents are found through the visual tree. Its opened property turns true when the enter
    // transition has finished, which is why callers poll this function. A popup that is not found
    // counts as closed.
    QObject *popup = view.rootObject()->findChild<QObject *>(QString::fromLatin1(name));
    return popup && popup->property("opened").toBool();
}

// The application's window over the test environment. Its timers are stopped: the cover goes
// when the test says so.
std::unique_ptr<QQuickWindow> openMainWindow()
{
    // The root of Main.qml is a window. QQuickView hosts an item as its root, so the window is
    // created through a component instead.
    QQmlComponent component(
        &sharedEngine(), QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/Main.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        qWarning() << component.errorString();
        return nullptr;
    }
    // Ownership moves from the QObject pointer to the window pointer. Had the cast failed, root
    // would still own the object and delete it on the early return.
    root.release();
    std::unique_ptr<QQuickWindow> owned(window);
    // Timers are recognised by class name because their C++ type is private to Qt. This runs
    // before the wait below starts processing events, so none of them can fire first.
    for (QObject *child : window->findChildren<QObject *>()) {
        if (child->inherits("QQmlTimer"))
            child->setProperty("running", false);
    }
    window->requestActivate();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    return owned;
}

QObject *appAlert(QQuickWindow &window)
{
    return window.findChild<QObject *>(QStringLiteral("appAlert"));
}

bool alertShown(QQuickWindow &window)
{
    // An absent alert counts as not shown, the same as a hidden one.
    QObject *alert = appAlert(window);
    return alert && alert->property("visible").toBool();
}

// Dismisses the launch cover and waits until it has faded out.
bool dismissCover(QQuickWindow &window)
{
    QMetaObject::invokeMethod(&window, "dismissLaunchCover");
    // Polls the alert's coverShown and not the window's showLaunchCover: the latter turns false at
    // once, while coverShown stays true until the fade is over.
    return QTest::qWaitFor([&] { return !appAlert(window)->property("coverShown").toBool(); });
}

// A popup's frame in the window.
QRectF popupArea(QObject *popup)
{
    // A null rectangle lies inside no other, so a missing popup fails the containment checks of
    // the callers.
    if (!popup)
        return {};
    // A popup's position is relative to its parent, so this is the frame in the window when the
    // parent starts at the window's origin.
    return QRectF(popup->property("x").toReal(), popup->property("y").toReal(),
        popup->property("width").toReal(), popup->property("height").toReal());
}

// The picture's colour at a point of an item.
QColor pixelIn(const QImage &image, const QQuickItem *item, qreal x, qreal y)
{
    // Item coordinates are logical pixels. The lookup fits because ViewProbe::picture scales its
    // result to the logical size of the window, also on a high-density screen.
    return image.pixelColor(item->mapToScene(QPointF(x, y)).toPoint());
}

// Linear blend per channel: at 0 gives top, at 1 gives bottom. With red 200 on top and 100 at the
// bottom, 0.25 gives 175.
QColor mixed(QColor top, QColor bottom, qreal at)
{
    return QColor::fromRgbF(top.redF() + (bottom.redF() - top.redF()) * at,
        top.greenF() + (bottom.greenF() - top.greenF()) * at,
        top.blueF() + (bottom.blueF() - top.blueF()) * at);
}

// Everything beside the lock screen's column is its plain gradient: nothing of the shelf, no
// dimmed overlay, no message.
bool onlyTheLockGradient(const QImage &image)
{
    const QColor top = AppTheme::background(false);
    const QColor bottom = AppTheme::card(false);
    // The columns keep clear of the middle, where the lock screen has its controls. In a picture
    // 900 pixels wide they are x = 45, 135, 765 and 855.
    for (const qreal fx : { 0.05, 0.15, 0.85, 0.95 }) {
        for (int step = 0; step <= 10; ++step) {
            // Step 10 would be one row past the end, hence the clamp. A height of 640 gives 0, 64,
            // 128 and so on up to 576, then 639 instead of 640.
            const int y = std::min(image.height() - 1, image.height() * step / 10);
            const QColor seen = image.pixelColor(int(image.width() * fx), y);
            // The share is taken from the clamped row, so the last sample is compared with 639/640
            // of the way and not with the pure bottom colour.
            const QColor expected = mixed(top, bottom, qreal(y) / image.height());
            if (!ViewProbe::sameColour(seen, expected)) {
                qWarning() << "at" << fx << y << "saw" << seen.name() << "expected"
                           << expected.name();
                return false;
            }
        }
    }
    return true;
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
    void alertWaitsWhileLocked_data();
    void alertWaitsWhileLocked();
    void noAlertOverTheLaunchCover();
    void sceneChangeDuringKeychainCall_data();
    void sceneChangeDuringKeychainCall();

private:
    // Both live in the shared environment and keep their state between tests until init resets it.
    AppLockController &lock() { return AppTestEnvironment::instance().appLock(); }
    MemoryPasscodeStore &store() { return AppTestEnvironment::instance().passcodeStore(); }
    void setPasscode(bool set);
    // Opens the settings sheet and from it the passcode sheet through the given button.
    std::unique_ptr<QQuickView> openPasscodeSheet(const QString &button);
};

void LockViewTest::init()
{
    // Any warning from the lock views (an unknown name, a failed binding) fails the test.
    ViewProbe::failOnWarningsFrom({ "LockScreenView", "AppSettingsView", "PasscodeSheet" });
    // A message left over from an earlier test would show up as an alert in the next main window.
    AppTestEnvironment::instance().appState().setAlertMessage(std::nullopt);
    store().wait.reset();
    store().whileWaiting = nullptr;
    // The failure switches are cleared before setPasscode, which goes through the same store. A
    // leftover write or remove failure could keep it from reaching the state it checks for.
    store().readFailure.reset();
    store().writeFailure.reset();
    store().removeFailure.reset();
    setPasscode(false);
    // versionRow and settingsPictures set a version for the whole process, so it is emptied again
    // here.
    QCoreApplication::setApplicationVersion(QString());
}

void LockViewTest::setPasscode(bool set)
{
    // An existing passcode is removed even when one is wanted, so each call starts from nothing.
    // Some tests end locked; the last check below relies on disabling to lift the lock as well.
    if (lock().isEnabled())
        lock().disable(passcode);
    if (set)
        lock().enable(passcode);
    // By default a failed check ends this helper and not the calling test, though the test is
    // still recorded as failed.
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
    const auto view
        = show(QStringLiteral("lock/LockScreenView.qml"), { { "autoFocus", !coverAbove } });
    QVERIFY(view);
    QQuickItem *field = item(*view, QStringLiteral("passwordField"));
    QVERIFY(field);
    // With the cover above, the field must stay without focus even though the window is already
    // active.
    QCOMPARE(field->hasActiveFocus(), !coverAbove);

    // The cover goes.
    view->rootObject()->setProperty("autoFocus", true);
    // Checked without polling: the focus has to move within the property change itself.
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
    // Spaces are part of the passcode. "1234 " and " 1234" are both refused, so trimming the input
    // anywhere between field and controller would break this row and the next.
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
    const auto view = show(QStringLiteral("lock/LockScreenView.qml"), { { "autoFocus", true } });
    QVERIFY(view);
    QQuickItem *field = item(*view, QStringLiteral("passwordField"));
    QQuickItem *button = item(*view, QStringLiteral("unlockButton"));
    QQuickItem *message = item(*view, QStringLiteral("errorLabel"));
    QVERIFY(field && button && message);

    // The text goes in first because the button is disabled while the field is empty, and a click
    // on a disabled button starts no attempt.
    type(*view, field, typed);
    click(*view, button);
    QCOMPARE(lock().isLocked(), !unlocks);
    // Unlocking lifts the lock for now but keeps the passcode, and a failed attempt does not
    // change it either.
    QVERIFY(lock().isEnabled());
    if (unlocks) {
        // After a successful attempt the passcode must not remain in the field.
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
    const auto view = show(QStringLiteral("lock/LockScreenView.qml"), { { "autoFocus", true } });
    QVERIFY(view);
    QQuickItem *field = item(*view, QStringLiteral("passwordField"));
    QQuickItem *message = item(*view, QStringLiteral("errorLabel"));
    QVERIFY(field && message);
    QVERIFY(field->hasActiveFocus());

    // 12345 is refused and stays in the field with the focus. One Backspace then turns it into
    // 1234, so the second Return succeeds without any retyping.
    ViewProbe::keyClicks(view.get(), QStringLiteral("12345"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    QVERIFY(lock().isLocked());
    QVERIFY(message->isVisible());

    QTest::keyClick(view.get(), Qt::Key_Backspace);
    QTest::keyClick(view.get(), Qt::Key_Return);
    QVERIFY(!lock().isLocked());
    QVERIFY(!message->isVisible());
    // The label could be hidden while the text behind it is still set, so the property is checked
    // as well.
    QCOMPARE(view->rootObject()->property("errorMessage").toString(), QString());
    QCOMPARE(field->property("text").toString(), QString());
}

void LockViewTest::unlockButtonNeedsText()
{
    setPasscode(true);
    lock().setLocked(true);
    const auto view = show(QStringLiteral("lock/LockScreenView.qml"), { { "autoFocus", true } });
    QVERIFY(view);
    QQuickItem *field = item(*view, QStringLiteral("passwordField"));
    QQuickItem *button = item(*view, QStringLiteral("unlockButton"));
    QQuickItem *message = item(*view, QStringLiteral("errorLabel"));
    QVERIFY(field && button && message);

    // Typing enables the button through the field's text, so it must start out disabled.
    QVERIFY(!button->isEnabled());
    // Return in the empty field: no attempt, no message.
    QTest::keyClick(view.get(), Qt::Key_Return);
    // Return and the keypad's Enter are different key codes, and neither may start an attempt on
    // an empty field.
    QTest::keyClick(view.get(), Qt::Key_Enter);
    QVERIFY(!message->isVisible());
    QVERIFY(lock().isLocked());

    // A space is content: nothing is trimmed.
    QTest::keyClick(view.get(), Qt::Key_Space);
    QVERIFY(button->isEnabled());
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    QVERIFY(!button->isEnabled());
}

// The issue's case: locked, a book on the shelf, and a second launch hands over that book, so
// the duplicate message is pending. The window shows the lock screen and nothing else.
void LockViewTest::lockScreenPicture()
{
    auto &env = AppTestEnvironment::instance();
    QTemporaryDir dir;
    const QString diary = dir.filePath(QStringLiteral("私人日记.txt"));
    {
        // The inner scope closes the file, which flushes it to disk before the import reads it.
        QFile file(diary);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("今天的事，不给别人看。\n");
    }
    // The first import puts the book on the shelf. Its message, if any, is cleared so that the
    // alert checked later can come from the second import alone.
    env.appState().importFiles({ diary });
    env.appState().setAlertMessage(std::nullopt);
    setPasscode(true);
    lock().setLocked(true);
    const auto window = openMainWindow();
    QVERIFY(window);
    QVERIFY(dismissCover(*window));
    // Same path again, now with the window locked and the cover gone. The message is kept in
    // duplicate to show after unlocking that it is still the same one.
    env.appState().importFiles({ diary });
    QVERIFY(env.appState().hasAlert());
    const QString duplicate = env.appState().alertMessageText();
    QVERIFY(duplicate.contains(QStringLiteral("书架里已经有这本书")));

    QQuickItem *field = item(*window, QStringLiteral("passwordField"));
    QQuickItem *button = item(*window, QStringLiteral("unlockButton"));
    QQuickItem *message = item(*window, QStringLiteral("errorLabel"));
    QVERIFY(field && button && message);
    // Polled, because the focus reaches the field after the cover is gone and the window has
    // processed its events.
    QTRY_VERIFY(field->hasActiveFocus());
    QImage image = ViewProbe::picture(*window, QStringLiteral("lock-screen-alert-pending"));
    QVERIFY(!image.isNull());
    QVERIFY(ViewProbe::insideWindow(*window, field));
    QVERIFY(ViewProbe::insideWindow(*window, button));
    // The shelf must be missing from the visual tree, not just hidden behind the lock screen.
    QVERIFY(!item(*window, QStringLiteral("libraryView")));
    QVERIFY(!alertShown(*window));
    // The pending alert could also give itself away by dimming the window, which would darken
    // these columns even if its box were not found.
    QVERIFY(onlyTheLockGradient(image));
    // The focused field draws its accent border where it stands.
    QVERIFY(ViewProbe::sameColour(
        pixelIn(image, field, field->width() / 2, 0.5), AppTheme::accent(), 40));

    // The lock screen's own message shows; the library's stays away.
    ViewProbe::keyClicks(window.get(), QStringLiteral("0000"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    QVERIFY(lock().isLocked());
    // A second picture under its own name, taken after the failed attempt, when the lock screen
    // has a message of its own to draw.
    image = ViewProbe::picture(*window, QStringLiteral("lock-screen-wrong-passcode"));
    QVERIFY(!image.isNull());
    QVERIFY(ViewProbe::insideWindow(*window, message));
    QCOMPARE(message->property("text").toString(), QStringLiteral("密码不正确，请重试。"));
    QVERIFY(!alertShown(*window));
    QVERIFY(onlyTheLockGradient(image));
    // Typed text enables the button: it is drawn in the accent colour.
    QVERIFY(ViewProbe::sameColour(
        pixelIn(image, button, 6, button->height() / 2), AppTheme::accent(), 12));

    // Unlocked, the message that waited shows above the shelf.
    field->setProperty("text", QString());
    // The refused 0000 was still in the field. Without emptying it first, the attempt would be
    // 00001234.
    ViewProbe::keyClicks(window.get(), passcode);
    QTest::keyClick(window.get(), Qt::Key_Return);
    QVERIFY(!lock().isLocked());
    QTRY_VERIFY(alertShown(*window));
    QCOMPARE(
        item(*window, QStringLiteral("appAlertMessage"))->property("text").toString(), duplicate);
    ViewProbe::grab(*window, QStringLiteral("lock-screen-unlocked-alert"));
    // Clicking OK has to clear the message in the application state and not merely hide the box,
    // or it would come back with the next window.
    click(*window, item(*window, QStringLiteral("appAlertOK")));
    QTRY_VERIFY(!env.appState().hasAlert());
    window->close();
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
    // The rows are examined once the sheet has finished opening, because the click further down
    // needs them at their final position.
    QTRY_VERIFY(popupOpened(*view, "appSettingsSheet"));
    QQuickItem *lockNow = item(*view, QStringLiteral("lockNowButton"));
    QVERIFY(lockNow);
    // The buttons exist in both states and differ in visibility, so they are tested with isShown
    // and not by whether they can be found.
    QCOMPARE(isShown(lockNow), enabled);
    QCOMPARE(isShown(item(*view, QStringLiteral("changePasscodeButton"))), enabled);
    QCOMPARE(isShown(item(*view, QStringLiteral("disablePasscodeButton"))), enabled);
    QCOMPARE(isShown(item(*view, QStringLiteral("enablePasscodeButton"))), !enabled);

    if (enabled) {
        click(*view, lockNow);
        QVERIFY(lock().isLocked());
        // Locking by hand keeps the passcode; otherwise there would be nothing to unlock with.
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
    // closed is declared in QML and has no C++ member to point to, so the spy takes the signal by
    // its string form. It is connected before the key or click that should trigger the signal.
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

    // Without an application version the row falls back to 1.0.0.
    QTest::newRow("no version") << ""
                                << "版本 1.0.0";
    QTest::newRow("the program's version") << "2.10.3"
                                           << "版本 2.10.3";
}

void LockViewTest::versionRow()
{
    QFETCH(QString, applicationVersion);
    QFETCH(QString, shown);

    // Set before the view exists, so that the label reads it when it is first evaluated.
    QCoreApplication::setApplicationVersion(applicationVersion);
    const auto view = show(QStringLiteral("AppSettingsView.qml"));
    QVERIFY(view);
    QQuickItem *label = item(*view, QStringLiteral("versionLabel"));
    QVERIFY(label);
    QCOMPARE(label->property("text").toString(), shown);
}

// Returns null when any step fails. The passcode state has to be set beforehand, because it
// decides which opener is visible: enabling needs no passcode, changing and disabling need one.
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
    // The sheet's items enter the visual tree when it opens and leave it when it closes. The
    // submit button therefore serves as the sign for both, here and in the tests that wait for it
    // to disappear.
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
    // An error code for the store's next writes; 0 means that writing works.
    QTest::addColumn<int>("writeFailure");
    // Tells whether the typed values enable the submit button. Where it is false nothing is
    // submitted, so the error column stays empty although the sheet does not close.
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
    // Three characters against four break both rules at once. The expected text shows that the
    // length rule is applied before the comparison.
    QTest::newRow("enable, length is checked first") << false << "enablePasscodeButton"
                                                     << ""
                                                     << "abc"
                                                     << "abcd" << 0 << true << tooShort << "";
    // Four spaces meet the minimum of four characters and open the lock afterwards. Trimming would
    // leave an empty passcode and fail this row.
    QTest::newRow("enable, four spaces") << false << "enablePasscodeButton"
                                         << ""
                                         << "    "
                                         << "    " << 0 << true << ""
                                         << "    ";
    // An empty confirmation keeps the button disabled, so no mismatch message appears.
    QTest::newRow("enable, confirmation empty") << false << "enablePasscodeButton"
                                                << ""
                                                << "abcd"
                                                << "" << 0 << false << ""
                                                << "";
    // The code goes in through the store's writeFailure and has to come out in the message. A
    // refused write must also leave the application without a passcode.
    QTest::newRow("enable, keychain refuses")
        << false << "enablePasscodeButton"
        << ""
        << "abcd"
        << "abcd" << -25299 << true << "无法保存打开密码（钥匙串错误 -25299）。"
        << "";
    QTest::newRow("change") << true << "changePasscodeButton" << passcode << "5678"
                            << "5678" << 0 << true << ""
                            << "5678";
    // A single character is enough to enable the button. The sheet makes no length check on the
    // current passcode, so the answer is that it is wrong and not that it is too short.
    QTest::newRow("change, one-character current is the controller's to judge")
        << true << "changePasscodeButton"
        << "1"
        << "5678"
        << "5678" << 0 << true << wrong << passcode;
    // The current passcode is right, but 567 has three characters. The change is refused as a
    // whole and 1234 still opens the lock.
    QTest::newRow("change, short new passcode")
        << true << "changePasscodeButton" << passcode << "567"
        << "567" << 0 << true << tooShort << passcode;
    QTest::newRow("change, current empty") << true << "changePasscodeButton"
                                           << ""
                                           << "5678"
                                           << "5678" << 0 << false << "" << passcode;
    // Disabling asks for the current passcode alone, so the columns for the hidden fields are
    // empty.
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
    // Set after setPasscode, whose own enabling would otherwise run into the failure.
    if (writeFailure)
        store().writeFailure = writeFailure;
    const auto view = openPasscodeSheet(opener);
    QVERIFY(view);
    // All three fields exist in each mode, and those that do not apply are hidden. That is why the
    // lookups must succeed for every row while the visibility below differs.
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

    // An empty column means that the field is left alone, which also covers the fields hidden in
    // this mode.
    if (!current.isEmpty())
        type(*view, currentField, current);
    if (!newPasscode.isEmpty())
        type(*view, newField, newPasscode);
    if (!confirm.isEmpty())
        type(*view, confirmField, confirm);
    // Return in a field submits nothing.
    QTest::keyClick(view.get(), Qt::Key_Return);
    // Neither a closed sheet nor an error message: the values are submitted by the button below
    // and not by the key, so the outcome that follows belongs to the click.
    QVERIFY(item(*view, QStringLiteral("submitButton")));
    QVERIFY(!message->isVisible());

    QCOMPARE(submit->isEnabled(), submittable);
    if (submittable) {
        click(*view, submit);
        if (error.isEmpty()) {
            // Closing takes a moment, so it is polled. The settings sheet underneath has to stay
            // open.
            QTRY_VERIFY(!item(*view, QStringLiteral("submitButton")));
            QVERIFY(popupOpened(*view, "appSettingsSheet"));
        } else {
            // Errors are set within the click, so no polling is needed here.
            QVERIFY(message->isVisible());
            QCOMPARE(message->property("text").toString(), error);
            // Every typed value stays.
            QCOMPARE(currentField->property("text").toString(), current);
            QCOMPARE(newField->property("text").toString(), newPasscode);
            QCOMPARE(confirmField->property("text").toString(), confirm);
        }
    }

    // For refused and unsubmittable rows opensWith is the state from before, so this also shows
    // that a failure changed nothing.
    QCOMPARE(lock().isEnabled(), !opensWith.isEmpty());
    QVERIFY(!lock().isLocked());
    // The settings rows follow at once.
    QCOMPARE(isShown(item(*view, QStringLiteral("lockNowButton"))), !opensWith.isEmpty());
    if (!opensWith.isEmpty()) {
        // The controller is not locked at this point; the call serves to ask whether the stored
        // passcode matches. After a refused change this must still be the old one.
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
    // 1234 against 12345 fails the comparison. One Backspace in the confirmation makes them equal,
    // so the second submit works with the values kept from the first.
    type(*view, item(*view, QStringLiteral("newField")), passcode);
    type(*view, confirmField, QStringLiteral("12345"));
    click(*view, item(*view, QStringLiteral("submitButton")));
    QVERIFY(message->isVisible());
    ViewProbe::grab(*view, QStringLiteral("passcode-sheet-error"));

    // The click on the button may have moved the focus, and Backspace goes to whatever has it.
    confirmField->forceActiveFocus();
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    click(*view, item(*view, QStringLiteral("submitButton")));
    QTRY_VERIFY(!item(*view, QStringLiteral("submitButton")));
    // The test ends with the common passcode set, which init can remove again.
    QVERIFY(lock().isEnabled());
    QVERIFY(isShown(item(*view, QStringLiteral("lockNowButton"))));
}

void LockViewTest::cancelChangesNothing()
{
    setPasscode(true);
    const auto view = openPasscodeSheet(QStringLiteral("disablePasscodeButton"));
    QVERIFY(view);
    // The right passcode is typed first, so it can only be the cancelling that keeps the lock
    // enabled.
    type(*view, item(*view, QStringLiteral("currentField")), passcode);
    click(*view, item(*view, QStringLiteral("cancelButton")));
    QTRY_VERIFY(!item(*view, QStringLiteral("submitButton")));
    QVERIFY(lock().isEnabled());

    // Opened again, the sheet starts empty.
    click(*view, item(*view, QStringLiteral("disablePasscodeButton")));
    // The sheet's items are created anew on opening, so they are looked up again instead of being
    // kept from before.
    QTRY_VERIFY(item(*view, QStringLiteral("currentField")));
    QCOMPARE(item(*view, QStringLiteral("currentField"))->property("text").toString(), QString());
}

void LockViewTest::settingsPictures()
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    const QColor dimmed = QColor(0xf6, 0xf1, 0xe7); // the view's own colour, before the dim
    // The order matters: the loop ends with the passcode set, and the change sheet opened after it
    // needs that.
    for (const bool enabled : { false, true }) {
        setPasscode(enabled);
        const auto view = show(QStringLiteral("AppSettingsView.qml"));
        QVERIFY(view);
        QTRY_VERIFY(popupOpened(*view, "appSettingsSheet"));
        const QImage image = ViewProbe::picture(*view,
            enabled ? QStringLiteral("settings-passcode-set")
                    : QStringLiteral("settings-no-passcode"));
        QVERIFY(!image.isNull());
        QObject *sheet = view->rootObject()->findChild<QObject *>("appSettingsSheet");
        const QRectF area = popupArea(sheet);
        // The popup's own frame is checked in addition to the button, since a sheet can run off
        // the window while one of its buttons is still inside.
        QVERIFY(QRectF(0, 0, view->width(), view->height()).contains(area));
        QVERIFY(ViewProbe::insideWindow(*view, item(*view, QStringLiteral("doneButton"))));
        QVERIFY(ViewProbe::insideWindow(*view,
            item(*view,
                enabled ? QStringLiteral("lockNowButton")
                        : QStringLiteral("enablePasscodeButton"))));
        // The sheet is drawn in its own colour over a dimmed window.
        const QColor corner = image.pixelColor(2, 2);
        // The corner lies outside the sheet. The undimmed colour has a lightness of about 238,
        // half of 0xf6 + 0xe7, so the corner must come out below about 218.
        QVERIFY(corner.lightness() < dimmed.lightness() - 20);
        // Ten pixels in and seventy down from the sheet's corner, a spot where its plain
        // background has to show.
        const QColor inside = image.pixelColor((area.topLeft() + QPointF(10, 70)).toPoint());
        QVERIFY2(
            ViewProbe::sameColour(inside, AppTheme::background(false)), qPrintable(inside.name()));
        if (enabled) {
            // The smallest window: the sheet scrolls instead of running off the screen.
            view->resize(640, 480);
            // The popup is laid out again some time after the resize, so its frame is read afresh
            // on each try.
            QTRY_VERIFY(QRectF(0, 0, view->width(), view->height()).contains(popupArea(sheet)));
            QVERIFY(
                !ViewProbe::picture(*view, QStringLiteral("settings-smallest-window")).isNull());
            QVERIFY(ViewProbe::insideWindow(*view, item(*view, QStringLiteral("doneButton"))));
        }
    }
    const auto view = openPasscodeSheet(QStringLiteral("changePasscodeButton"));
    QVERIFY(view);
    // openPasscodeSheet returns as soon as the items exist. The frame and the picture are final
    // once the opening has finished.
    QTRY_VERIFY(popupOpened(*view, "passcodeSheet"));
    QVERIFY(!ViewProbe::picture(*view, QStringLiteral("passcode-sheet-change")).isNull());
    QVERIFY(QRectF(0, 0, view->width(), view->height())
                .contains(popupArea(view->rootObject()->findChild<QObject *>("passcodeSheet"))));
    // The name doubles as the failure message, so a failing run tells which item left the window.
    for (const char *name : { "currentField", "newField", "confirmField", "submitButton" })
        QVERIFY2(ViewProbe::insideWindow(*view, item(*view, QString::fromLatin1(name))), name);
}

void LockViewTest::settingsInAHostLoader_data()
{
    QTest::addColumn<QString>("closeBy"); // objectName of a button, or "Escape"

    QTest::newRow("完成") << "doneButton";
    QTest::newRow("Escape") << "Escape";
    // This value names neither a button nor a key. It selects the branch that opens the passcode
    // sheet first and then needs two presses of Escape.
    QTest::newRow("Escape while the passcode sheet is open") << "passcodeSheet";
}

// The way a presenting screen shows the sheet: a loader that drops it on closed().
void LockViewTest::settingsInAHostLoader()
{
    QFETCH(QString, closeBy);

    // Declared before the view, so the folder with the host file is removed after the view is
    // gone.
    QTemporaryDir dir;
    QFile host(dir.filePath(QStringLiteral("Host.qml")));
    QVERIFY(host.open(QIODevice::WriteOnly));
    host.write(R"(import QtQuick
Item {
    property alias sheet: loader.item
    function present() { loader.source = "qrc:/qt/qml/Quillmere/AppSettingsView.qml" }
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
    // Flushes the text to disk before the engine reads the file.
    host.close();

    const auto view = show(QUrl::fromLocalFile(host.fileName()).toString());
    QVERIFY(view);
    // The second round shows that the sheet can be presented again after the loader dropped it.
    // Clearing the source is what makes this possible, because setting a loader to the URL it
    // already has loads nothing.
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
            // The loader still holds the settings sheet, so the first Escape did not reach it.
            QVERIFY(view->rootObject()->property("sheet").value<QObject *>());
            QTest::keyClick(view.get(), Qt::Key_Escape);
        } else if (closeBy == QLatin1String("Escape")) {
            QTest::keyClick(view.get(), Qt::Key_Escape);
        } else {
            click(*view, item(*view, closeBy));
        }
        // The sheet is unloaded in answer to its own closed signal. Deletion and the removal of
        // its items may come later, hence the polling.
        QTRY_VERIFY(!view->rootObject()->property("sheet").value<QObject *>());
        QTRY_VERIFY(!item(*view, QStringLiteral("doneButton")));
        // The passcode sheet was left without submitting, so no round may have set a passcode.
        QVERIFY(!lock().isEnabled());
        // Also called after the second round, so the view is destroyed with a sheet presented.
        QMetaObject::invokeMethod(view->rootObject(), "present");
    }
}

void LockViewTest::windowLocksWhenLeavingForeground()
{
    auto &env = AppTestEnvironment::instance();
    // A stored passcode: the window starts locked, with the launch cover above.
    setPasscode(true);
    lock().setLocked(true);
    QQmlComponent component(
        &sharedEngine(), QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/Main.qml")));
    // root keeps ownership for the whole test, and window is a plain pointer into it. The window
    // is built here and not through openMainWindow because the timers are counted and the state
    // under the cover is examined.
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
    // At least one timer must have been found by its class name. Otherwise nothing would have been
    // stopped, and the cover could go by itself in the middle of the checks.
    QVERIFY(timers > 0);
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));

    QQuickItem *field = item(*window, QStringLiteral("passwordField"));
    QVERIFY(field);
    QVERIFY(window->property("showLaunchCover").toBool());
    // The window is active and the field exists, so it is the cover that keeps the focus away.
    QVERIFY(!field->hasActiveFocus());
    QMetaObject::invokeMethod(window, "dismissLaunchCover");
    QVERIFY(!window->property("showLaunchCover").toBool());
    // Dismissing the cover hands over the focus within the same call, before the fade has ended.
    QVERIFY(field->hasActiveFocus());

    // The window's content loader holds the lock screen, and the shelf once unlocked.
    QQuickItem *content = field;
    // Climbs from the field to the nearest loader. The loader survives the change of its content,
    // so it can be asked for the shelf after the field itself is gone.
    while (content && !content->inherits("QQuickLoader"))
        content = content->parentItem();
    QVERIFY(content);
    type(*window, field, passcode);
    QTest::keyClick(window, Qt::Key_Return);
    QVERIFY(!lock().isLocked());
    QTRY_VERIFY(!item(*window, QStringLiteral("passwordField")));

    // Whatever the window shows unlocked goes when the scene leaves the foreground.
    QPointer<QObject> shelf = content->property("item").value<QObject *>();
    // shelf is a QPointer, which turns null when its object is destroyed. The isNull check further
    // down thus waits for the shelf to be deleted and not just hidden.
    if (QFile::exists(QStringLiteral(":/qml/LibraryView.qml")))
        QVERIFY(shelf);
    QSignalSpy resigning(&env.scene(), &SceneMonitor::resigningActive);
    env.scene().handleScenePhase(false);
    QCOMPARE(resigning.size(), 1);
    // The lock is set within the scene call, before any event is processed. The content follows
    // later, so the two checks below poll.
    QVERIFY(lock().isLocked());
    QTRY_VERIFY(item(*window, QStringLiteral("passwordField")));
    QTRY_VERIFY(shelf.isNull());
    // Relocked after the cover went: an empty field with the focus, no message.
    field = item(*window, QStringLiteral("passwordField"));
    // The field had to be looked up again: unlocking destroyed the first lock screen together with
    // its field.
    QCOMPARE(field->property("text").toString(), QString());
    QTRY_VERIFY(field->hasActiveFocus());
    QVERIFY(!isShown(item(*window, QStringLiteral("errorLabel"))));

    // Returning to the foreground never unlocks.
    env.scene().handleScenePhase(true);
    // The passcode alone lifts the lock, so the phase change back must leave it as it is.
    QVERIFY(lock().isLocked());
    window->close();
}

void LockViewTest::alertWaitsWhileLocked_data()
{
    QTest::addColumn<QString>("raised");

    QTest::newRow("at start-up, under the cover and the lock") << "start-up";
    QTest::newRow("while locked") << "locked";
    QTest::newRow("open at the moment of locking") << "open";
}

void LockViewTest::alertWaitsWhileLocked()
{
    QFETCH(QString, raised);
    auto &env = AppTestEnvironment::instance();
    const QString text = QStringLiteral("a.txt：书架里已经有这本书：私人日记");

    setPasscode(true);
    // The open row has to start unlocked, because its alert must be visible before the lock comes
    // down. There the scene change further down does the locking.
    if (raised != QLatin1String("open"))
        lock().setLocked(true);
    // Set before the window is created, so the message is already waiting when the alert is first
    // evaluated.
    if (raised == QLatin1String("start-up"))
        env.appState().setAlertMessageText(text);
    const auto window = openMainWindow();
    QVERIFY(window);
    // Holds for all rows: the cover is still up, and in two of them no message exists yet.
    QVERIFY(!alertShown(*window));
    QVERIFY(dismissCover(*window));
    if (raised == QLatin1String("locked")) {
        env.appState().setAlertMessageText(text);
    } else if (raised == QLatin1String("open")) {
        env.appState().setAlertMessageText(text);
        QTRY_VERIFY(alertShown(*window));
        // Locks through the scene monitor, as a window leaving the foreground does, and not
        // through the controller directly.
        env.scene().handleScenePhase(false);
        QVERIFY(lock().isLocked());
    }
    QTRY_VERIFY(item(*window, QStringLiteral("passwordField")));
    // The absence of an alert cannot be polled for, since it would pass at once. Processing events
    // for 50 ms gives an alert that should not come the time to appear.
    QTest::qWait(50);
    QVERIFY(!alertShown(*window));
    // The message waits; hiding it did not dismiss it.
    QCOMPARE(env.appState().alertMessageText(), text);

    // The lock screen's own message is not held back.
    QQuickItem *field = item(*window, QStringLiteral("passwordField"));
    QTRY_VERIFY(field->hasActiveFocus());
    ViewProbe::keyClicks(window.get(), QStringLiteral("0000"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    QVERIFY(isShown(item(*window, QStringLiteral("errorLabel"))));
    QVERIFY(!alertShown(*window));

    // Removes the refused 0000, which would otherwise stand in front of the passcode.
    field->setProperty("text", QString());
    ViewProbe::keyClicks(window.get(), passcode);
    QTest::keyClick(window.get(), Qt::Key_Return);
    QVERIFY(!lock().isLocked());
    QTRY_VERIFY(alertShown(*window));
    // The alert shows the text from before the lock, so waiting neither lost nor replaced it.
    QCOMPARE(item(*window, QStringLiteral("appAlertMessage"))->property("text").toString(), text);
    click(*window, item(*window, QStringLiteral("appAlertOK")));
    QTRY_VERIFY(!alertShown(*window));
    QVERIFY(!env.appState().hasAlert());
    window->close();
}

void LockViewTest::noAlertOverTheLaunchCover()
{
    auto &env = AppTestEnvironment::instance();
    // init left no passcode, so here the cover alone holds the message back.
    env.appState().setAlertMessageText(QStringLiteral("无法读取书库。"));
    const auto window = openMainWindow();
    QVERIFY(window);
    // Time for the alert to appear if the cover failed to hold it.
    QTest::qWait(100);
    QVERIFY(window->property("showLaunchCover").toBool());
    QVERIFY(!alertShown(*window));
    ViewProbe::grab(*window, QStringLiteral("launch-cover-alert-pending"));
    QVERIFY(dismissCover(*window));
    QTRY_VERIFY(alertShown(*window));
    click(*window, item(*window, QStringLiteral("appAlertOK")));
    QTRY_VERIFY(!env.appState().hasAlert());
    window->close();
}

void LockViewTest::sceneChangeDuringKeychainCall_data()
{
    QTest::addColumn<bool>("passcodeSet");
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("passcodeAfter"); // empty = none
    QTest::addColumn<bool>("locksAfter");

    // No passcode exists when the window leaves the foreground, and the row expects the new one to
    // be stored without locking.
    QTest::newRow("enable") << false << "enablePasscodeButton"
                            << "5678" << false;
    // A passcode exists before and after the call, so the lock must still take effect once the
    // sheet is done, and with the new passcode.
    QTest::newRow("change") << true << "changePasscodeButton"
                            << "5678" << true;
    // By the time the lock could take effect the passcode is gone, so nothing may lock.
    QTest::newRow("disable") << true << "disablePasscodeButton"
                             << "" << false;
}

// The window leaves the foreground while the passcode sheet waits for the keychain (a keyring
// prompt taking the focus). The lock must not remove the sheet under its own handler.
void LockViewTest::sceneChangeDuringKeychainCall()
{
    using namespace std::chrono_literals;
    QFETCH(bool, passcodeSet);
    QFETCH(QString, opener);
    QFETCH(QString, passcodeAfter);
    QFETCH(bool, locksAfter);
    auto &env = AppTestEnvironment::instance();

    setPasscode(passcodeSet);
    const auto window = openMainWindow();
    QVERIFY(window);
    QVERIFY(dismissCover(*window));
    QQuickItem *shelf = item(*window, QStringLiteral("libraryView"));
    QVERIFY(shelf);
    QObject *controller = shelf->property("controller").value<QObject *>();
    // Opens the settings through the shelf's controller. setProperty returns false for a property
    // that is not declared, so a renamed one fails here and not in a later timeout.
    QVERIFY(controller && controller->setProperty("showSettings", true));
    QTRY_VERIFY(isShown(item(*window, opener)));
    // Lets the sheet come to rest, since the click is aimed at the position the button has at that
    // moment.
    QTest::qWait(50);
    click(*window, item(*window, opener));
    QTRY_VERIFY(item(*window, QStringLiteral("submitButton")));
    QTRY_VERIFY(isShown(item(*window, QStringLiteral("submitButton"))));
    // Changing fills all three fields, enabling the two new ones, and disabling the current one.
    if (opener != QLatin1String("enablePasscodeButton"))
        type(*window, item(*window, QStringLiteral("currentField")), passcode);
    if (opener != QLatin1String("disablePasscodeButton")) {
        type(*window, item(*window, QStringLiteral("newField")), QStringLiteral("5678"));
        type(*window, item(*window, QStringLiteral("confirmField")), QStringLiteral("5678"));
    }

    QPointer<QQuickItem> shelfGuard(shelf);
    // Installed after the typing and just before the click, so that the delay and the scene change
    // fall into the submit.
    store().wait = 100ms;
    store().whileWaiting = [&env] { env.scene().handleScenePhase(false); };
    click(*window, item(*window, QStringLiteral("submitButton")));
    // The click is delivered synchronously, so the handler has run when it returns. Later keychain
    // calls, such as those for unlocking below, must not trigger the scene change again.
    store().wait.reset();
    store().whileWaiting = nullptr;

    // The sheet finished its handler and closed; then the lock took effect.
    if (locksAfter) {
        // Polled, because the lock is held back until the sheet has finished. The shelf goes after
        // that, and shelfGuard turns null once it is really destroyed.
        QTRY_VERIFY(lock().isLocked());
        QTRY_VERIFY(item(*window, QStringLiteral("passwordField")));
        QTRY_VERIFY(shelfGuard.isNull());
    } else {
        // A lock that comes late would go unnoticed without some time for events first.
        QTest::qWait(50);
        QVERIFY(!lock().isLocked());
        QVERIFY(!item(*window, QStringLiteral("submitButton")));
        QVERIFY(isShown(item(*window, QStringLiteral("doneButton"))));
    }

    // The keychain item, the settings marker and the controller agree.
    const bool set = !passcodeAfter.isEmpty();
    QCOMPARE(lock().isEnabled(), set);
    // A new marker object reads the settings file itself, so the check does not depend on what the
    // controller remembers.
    QCOMPARE(PasscodeMarker(env.root() + QStringLiteral("/lock.ini")).isSet(), set);
    QCOMPARE(store().item.has_value(), set);
    if (set) {
        // Verifies the stored digest without going through the controller, which shows that the
        // new passcode really reached the store.
        QVERIFY(PasscodeHasher::verify(passcodeAfter, PasscodeDigest::decode(*store().item)));
        // True after a change, where the lock screen is up and must accept the new passcode. After
        // enabling, the application is already unlocked and this step is skipped.
        if (lock().isLocked()) {
            type(*window, item(*window, QStringLiteral("passwordField")), passcodeAfter);
            QTest::keyClick(window.get(), Qt::Key_Return);
        }
        QVERIFY(!lock().isLocked());
        // The passcode used for cleaning up next time.
        lock().enable(passcode);
    }
    window->close();
}

// The moc include after this line is needed because a class with Q_OBJECT is defined in a source
// file and not in a header.
QTEST_MAIN(LockViewTest)
#include "tst_lockview.moc"

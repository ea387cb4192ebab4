/*
 * Loads the application's Main.qml in a real engine and follows its single window from first
 * exposure, through the launch cover, until the cover has gone. ViewProbe::saveNow is called at
 * both stages, the first time while the cover is still up.
 */
#include "AppLockController.h"
#include "AppTestEnvironment.h"
#include "ViewProbe.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace quillmere;

class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(QT_TESTCASE_BUILDDIR "/../../screenshots"));
    }
    void oneWindowTitledInChinese();
};

void TestWindow::oneWindowTitledInChinese()
{
    auto &env = AppTestEnvironment::instance();
    QQmlApplicationEngine engine;
    env.registerWith(engine);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/Main.qml")));
    QCOMPARE(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    QVERIFY(window);
    QCOMPARE(window->title(), QStringLiteral("墨舟"));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(600);
    // This bounds the cover's time from below: 600 ms after exposure it must still show. The later
    // check bounds it from above, with about 3000 ms more.
    QVERIFY(window->property("showLaunchCover").toBool());
    ViewProbe::saveNow(window, QStringLiteral("window-launch-cover"));
    // The launch cover goes by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!window->property("showLaunchCover").toBool(), 3000);
    QTest::qWait(500);
    ViewProbe::saveNow(window, QStringLiteral("window-after-cover"));
    window->close();
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"

#include "Application.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

using namespace quillmere;

class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        registerQmlTypes();
    }

    void oneWindowTitledInChinese()
    {
        QQmlApplicationEngine engine;
        prepareEngine(engine);
        engine.load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("墨舟"));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->close();
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"

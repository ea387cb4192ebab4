/*
 * Loads the launch cover's QML into a QQuickView and checks its pixels, its entry animation, its
 * taps and its accessible texts. initTestCase prepares the shared engine and stores the appearance
 * of this run in two flags, which pick the expected values in the later tests. init builds a new
 * view for each test and data row but does not show it, so a test decides when the cover first
 * appears and can look at the animation from its start. cleanup destroys that view again.
 */
#include "Application.h"
#include "theme/Appearance.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace quillmere;

// Run once per appearance (the overrides are read once per process): light, dark, and light with
// Reduce Motion. Each run saves what a person would see under build/screenshots/.
class LaunchCoverTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void coloursOfTheAppearance();
    void appearsByFadingUnlessMotionIsReduced();
    void anyTapDismisses_data();
    void anyTapDismisses();
    void followsAnAppearanceSwitch();
    void readsAsOneElement();

private:
    QColor pixel(const QImage &image, int x, int y) const { return image.pixelColor(x, y); }
    // Looks the item up in the current view each time. The pointer dies with the view in cleanup,
    // so it must not be kept from one test to the next.
    QQuickItem *content() const
    {
        return m_view->rootObject()->property("content").value<QQuickItem *>();
    }

    // Both flags are set once in initTestCase and only read after that.
    bool m_dark = false;
    bool m_reduceMotion = false;
    // One engine for all views, as in the application.
    QQmlEngine m_engine;
    // Declared after the engine so that it is destroyed first: a view must not outlive the engine
    // it runs on.
    std::unique_ptr<QQuickView> m_view;
};

namespace {

// Compares the channels on a scale of 0 to 1 and leaves alpha out. The default slack covers
// rounding to 8 bits: 0.05 is 12.75 of 255 and is drawn as 13, which reads back as about 0.051,
// well inside the 0.0098 allowed.
bool near(const QColor &seen, double red, double green, double blue, double slack = 2.5 / 255)
{
    return qAbs(seen.redF() - red) <= slack && qAbs(seen.greenF() - green) <= slack
        && qAbs(seen.blueF() - blue) <= slack;
}

QByteArray describe(const QColor &color)
{
    return color.name().toLatin1();
}

} // namespace

void LaunchCoverTest::initTestCase()
{
    prepareEngine(m_engine);
    m_dark = Appearance::instance().isDark();
    m_reduceMotion = Appearance::instance().reduceMotion();
    // An unset variable reads as an empty string, so such a run must come out light and with full
    // motion. This catches a run whose overrides did not reach the singleton, before other tests
    // compare against the wrong colours.
    QCOMPARE(m_dark, qEnvironmentVariable("QUILLMERE_COLOR_SCHEME") == QLatin1String("dark"));
    QCOMPARE(m_reduceMotion, qEnvironmentVariable("QUILLMERE_REDUCE_MOTION") == QLatin1String("1"));
}

void LaunchCoverTest::init()
{
    m_view = std::make_unique<QQuickView>(&m_engine, nullptr);
    // Makes the cover fill the window, so the corners of the window are the corners of its
    // gradient.
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(900, 640);
    m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/LaunchCoverView.qml")));
    // A qrc source is loaded at once, so the status can be checked right here. The message handles
    // an empty error list because first() must not be called on one.
    QVERIFY2(m_view->status() == QQuickView::Ready,
        qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
}

void LaunchCoverTest::cleanup()
{
    m_view.reset();
}

void LaunchCoverTest::coloursOfTheAppearance()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // The picture is taken only after the fade has ended, or the saved file would show
    // half-transparent parts. The short wait that follows leaves time for a last frame.
    QTRY_COMPARE(content()->opacity(), 1.0);
    QTest::qWait(50);
    const QImage image = m_view->grabWindow();

    const QString folder = QStringLiteral(QUILLMERE_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(folder));
    // Reduce Motion is tested first, so a run with both flags set would be saved under that name
    // and not as dark.
    const QString name = m_reduceMotion ? QStringLiteral("launch-cover-reduce-motion.png")
        : m_dark                        ? QStringLiteral("launch-cover-dark.png")
                                        : QStringLiteral("launch-cover-light.png");
    QVERIFY(image.save(folder + QLatin1Char('/') + name));

    // Taken from the image and not from the view, because a grab is in device pixels: at a scale
    // factor of 2 the 900 by 640 window gives 1800 by 1280, with its last pixel at 1799, 1279.
    const int w = image.width() - 1;
    const int h = image.height() - 1;
    const QColor topLeading = pixel(image, 0, 0);
    const QColor bottomTrailing = pixel(image, w, h);
    if (m_dark) {
        QVERIFY2(near(topLeading, 0.05, 0.18, 0.15), describe(topLeading));
        QVERIFY2(near(bottomTrailing, 0.11, 0.31, 0.25), describe(bottomTrailing));
    } else {
        QVERIFY2(near(topLeading, 0.965, 0.945, 0.9), describe(topLeading));
        QVERIFY2(near(bottomTrailing, 0.9, 0.86, 0.775), describe(bottomTrailing));
    }
    // Along the other diagonal the gradient is half way, whatever the window's proportions.
    const QColor otherCorner = pixel(image, w, 0);
    const QColor mirrored = pixel(image, 0, h);
    QVERIFY2(near(otherCorner, mirrored.redF(), mirrored.greenF(), mirrored.blueF()),
        describe(otherCorner) + " " + describe(mirrored));

    // Read from the property and not from pixels, so no 8-bit rounding or text smoothing gets in
    // and the slack can be as small as 1e-4.
    const QColor title = m_view->rootObject()->property("titleColor").value<QColor>();
    if (m_dark)
        QVERIFY2(near(title, 0.95, 0.92, 0.84, 1e-4), describe(title));
    else
        QVERIFY2(near(title, 0.12, 0.3, 0.25, 1e-4), describe(title));

    // The logo sits centred above the title.
    auto *logo = content()->childItems().value(0);
    // value(0) gives null when there are no children, so an empty column fails here and does not
    // crash below.
    QVERIFY(logo);
    QCOMPARE(logo->size(), QSizeF(132, 132));
    // 66 is half of the 132 just checked, so this is the logo's centre; in a window 900 wide it
    // must lie within one pixel of 450.
    const QPointF logoCentre = logo->mapToScene(QPointF(66, 66));
    QVERIFY(qAbs(logoCentre.x() - m_view->width() / 2.0) < 1);
}

void LaunchCoverTest::appearsByFadingUnlessMotionIsReduced()
{
    QQuickItem *column = content();
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // The final values must be there as soon as the window is exposed, so this branch compares
    // once and does not poll.
    if (m_reduceMotion) {
        QCOMPARE(column->opacity(), 1.0);
        QCOMPARE(column->scale(), 1.0);
        return;
    }
    // These three checks depend on running straight after exposure, while the animation is still
    // under way; anything slow placed before them could let it finish first.
    QVERIFY(column->opacity() < 1.0);
    QVERIFY(column->scale() < 1.0);
    QVERIFY(column->scale() >= 0.94);
    QTRY_COMPARE_WITH_TIMEOUT(column->opacity(), 1.0, 3000);
    QTRY_COMPARE(column->scale(), 1.0);
    // The background is never faded.
    const QImage image = m_view->grabWindow();
    QVERIFY(near(
        pixel(image, 0, 0), m_dark ? 0.05 : 0.965, m_dark ? 0.18 : 0.945, m_dark ? 0.15 : 0.9));
}

void LaunchCoverTest::anyTapDismisses_data()
{
    QTest::addColumn<QPointF>("where"); // as a share of the window
    QTest::addColumn<bool>("waitForAppearance");
    // In the 900 by 640 window the three shares come to the points 450, 256, then 18, 620, then
    // 450, 384; fractions are cut off when the test converts them.
    QTest::newRow("on the logo, during the animation") << QPointF(0.5, 0.4) << false;
    QTest::newRow("bare gradient corner") << QPointF(0.02, 0.97) << true;
    QTest::newRow("on the title") << QPointF(0.5, 0.6) << true;
}

void LaunchCoverTest::anyTapDismisses()
{
    QFETCH(QPointF, where);
    QFETCH(bool, waitForAppearance);

    // The screen below the cover, which must not see the taps.
    QQmlComponent belowComponent(&m_engine);
    belowComponent.setData("import QtQuick\nMouseArea { property int clicks: 0; "
                           "onClicked: clicks++ }",
        QUrl());
    std::unique_ptr<QQuickItem> below(qobject_cast<QQuickItem *>(belowComponent.create()));
    QVERIFY(below);
    // This sets only the visual parent. The unique_ptr stays the owner and deletes the item at the
    // end of the test, before cleanup destroys the view.
    below->setParentItem(m_view->contentItem());
    // Behind the cover and as large as the window, so every tapped point lies over it and a tap
    // that leaked through would be counted.
    below->setZ(-1);
    below->setSize(m_view->size());

    // The signal is declared in QML and has no C++ member to point to, hence the string form.
    QSignalSpy dismissed(m_view->rootObject(), SIGNAL(dismiss()));
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    if (waitForAppearance)
        QTRY_COMPARE(content()->opacity(), 1.0);
    const QPoint at(int(where.x() * m_view->width()), int(where.y() * m_view->height()));
    QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, at);
    QCOMPARE(dismissed.count(), 1);
    // Still fading after the tap, which proves that the cover reported it during the animation and
    // did not hold it back until the end. With Reduce Motion there is no fade to catch.
    if (!waitForAppearance && !m_reduceMotion)
        QVERIFY(content()->opacity() < 1.0);
    // The cover counts nothing: a second tap reports again, and it stays on screen.
    QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, at, 400);
    QCOMPARE(dismissed.count(), 2);
    QVERIFY(m_view->rootObject()->isVisible());
    QCOMPARE(below->property("clicks").toInt(), 0);
}

void LaunchCoverTest::followsAnAppearanceSwitch()
{
    QQuickItem *cover = m_view->rootObject();
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // Set on the cover itself, since the overrides behind the singleton stay fixed for the
    // process. The colours expected below are those of the opposite appearance: a light run must
    // now find 0.05, 0.18, 0.15 in the corner.
    cover->setProperty("darkAppearance", !m_dark);
    QTRY_VERIFY(near(m_view->grabWindow().pixelColor(0, 0), !m_dark ? 0.05 : 0.965,
        !m_dark ? 0.18 : 0.945, !m_dark ? 0.15 : 0.9));
}

void LaunchCoverTest::readsAsOneElement()
{
    QQuickItem *cover = m_view->rootObject();
    // Accessible is an attached property, which property() cannot reach by that name, so it is
    // evaluated as an expression in the item's own QML context. The view need not be shown for
    // this.
    QQmlExpression name(qmlContext(cover), cover, QStringLiteral("Accessible.name"));
    QQmlExpression hint(qmlContext(cover), cover, QStringLiteral("Accessible.description"));
    QCOMPARE(name.evaluate().toString(), QStringLiteral("墨舟"));
    QCOMPARE(hint.evaluate().toString(), QStringLiteral("轻点跳过"));
    // Its parts are not read on their own.
    for (QQuickItem *part : content()->childItems()) {
        QQmlExpression ignored(qmlContext(part), part, QStringLiteral("Accessible.ignored"));
        QVERIFY(ignored.evaluate().toBool());
    }
}

// A full GUI application is needed here, because the tests open windows and grab them.
QTEST_MAIN(LaunchCoverTest)
#include "tst_launchcover.moc"

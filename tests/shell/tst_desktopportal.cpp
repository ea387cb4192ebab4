/*
 * Runs DesktopPortalSettings and Appearance against a settings portal served over a real session
 * bus. A test gives startPortal() a table of values; it fills a new FakePortal and hands it to the
 * host's own thread, and the test builds its Appearance only after that. Later changes go through
 * the test's announce(), which posts them to the portal's thread, and come back as D-Bus signals
 * while the test spins its event loop. cleanup() runs after every test function and data row, so
 * each one starts with the portal's name free.
 */
#include "theme/Appearance.h"
#include "theme/DesktopPortalSettings.h"

#include "FakePortalHost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QHash>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace quillmere;

// A stand-in for the desktop's settings portal, served by a FakePortalHost.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Filled before the host moves the object to its thread; from then on only that thread touches
    // it, so it has no lock.
    QHash<QString, QVariant> values; // "namespace key" → value

public slots:
    // A key missing from the table is answered with an unsigned 0, not a D-Bus error, so a test
    // lists only the settings it is about.
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        // The portal's Read wraps the value twice.
        return QDBusVariant(QVariant::fromValue(
            QDBusVariant(values.value(nameSpace + QLatin1Char(' ') + key, QVariant(0u)))));
    }

    void announce(const QString &nameSpace, const QString &key, const QVariant &value)
    {
        // Stored before the signal goes out, so a Read made in answer to it finds the new value.
        // The signal wraps the value once, where Read wraps it twice.
        values.insert(nameSpace + QLatin1Char(' ') + key, value);
        emit SettingChanged(nameSpace, key, QDBusVariant(value));
    }

signals:
    void SettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);
};

class DesktopPortalTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void noPortalMeansNoPreference();
    void readsThePortal_data();
    void readsThePortal();
    void followsChanges();
    void environmentWinsOverThePortal();

private:
    void startPortal(const QHash<QString, QVariant> &values);
    void announce(const QString &nameSpace, const QString &key, const QVariant &value);

    FakePortalHost m_host{ QStringLiteral("fake-portal") };
    // Not owned here: the host deletes the portal when it stops. Null means that the test started
    // none.
    FakePortal *m_portal = nullptr;
};

void DesktopPortalTest::initTestCase()
{
    // A skip in initTestCase() skips every test in the class.
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus (run under dbus-run-session)");
}

void DesktopPortalTest::startPortal(const QHash<QString, QVariant> &values)
{
    // Made without a parent, because Qt refuses to move an object that has one to another thread.
    m_portal = new FakePortal;
    m_portal->values = values;
    QVERIFY(m_host.start(
        m_portal, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
}

void DesktopPortalTest::announce(
    const QString &nameSpace, const QString &key, const QVariant &value)
{
    // Queued because the portal lives on the host's thread. The call returns before the signal is
    // sent, so the caller has to wait for the effect; successive calls run in the order they were
    // posted.
    QMetaObject::invokeMethod(m_portal, "announce", Qt::QueuedConnection, Q_ARG(QString, nameSpace),
        Q_ARG(QString, key), Q_ARG(QVariant, value));
}

void DesktopPortalTest::cleanup()
{
    if (!m_portal)
        return;
    QVERIFY(m_host.stop());
    // The object is gone once its thread has ended, and a stale pointer would make the next
    // cleanup() stop a portal that was never started.
    m_portal = nullptr;
    QVERIFY(
        !QDBusConnection::sessionBus().interface()->isServiceRegistered(FakePortalHost::service));
}

void DesktopPortalTest::noPortalMeansNoPreference()
{
    // Holds only while nothing else on the session bus serves the portal.
    const DesktopPortalSettings settings;
    QVERIFY(!settings.isAvailable());
    QVERIFY(!settings.prefersDark());
    const Appearance appearance({}, true);
    QVERIFY(!appearance.isDark());
    QVERIFY(!appearance.reduceMotion());
}

void DesktopPortalTest::readsThePortal_data()
{
    QTest::addColumn<QVariant>("colorScheme");
    QTest::addColumn<QVariant>("reducedMotion");
    QTest::addColumn<QVariant>("animations");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("reduceMotion");

    QTest::newRow("prefers dark") << QVariant(1u) << QVariant(0u) << QVariant(true) << true
                                  << false;
    QTest::newRow("prefers light")
        << QVariant(2u) << QVariant(0u) << QVariant(true) << false << false;
    QTest::newRow("no preference")
        << QVariant(0u) << QVariant(0u) << QVariant(true) << false << false;
    QTest::newRow("reduced motion asked")
        << QVariant(0u) << QVariant(1u) << QVariant(true) << false << true;
    // Either setting is enough to reduce motion: here reduced-motion is 0 and only the
    // switched-off animations ask for it.
    QTest::newRow("animations off")
        << QVariant(1u) << QVariant(0u) << QVariant(false) << true << true;
}

void DesktopPortalTest::readsThePortal()
{
    QFETCH(QVariant, colorScheme);
    QFETCH(QVariant, reducedMotion);
    QFETCH(QVariant, animations);
    QFETCH(bool, dark);
    QFETCH(bool, reduceMotion);

    startPortal({ { "org.freedesktop.appearance color-scheme", colorScheme },
        { "org.freedesktop.appearance reduced-motion", reducedMotion },
        { "org.gnome.desktop.interface enable-animations", animations } });
    const Appearance appearance({}, true);
    QCOMPARE(appearance.isDark(), dark);
    QCOMPARE(appearance.reduceMotion(), reduceMotion);
}

void DesktopPortalTest::followsChanges()
{
    startPortal({ { "org.freedesktop.appearance color-scheme", QVariant(2u) } });
    Appearance appearance({}, true);
    QVERIFY(!appearance.isDark());
    // Attached after the first reading, so it counts only the flip from 2 (light) to 1 (dark).
    QSignalSpy darkChanged(&appearance, &Appearance::darkChanged);

    announce(
        QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QVariant(1u));
    QTRY_VERIFY(appearance.isDark());
    QCOMPARE(darkChanged.count(), 1);

    // Settings nobody reads change nothing.
    announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("font-name"),
        QVariant(QStringLiteral("Sans 11")));
    // Sent last as a marker: signals arrive in order, so once motion is reduced the font change
    // has been delivered too, and a count still at 1 shows that neither touched the dark setting.
    announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
        QVariant(false));
    QTRY_VERIFY(appearance.reduceMotion());
    QCOMPARE(darkChanged.count(), 1);
}

void DesktopPortalTest::environmentWinsOverThePortal()
{
    startPortal({ { "org.freedesktop.appearance color-scheme", QVariant(1u) },
        { "org.gnome.desktop.interface enable-animations", QVariant(false) } });
    // Both overrides contradict the portal, which asks for dark and no animations, so a portal
    // value that got through would fail a check.
    Appearance appearance({ false, false }, true);
    QVERIFY(!appearance.isDark());
    QVERIFY(!appearance.reduceMotion());
    announce(
        QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QVariant(1u));
    // No change is expected, so there is no condition to wait for; the pause gives the signal time
    // to arrive.
    QTest::qWait(100);
    QVERIFY(!appearance.isDark());
}

QTEST_GUILESS_MAIN(DesktopPortalTest)
#include "tst_desktopportal.moc"

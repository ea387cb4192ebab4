#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QThread>

#include <utility>

namespace quillmere {

// Serves a stand-in for a desktop portal from its own thread and bus connection, as a real
// portal is served from another process.
class FakePortalHost
{
public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");

    explicit FakePortalHost(QString connectionName)
        : m_connection(std::move(connectionName))
    {
    }
    ~FakePortalHost() { stop(); }
    FakePortalHost(const FakePortalHost &) = delete;
    FakePortalHost &operator=(const FakePortalHost &) = delete;

    bool isRunning() const { return m_portal; }

    // Takes the portal and publishes it; false when the bus would not have it.
    bool start(QObject *portal, QDBusConnection::RegisterOptions options)
    {
        m_portal = portal;
        portal->moveToThread(&m_thread);
        m_thread.start();
        bool published = false;
        // On the portal's own thread, so the bus's helper objects live there too.
        QMetaObject::invokeMethod(
            portal,
            [&] {
                QDBusConnection bus
                    = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connection);
                published = bus.isConnected() && bus.registerObject(path, portal, options)
                    && bus.registerService(service);
            },
            Qt::BlockingQueuedConnection);
        return published;
    }

    // Withdraws the portal from the bus, deletes it and ends its thread.
    void stop()
    {
        if (!m_portal)
            return;
        QObject *portal = std::exchange(m_portal, nullptr);
        QMetaObject::invokeMethod(
            portal,
            [this, portal] {
                QDBusConnection bus(m_connection);
                bus.unregisterService(service);
                bus.unregisterObject(path);
                QDBusConnection::disconnectFromBus(m_connection);
                // Goes on this thread as it finishes: the bus's signal relay must not see
                // another one.
                portal->deleteLater();
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

private:
    QString m_connection;
    QThread m_thread;
    QObject *m_portal = nullptr;
};

} // namespace quillmere

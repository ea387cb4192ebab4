#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <QThread>

#include <memory>
#include <utility>

namespace quillmere {

// Serves a stand-in for a desktop portal from its own thread and bus connection, as a real
// portal is served from another process. Starting and stopping return once this process's own
// bus connection has taken in the name's new owner: the bus answers that a name is free before
// its note of the old owner leaving arrives, and a note that arrived only once the next portal
// held the name would make the connection drop that portal's signals.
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
        watchOwners();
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
        return published && QTest::qWaitFor([this] { return seenOwner(true); });
    }

    // Withdraws the portal from the bus, deletes it and ends its thread; false when this
    // process never saw the name go.
    bool stop()
    {
        if (!m_portal)
            return true;
        watchOwners();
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
        return QTest::qWaitFor([this] { return seenOwner(false); });
    }

private:
    // Changes of the name's owner seen from now on by this process's session bus connection.
    void watchOwners()
    {
        if (!m_owners)
            m_owners = std::make_unique<QSignalSpy>(QDBusConnection::sessionBus().interface(),
                &QDBusConnectionInterface::serviceOwnerChanged);
        m_owners->clear();
    }
    bool seenOwner(bool present) const
    {
        for (const QList<QVariant> &change : *m_owners) {
            if (change.at(0).toString() == service && change.at(2).toString().isEmpty() != present)
                return true;
        }
        return false;
    }

    QString m_connection;
    QThread m_thread;
    QObject *m_portal = nullptr;
    std::unique_ptr<QSignalSpy> m_owners;
};

} // namespace quillmere

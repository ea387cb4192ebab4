#include "SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

namespace quillmere {

namespace {

constexpr qint64 maxMessageBytes = 1 << 20;

constexpr int lookForMs = 5000; // a primary still starting has its socket by then

QString lockPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("Quillmere.lock"));
}

// Beside the lock: where the running one listens.
QString notePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("Quillmere.instance"));
}

QString socketPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("Quillmere.socket"));
}

} // namespace

SingleInstance::SingleInstance(
    const QString &libraryFolder, const QString &socketFolder, QObject *parent)
    : QObject(parent)
    , m_libraryFolder(libraryFolder)
    , m_socketFolder(socketFolder)
{
}

SingleInstance::~SingleInstance()
{
    // The note names this process's socket: gone with it (a stale one only costs a retry).
    if (m_lock && m_server && m_server->isListening())
        QFile::remove(notePath(m_libraryFolder));
}

QString SingleInstance::defaultSocketFolder()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return runtime;
}

bool SingleInstance::claim()
{
    QDir().mkpath(m_libraryFolder);
    m_lock = std::make_unique<QLockFile>(lockPath(m_libraryFolder));
    // Stale only when its process is gone, however long it has run.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(100)) {
        m_lock.reset();
        return false;
    }
    QDir().mkpath(m_socketFolder);
    QLocalServer::removeServer(socketPath(m_socketFolder));
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    // Without the socket the lock still keeps a second process away from the library.
    if (m_server->listen(socketPath(m_socketFolder))) {
        QSaveFile note(notePath(m_libraryFolder));
        if (note.open(QIODevice::WriteOnly)) {
            note.write(QFile::encodeName(m_server->fullServerName()) + '\n');
            note.commit();
        }
    }
    return true;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (socket->bytesAvailable() > maxMessageBytes) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine(maxMessageBytes);
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            if (!doc.isArray()) {
                socket->abort();
                return;
            }
            QStringList paths;
            const QJsonArray values = doc.array();
            for (const auto &v : values) {
                if (v.isString() && !v.toString().isEmpty())
                    paths << v.toString();
            }
            // Answered once the files are taken: the sender may then go.
            if (!paths.isEmpty())
                emit filesReceived(paths);
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::sendToPrimary(const QStringList &paths, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    const auto left = [&] { return qMax(1, int(timeoutMs - timer.elapsed())); };
    // The running one may still be starting: look again until it is found or the time is up.
    // It listens where its note beside the library says, else where this session would.
    while (true) {
        QStringList places;
        QFile note(notePath(m_libraryFolder));
        if (note.open(QIODevice::ReadOnly)) {
            const QString noted = QFile::decodeName(note.readLine(4096).trimmed());
            if (!noted.isEmpty())
                places << noted;
        }
        const QString own = socketPath(m_socketFolder);
        if (!places.contains(own))
            places << own;
        for (const QString &place : std::as_const(places)) {
            QLocalSocket socket;
            socket.connectToServer(place);
            if (!socket.waitForConnected(qMin(left(), 1000)))
                continue;
            QJsonArray array;
            for (const QString &p : paths)
                array.append(p);
            socket.write(QJsonDocument(array).toJson(QJsonDocument::Compact) + '\n');
            if (!socket.waitForBytesWritten(left()))
                return false;
            while (!socket.canReadLine()) {
                if (!socket.waitForReadyRead(left()))
                    return false;
            }
            return socket.readLine().startsWith("ok");
        }
        if (timer.elapsed() >= qMin(timeoutMs, lookForMs))
            return false;
        QThread::msleep(50);
    }
}

} // namespace quillmere

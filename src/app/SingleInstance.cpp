/*
 * Keeps one process in charge of a folder and passes file paths to it from later launches. claim
 * takes a lock file and, on success, listens on a local socket beside it. A process whose claim
 * fails calls sendToPrimary, which writes one line of JSON and waits for "ok"; acceptConnection
 * reads that line on the other side and emits filesReceived. The receiving side needs a running
 * event loop to answer.
 */
#include "SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace quillmere {

namespace {

constexpr qint64 maxMessageBytes = 1 << 20;

QString lockPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("Quillmere.lock"));
}

QString socketPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("Quillmere.socket"));
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return runtime;
}

bool SingleInstance::claim()
{
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(lockPath(m_folder));
    // By default QLockFile treats a lock older than 30 seconds as stale, but this one is held as
    // long as the application runs. Zero turns off that age limit; a lock left by a dead process
    // is still recognised.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(100)) {
        m_lock.reset();
        return false;
    }
    // A crashed process leaves its socket file behind, which would make listen fail. Removing it
    // is right only once the lock is held, or it would cut off the running instance.
    QLocalServer::removeServer(socketPath(m_folder));
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    // Without the socket the lock still keeps a second process away from the library.
    m_server->listen(socketPath(m_folder));
    return true;
}

void SingleInstance::acceptConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // Checked before looking for a full line, so a sender that never ends its line cannot
            // fill memory.
            if (socket->bytesAvailable() > maxMessageBytes) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine(maxMessageBytes);
            // Acknowledges receipt of the line, not its content: an empty list "[]" is answered
            // too, but emits nothing.
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            if (!doc.isArray())
                return;
            QStringList paths;
            const QJsonArray values = doc.array();
            for (const auto &v : values) {
                if (v.isString() && !v.toString().isEmpty())
                    paths << v.toString();
            }
            if (!paths.isEmpty())
                emit filesReceived(paths);
        });
    }
}

bool SingleInstance::sendToPrimary(const QStringList &paths, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The running instance may still be starting: try again until the time is up.
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(socketPath(m_folder));
        // The floor of 1 matters because a wait of -1 means no time limit: at 20001 ms of 20000
        // the remainder is -1.
        if (socket.waitForConnected(qMax(1, int(timeoutMs - timer.elapsed())))) {
            QJsonArray array;
            for (const QString &p : paths)
                array.append(p);
            // Compact JSON escapes line breaks inside strings, so the added newline can only be
            // the end of the message.
            socket.write(QJsonDocument(array).toJson(QJsonDocument::Compact) + '\n');
            if (!socket.waitForBytesWritten(qMax(1, int(timeoutMs - timer.elapsed()))))
                return false;
            while (!socket.canReadLine()) {
                if (!socket.waitForReadyRead(qMax(1, int(timeoutMs - timer.elapsed()))))
                    return false;
            }
            return socket.readLine().startsWith("ok");
        }
        if (timer.elapsed() >= timeoutMs)
            return false;
        // Connecting to a missing socket fails at once, so without a pause this loop would spin.
        QThread::msleep(50);
    }
}

} // namespace quillmere

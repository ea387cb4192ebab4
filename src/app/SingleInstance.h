#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

namespace quillmere {

// One running application per user: the first launch holds a lock file and listens on a socket
// in the user's private runtime folder; a later launch hands its file paths over and exits, so
// two processes never rewrite the library from stale copies.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `folder` must be private to the user (the runtime folder, mode 0700).
    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    static QString defaultFolder();

    // True when this process now owns the application; it then listens for later launches.
    bool claim();
    // From a later launch: hands the paths to the running one. False when none answered.
    // The running one answers only once its window is up, which takes seconds on a slow or
    // busy machine (and longer while the keychain asks to be unlocked): wait long enough.
    bool sendToPrimary(const QStringList &paths, int timeoutMs = 20000);

signals:
    void filesReceived(const QStringList &paths);

private:
    void acceptConnection();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace quillmere

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

namespace quillmere {

// One process per library: the first launch holds a lock file beside the library and listens
// on a socket in the user's private runtime folder, whose place it notes beside the lock; a
// later launch on the same library, whatever its own runtime folder, hands its file paths to
// it and exits, so two processes never rewrite the library from stale copies.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `libraryFolder`: where the library's folder lies (the data folder), shared by every
    // session that opens this library. `socketFolder` must be private to the user (the
    // runtime folder, mode 0700).
    SingleInstance(
        const QString &libraryFolder, const QString &socketFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    static QString defaultSocketFolder();

    // True when this process now owns the library; it then listens for later launches.
    // Connect to filesReceived first: a hand-over is answered only once it was emitted.
    bool claim();
    // From a later launch: hands the paths to the running one. False when none could be
    // reached (none took the files). The running one answers as soon as it has the files;
    // it may still be starting, so it is looked for a few seconds.
    bool sendToPrimary(const QStringList &paths, int timeoutMs = 20000);

signals:
    void filesReceived(const QStringList &paths);

private:
    void acceptConnection();

    QString m_libraryFolder;
    QString m_socketFolder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace quillmere

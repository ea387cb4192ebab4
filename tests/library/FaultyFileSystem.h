#pragma once

#include "FileSystem.h"
#include "LocalFileSystem.h"

#include <QList>
#include <QString>

#include <functional>
#include <mutex>

namespace quillmere {

// The real file system with failures injected on chosen operations and paths, and a log of
// every call, so a test can fail the third write to the index or count what was written.
class FaultyFileSystem : public FileSystem
{
public:
    enum class Op {
        kind,
        read,
        open,
        readMidway,
        write,
        copy,
        remove,
        createDirectories,
        list,
        link, // the path is the target the second name is made for
        rename, // the path is where the file goes
    };
    // What an injected failure throws: the file system's error, or what no file operation
    // of ours throws (an allocation failure).
    enum class Throws { fileSystemError, outOfMemory };

    // Fails `op` on paths ending with `pathSuffix` (every path when empty), after `skip`
    // calls that succeed; the fault stays until cleared.
    void failOn(Op op, const QString &pathSuffix = QString(), int skip = 0,
        Throws throws = Throws::fileSystemError);
    void clearFaults()
    {
        std::lock_guard lock(m_mutex);
        m_faults.clear();
    }

    // Calls of `op` on paths ending with `pathSuffix` so far (failed ones included).
    int calls(Op op, const QString &pathSuffix = QString()) const;
    void clearCalls() { m_calls.clear(); }
    // Runs before every write, on the writing thread: a test holds a writer with it.
    void setWriteHook(std::function<void(const QString &path)> hook)
    {
        m_writeHook = std::move(hook);
    }

    Kind kind(const QString &path, bool followSymbolicLinks = true) const override;
    std::optional<Stamp> stamp(const QString &path) const override;
    QByteArray readFile(const QString &path) override;
    std::unique_ptr<QIODevice> openForReading(const QString &path) override;
    void writeFileAtomically(const QString &path, const QByteArray &bytes) override;
    void copyFile(const QString &source, const QString &destination) override;
    QString linkAside(const QString &source, const QString &target) override;
    QString writeAside(const QString &target, const QList<QByteArrayView> &parts) override;
    void rename(const QString &from, const QString &to) override;
    void removeFile(const QString &path) override;
    void createDirectories(const QString &path) override;
    QStringList listDirectory(const QString &path) override;

private:
    struct Fault
    {
        Op op;
        QString suffix;
        int skip;
        Throws throws;
    };
    struct Call
    {
        Op op;
        QString path;
    };

    const Fault *record(Op op, const QString &path);
    void check(Op op, const QString &path);

    LocalFileSystem m_real;
    std::function<void(const QString &path)> m_writeHook;
    mutable std::recursive_mutex m_mutex; // the library's writer thread calls in too
    QList<Fault> m_faults;
    mutable QList<Call> m_calls;
};

} // namespace quillmere

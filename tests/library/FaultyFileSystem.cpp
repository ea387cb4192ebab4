/*
 * Forwards file operations to the real file system, while letting a test make chosen ones fail and
 * count the calls. Faults are queued with failOn; an operation that can fail first goes through
 * check(), which has record() log the call and look for a matching fault. If one applies, check()
 * throws before the real file system is touched, so an injected failure leaves the disk as it was.
 */
#include "FaultyFileSystem.h"

#include "FileSystemError.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quillmere {

namespace {

// Hands out its first bytes, then fails as a disk read would.
class BrokenDevice : public QIODevice
{
public:
    explicit BrokenDevice(QByteArray head)
        : m_head(std::move(head))
    {
        // QIODevice::read refuses a device that is not open, so it opens itself and the caller can
        // read at once.
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // With a 4-byte head, a large read first gets 4 and the next gets -1: the reader meets an
        // error where the file's end would be.
        if (m_head.isEmpty()) {
            setErrorString(QStringLiteral("injected read failure"));
            return -1;
        }
        const qint64 n = std::min<qint64>(maxSize, m_head.size());
        memcpy(data, m_head.constData(), size_t(n));
        m_head.remove(0, qsizetype(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_head;
};

} // namespace

void FaultyFileSystem::failOn(Op op, const QString &pathSuffix, int skip, Throws throws)
{
    std::lock_guard lock(m_mutex);
    m_faults.append(Fault{ op, pathSuffix, skip, throws });
}

int FaultyFileSystem::calls(Op op, const QString &pathSuffix) const
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const Call &call : m_calls) {
        if (call.op == op && call.path.endsWith(pathSuffix))
            ++n;
    }
    return n;
}

// Logs the call even when no fault matches. The first fault that is due wins, and faults behind it
// in the list are not counted down by that call.
const FaultyFileSystem::Fault *FaultyFileSystem::record(Op op, const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_calls.append(Call{ op, path });
    for (Fault &fault : m_faults) {
        if (fault.op != op || !path.endsWith(fault.suffix))
            continue;
        // With skip at 2, the first two matching calls lower it to 1 and 0 and go on to later
        // faults; the third gets this fault, as does each one after it.
        if (fault.skip > 0) {
            --fault.skip;
            continue;
        }
        return &fault;
    }
    return nullptr;
}

void FaultyFileSystem::check(Op op, const QString &path)
{
    const Fault *fault = record(op, path);
    if (!fault)
        return;
    if (fault->throws == Throws::outOfMemory)
        throw std::bad_alloc();
    // The error type has fewer operations than Op, so a rename is reported as a write and a link
    // as a copy.
    const auto operation = [op] {
        switch (op) {
        case Op::write:
        case Op::rename:
            return FileSystemError::Operation::write;
        case Op::link:
        case Op::copy:
            return FileSystemError::Operation::copy;
        case Op::remove:
            return FileSystemError::Operation::remove;
        case Op::createDirectories:
            return FileSystemError::Operation::createDirectory;
        case Op::list:
            return FileSystemError::Operation::list;
        default:
            return FileSystemError::Operation::read;
        }
    }();
    throw FileSystemError(operation, path, QStringLiteral("injected failure"));
}

FileSystem::Kind FaultyFileSystem::kind(const QString &path, bool followSymbolicLinks) const
{
    m_calls.append(Call{ Op::kind, path });
    return m_real.kind(path, followSymbolicLinks);
}

std::optional<FileSystem::Stamp> FaultyFileSystem::stamp(const QString &path) const
{
    return m_real.stamp(path);
}

QByteArray FaultyFileSystem::readFile(const QString &path)
{
    check(Op::read, path);
    return m_real.readFile(path);
}

std::unique_ptr<QIODevice> FaultyFileSystem::openForReading(const QString &path)
{
    check(Op::open, path);
    // Each open that passes check() is logged a second time as readMidway, so that op can be given
    // its own faults. Here the fault's Throws value plays no part: the failure comes from the
    // device.
    if (record(Op::readMidway, path)) {
        std::unique_ptr<QIODevice> real = m_real.openForReading(path);
        return std::make_unique<BrokenDevice>(real->read(1000));
    }
    return m_real.openForReading(path);
}

void FaultyFileSystem::writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    // The hook runs before the fault lookup, so it also sees writes that are about to fail, and
    // m_mutex is not held while it blocks.
    if (m_writeHook)
        m_writeHook(path);
    check(Op::write, path);
    m_real.writeFileAtomically(path, bytes);
}

void FaultyFileSystem::copyFile(const QString &source, const QString &destination)
{
    // Faults and counts for copies go by the destination, and an injected error names that path
    // too.
    check(Op::copy, destination);
    m_real.copyFile(source, destination);
}

QString FaultyFileSystem::linkAside(const QString &source, const QString &target)
{
    check(Op::link, target);
    return m_real.linkAside(source, target);
}

QString FaultyFileSystem::writeAside(const QString &target, const QList<QByteArrayView> &parts)
{
    if (m_writeHook)
        m_writeHook(target);
    check(Op::write, target);
    return m_real.writeAside(target, parts);
}

void FaultyFileSystem::rename(const QString &from, const QString &to)
{
    check(Op::rename, to);
    m_real.rename(from, to);
}

void FaultyFileSystem::removeFile(const QString &path)
{
    check(Op::remove, path);
    m_real.removeFile(path);
}

void FaultyFileSystem::createDirectories(const QString &path)
{
    check(Op::createDirectories, path);
    m_real.createDirectories(path);
}

QStringList FaultyFileSystem::listDirectory(const QString &path)
{
    check(Op::list, path);
    return m_real.listDirectory(path);
}

} // namespace quillmere

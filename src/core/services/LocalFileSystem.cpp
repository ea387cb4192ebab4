/*
 * Carries out the library's file operations with POSIX calls, Qt files and std::filesystem, and
 * turns their failures into FileSystemError. Reads share one opener that accepts regular files
 * alone, while atomic writes and copies go through QSaveFile, whose target changes at commit. The
 * aside functions stop halfway: they leave a finished file under a random name beside the target,
 * and the caller renames or removes it. Around Qt calls errno is cleared first and saved right
 * after, because clean-up calls can overwrite it. No state is kept between calls.
 */
#include "LocalFileSystem.h"

#include "FileSystemError.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace quillmere {

namespace {

using Operation = FileSystemError::Operation;

// Used as a temporary, the result lives until the end of the full expression, so its constData()
// stays valid for the system call it is passed to. Keep a named copy when the pointer is needed
// longer.
QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Opened without blocking and checked on the open descriptor, so a FIFO or device put under
// a book's name is refused at once and cannot be swapped in between a check and the open.
std::unique_ptr<QFile> openRegular(const QString &path, Operation operation)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here. The flag is taken off
    // again once the type is known. O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw FileSystemError::fromErrno(operation, path, errno);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        // Saved before close(), which may set errno itself.
        const int error = errno;
        ::close(fd);
        throw FileSystemError::fromErrno(operation, path, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileSystemError(operation, path, FileSystemError::notRegularFileReason());
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From a successful open on, the QFile owns the descriptor and closes it with itself, so
    // callers have nothing to close.
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFile::AutoCloseHandle)) {
        ::close(fd);
        throw FileSystemError(operation, path, file->errorString());
    }
    return file;
}

// The reason is taken from errno at once: after a failed commit() the file's own error text
// is gone ("Unknown error"), and later calls may overwrite errno.
QString reasonOf(int errorNumber, const QFileDevice &file)
{
    // Zero means the call failed without a system error, such as a short write. The file's own
    // text is used then, and a general input/output error when that is empty too.
    if (errorNumber != 0)
        return FileSystemError::errnoReason(errorNumber);
    const QString text = file.errorString();
    return text.isEmpty() ? FileSystemError::errnoReason(EIO) : text;
}

// Unbuffered, so a full disk fails the write itself, while errno still says why.
void openForSaving(QSaveFile &file, const QString &path, Operation operation)
{
    // Successful calls do not reset errno, so an old value left here could be reported as the
    // cause of this failure.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // A full disk or an exhausted quota is worded from errno even when Qt has a text, so it
        // reads the same whether the open or a later write hits it.
        const int error = errno;
        const QString text = file.errorString();
        // Qt words an open failure itself; errno only when it has nothing to say.
        throw FileSystemError(operation, path,
            text.isEmpty() || error == ENOSPC || error == EDQUOT ? reasonOf(error, file) : text);
    }
}

// Anything short of the full size counts as failure. The write is then cancelled, so a later
// commit cannot put a partial file in the target's place.
void writeAll(
    QSaveFile &file, const char *data, qint64 size, const QString &path, Operation operation)
{
    errno = 0;
    if (file.write(data, size) != size) {
        const int error = errno;
        const QString reason = reasonOf(error, file);
        file.cancelWriting();
        throw FileSystemError(operation, path, reason);
    }
}

// The step that moves the temporary file over the target. A QSaveFile destroyed before this drops
// its temporary file and leaves the old target as it was.
void commit(QSaveFile &file, const QString &path, Operation operation)
{
    errno = 0;
    if (!file.commit()) {
        const int error = errno;
        throw FileSystemError(operation, path, reasonOf(error, file));
    }
}

} // namespace

// Following links or not changes the answer for a dangling link: stat() fails and gives `none`,
// lstat() succeeds and gives `symbolicLink`.
FileSystem::Kind LocalFileSystem::kind(const QString &path, bool followSymbolicLinks) const
{
    struct stat st
    {
    };
    const QByteArray native = nativePath(path);
    const int rc
        = followSymbolicLinks ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st);
    if (rc != 0 || path.isEmpty())
        return Kind::none;
    if (S_ISREG(st.st_mode))
        return Kind::regular;
    if (S_ISDIR(st.st_mode))
        return Kind::directory;
    if (S_ISLNK(st.st_mode))
        return Kind::symbolicLink;
    // FIFOs, sockets and devices end up here.
    return Kind::other;
}

// Links are followed, so the stamp is that of the file a link leads to, not of the link.
std::optional<FileSystem::Stamp> LocalFileSystem::stamp(const QString &path) const
{
    struct stat st
    {
    };
    if (path.isEmpty() || ::stat(nativePath(path).constData(), &st) != 0)
        return std::nullopt;
    // The cast comes before the multiplication, so the sum is made in 64 bits: 5 s and 250 ns
    // become 5000000250.
    return Stamp{ quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec };
}

QByteArray LocalFileSystem::readFile(const QString &path)
{
    const std::unique_ptr<QFile> file = openRegular(path, Operation::read);
    // readAll() hands back what it got even when a read failed midway. The error state is what
    // tells a truncated result from a complete or empty file.
    QByteArray bytes = file->readAll();
    if (file->error() != QFileDevice::NoError)
        throw FileSystemError(Operation::read, path, file->errorString());
    return bytes;
}

std::unique_ptr<QIODevice> LocalFileSystem::openForReading(const QString &path)
{
    return openRegular(path, Operation::read);
}

void LocalFileSystem::writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    openForSaving(file, path, Operation::write);
    writeAll(file, bytes.constData(), bytes.size(), path, Operation::write);
    commit(file, path, Operation::write);
}

void LocalFileSystem::copyFile(const QString &source, const QString &destination)
{
    const std::unique_ptr<QFile> input = openRegular(source, Operation::copy);
    // Looked at without following links, so a dangling link at the destination also counts as
    // existing.
    if (kind(destination, false) != Kind::none)
        throw FileSystemError(Operation::copy, destination, FileSystemError::alreadyExistsReason());
    QSaveFile output(destination);
    openForSaving(output, destination, Operation::copy);
    // Left uninitialised because read() fills it; just the first n bytes of a round are written
    // on.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = input->read(buffer.data(), buffer.size());
        // A read failure names the source, a failed write names the destination.
        if (n < 0) {
            output.cancelWriting();
            throw FileSystemError(Operation::copy, source, input->errorString());
        }
        if (n == 0)
            break;
        writeAll(output, buffer.constData(), n, destination, Operation::copy);
    }
    commit(output, destination, Operation::copy);
}

namespace {

QString asideName(const QString &target)
{
    // The pattern of Qt's own atomic writes, so a clean-up knows both by one rule.
    static constexpr char letters[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // For example "index" becomes "index.aB3xY9". bounded(62) gives 0 to 61, so the array's
    // terminating zero is never picked.
    QString name = target + u'.';
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    return name;
}

// A new file under a fresh name beside `target`; its name is returned.
QString createAside(const QString &target, QFile &file)
{
    // NewOnly makes the open fail when the name is taken, so an existing file is not overwritten.
    // Only that case is worth another random name; other errors would come back and are thrown at
    // once. After 100 taken names it gives up with EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = asideName(target);
        file.setFileName(name);
        errno = 0;
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return name;
        const int error = errno;
        if (error != EEXIST)
            throw FileSystemError(Operation::write, target, reasonOf(error, file));
    }
    throw FileSystemError::fromErrno(Operation::write, target, EEXIST);
}

// Writes what `next` hands out (empty: done) into `file`, syncs it and closes it; removes it
// on failure.
void fillAside(QFile &file, const QString &name, const QString &target,
    const std::function<QByteArray(bool &failed)> &next)
{
    int error = 0;
    bool failed = false;
    for (;;) {
        // The producer signals its own failure through the reference. An empty chunk without it is
        // the normal end.
        const QByteArray chunk = next(failed);
        if (failed || chunk.isEmpty())
            break;
        errno = 0;
        if (file.write(chunk) != chunk.size()) {
            error = errno;
            failed = true;
            break;
        }
    }
    // The bytes have to reach the disk before the caller renames the file over its target.
    // Otherwise a crash could leave the target's name on a file with missing contents.
    if (!failed && ::fsync(file.handle()) != 0) {
        error = errno;
        failed = true;
    }
    if (failed) {
        // Built while the file is still open, since closing it can reset its error text.
        const QString reason = reasonOf(error, file);
        file.close();
        ::unlink(nativePath(name).constData());
        throw FileSystemError(Operation::write, target, reason);
    }
    file.close();
}

} // namespace

QString LocalFileSystem::linkAside(const QString &source, const QString &target)
{
    // A link to a link would name the link, not the bytes.
    if (kind(source, false) == Kind::regular) {
        // Both names lead to the same bytes on disk. Replacing the source by a rename leaves the
        // new name with the old bytes, but writing into the source in place would change both.
        const QByteArray from = nativePath(source);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = asideName(target);
            // link() does not replace an existing name, so a collision shows as EEXIST and another
            // name is tried. If all 100 are taken, the copy below takes over.
            if (::link(from.constData(), nativePath(name).constData()) == 0)
                return name;
            const int error = errno;
            if (error == EEXIST)
                continue;
            // These say that a link cannot be made here, for example across file systems (EXDEV)
            // or at the link limit (EMLINK), and a copy still can. Other errors are thrown.
            if (error != EPERM && error != EXDEV && error != EMLINK && error != ENOTSUP
                && error != ENOSYS)
                throw FileSystemError::fromErrno(Operation::copy, source, error);
            break;
        }
    }
    // No second names here: the bytes are written out once more.
    const std::unique_ptr<QFile> input = openRegular(source, Operation::copy);
    QFile output;
    // Created after the source has been opened, so a source that is refused leaves no stray file
    // beside the target.
    const QString name = createAside(target, output);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    // Each chunk is a deep copy of what was read, so the buffer can be reused for the next round.
    fillAside(output, name, target, [&](bool &failed) {
        const qint64 n = input->read(buffer.data(), buffer.size());
        failed = n < 0;
        return n > 0 ? QByteArray(buffer.constData(), n) : QByteArray();
    });
    return name;
}

QString LocalFileSystem::writeAside(const QString &target, const QList<QByteArrayView> &parts)
{
    QFile output;
    const QString name = createAside(target, output);
    // Straight from the parts, a batch of them per call: the bytes are not gathered first.
    std::vector<iovec> batch;
    // writev() takes at most IOV_MAX pieces per call, hence the batches.
    batch.reserve(IOV_MAX);
    int error = 0;
    const auto flush = [&] {
        std::size_t first = 0;
        while (first < batch.size()) {
            const ssize_t n = ::writev(output.handle(), batch.data() + first,
                int(std::min<std::size_t>(batch.size() - first, IOV_MAX)));
            if (n < 0) {
                // Interrupted by a signal before anything was written, so the same call is
                // repeated.
                if (errno == EINTR)
                    continue;
                error = errno;
                return false;
            }
            // A short write: skip what went out, go on with the rest.
            std::size_t done = std::size_t(n);
            // With parts of 10, 20 and 30 bytes and 25 written, the first is passed over and 15
            // remain. The second then starts 15 bytes further on with 5 left, and the third is
            // untouched.
            while (first < batch.size() && done >= batch[first].iov_len)
                done -= batch[first++].iov_len;
            if (first < batch.size()) {
                batch[first].iov_base = static_cast<char *>(batch[first].iov_base) + done;
                batch[first].iov_len -= done;
            }
        }
        batch.clear();
        return true;
    };
    bool written = true;
    for (const QByteArrayView part : parts) {
        if (part.isEmpty())
            continue;
        // iovec has no const form, but writev() only reads the bytes. A short write moves the
        // pointer in the batch, not the caller's view. The viewed bytes must stay alive until this
        // function returns.
        batch.push_back({ const_cast<char *>(part.data()), std::size_t(part.size()) });
        if (batch.size() < IOV_MAX)
            continue;
        written = flush();
        if (!written)
            break;
    }
    // Sends the last, partly filled batch. With an empty batch flush() does nothing and succeeds,
    // so a list without bytes gives an empty file.
    if (written)
        written = flush();
    if (written && ::fsync(output.handle()) != 0) {
        error = errno;
        written = false;
    }
    if (!written) {
        const QString reason = reasonOf(error, output);
        output.close();
        ::unlink(nativePath(name).constData());
        throw FileSystemError(Operation::write, target, reason);
    }
    output.close();
    return name;
}

// An existing `to` is replaced in one step. Both names must lie on the same file system, or the
// call fails with EXDEV. The error names `to`.
void LocalFileSystem::rename(const QString &from, const QString &to)
{
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0)
        throw FileSystemError::fromErrno(Operation::write, to, errno);
}

// A link is removed itself, not the file it leads to. A missing path is a failure, not a success.
void LocalFileSystem::removeFile(const QString &path)
{
    if (::unlink(nativePath(path).constData()) != 0)
        throw FileSystemError::fromErrno(Operation::remove, path, errno);
}

void LocalFileSystem::createDirectories(const QString &path)
{
    std::error_code error;
    const std::filesystem::path native(nativePath(path).toStdString());
    std::filesystem::create_directories(native, error);
    // Catches a path that ends in something other than a folder although no error was reported.
    // The second look at `error` keeps a failure of is_directory() itself from being replaced by
    // this reason.
    if (!error && !std::filesystem::is_directory(native, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        throw FileSystemError(
            Operation::createDirectory, path, QString::fromStdString(error.message()));
    }
}

QStringList LocalFileSystem::listDirectory(const QString &path)
{
    std::error_code error;
    std::filesystem::directory_iterator it(nativePath(path).toStdString(), error);
    QStringList names;
    // A failing increment also makes the iterator equal to the end, so the loop stops either way
    // and `error` has to be checked afterwards. Names gathered before a failure are dropped. The
    // iterator leaves out "." and "..".
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error))
        names.append(QFile::decodeName(QByteArray::fromStdString(it->path().filename())));
    if (error)
        throw FileSystemError(Operation::list, path, QString::fromStdString(error.message()));
    return names;
}

} // namespace quillmere

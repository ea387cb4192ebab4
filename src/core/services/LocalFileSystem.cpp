#include "LocalFileSystem.h"

#include "FileSystemError.h"

#include <QFile>
#include <QSaveFile>

#include <filesystem>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {

namespace {

using Operation = FileSystemError::Operation;

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Opened without blocking and checked on the open descriptor, so a FIFO or device put under
// a book's name is refused at once and cannot be swapped in between a check and the open.
std::unique_ptr<QFile> openRegular(const QString &path, Operation operation)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw FileSystemError::fromErrno(operation, path, errno);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw FileSystemError::fromErrno(operation, path, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileSystemError(operation, path, FileSystemError::notRegularFileReason());
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFile::AutoCloseHandle)) {
        ::close(fd);
        throw FileSystemError(operation, path, file->errorString());
    }
    return file;
}

void commit(QSaveFile &file, const QString &path, Operation operation)
{
    if (!file.commit())
        throw FileSystemError(operation, path, file.errorString());
}

} // namespace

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
    return Kind::other;
}

QByteArray LocalFileSystem::readFile(const QString &path)
{
    const std::unique_ptr<QFile> file = openRegular(path, Operation::read);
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
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemError(Operation::write, path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileSystemError(Operation::write, path, reason);
    }
    commit(file, path, Operation::write);
}

void LocalFileSystem::copyFile(const QString &source, const QString &destination)
{
    const std::unique_ptr<QFile> input = openRegular(source, Operation::copy);
    if (kind(destination, false) != Kind::none)
        throw FileSystemError(Operation::copy, destination, FileSystemError::alreadyExistsReason());
    QSaveFile output(destination);
    if (!output.open(QIODevice::WriteOnly))
        throw FileSystemError(Operation::copy, destination, output.errorString());
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = input->read(buffer.data(), buffer.size());
        if (n < 0) {
            output.cancelWriting();
            throw FileSystemError(Operation::copy, source, input->errorString());
        }
        if (n == 0)
            break;
        if (output.write(buffer.constData(), n) != n) {
            const QString reason = output.errorString();
            output.cancelWriting();
            throw FileSystemError(Operation::copy, destination, reason);
        }
    }
    commit(output, destination, Operation::copy);
}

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
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error))
        names.append(QFile::decodeName(QByteArray::fromStdString(it->path().filename())));
    if (error)
        throw FileSystemError(Operation::list, path, QString::fromStdString(error.message()));
    return names;
}

} // namespace quillmere

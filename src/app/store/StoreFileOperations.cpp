/*
 * Does the disk work of moving an older library. The filesystem calls take an error code, so a
 * disk failure becomes a false result, or is dropped in removeFolder(). StoreLocation::choose()
 * fills a staging folder with the create and copy steps, then renames it into place, and removes
 * it if a step fails. No state is kept between calls, so a failed copy leaves its partial target
 * to the caller.
 */
#include "StoreFileOperations.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {

namespace fs = std::filesystem;

namespace {

fs::path nativePath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

} // namespace

bool StoreFileOperations::createFolder(const QString &path)
{
    std::error_code error;
    fs::create_directories(nativePath(path), error);
    // create_directories() also returns false for a folder that already exists, so success is
    // judged by the error and by what is at the path now.
    return !error && fs::is_directory(nativePath(path), error);
}

bool StoreFileOperations::copyFolder(const QString &from, const QString &to)
{
    std::error_code error;
    const fs::path source = fs::canonical(nativePath(from), error);
    if (error || !fs::is_directory(source, error))
        return false;
    const fs::path target = nativePath(to);
    // An existing folder gives false without an error, so the copy never mixes with files already
    // there.
    if (!fs::create_directory(target, error) || error)
        return false;
    // Walked by hand: the library's own copy would open a FIFO and wait for a writer forever.
    fs::recursive_directory_iterator it(source, fs::directory_options::none, error);
    // A folder is visited before its contents, so its copy exists by the time they need it.
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path destination = target / fs::relative(it->path(), source, error);
        if (error)
            return false;
        const fs::file_status status = it->symlink_status(error);
        if (error)
            return false;
        if (fs::is_symlink(status)) {
            fs::copy_symlink(it->path(), destination, error);
        } else if (fs::is_directory(status)) {
            fs::create_directory(destination, error);
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(it->path(), destination, fs::copy_options::none, error);
        } else {
            return false;
        }
        if (error)
            return false;
    }
    // An iterator that fails to start or advance ends the loop, and its error is seen only here.
    return !error;
}

bool StoreFileOperations::copyFile(const QString &from, const QString &to)
{
    std::error_code error;
    return fs::copy_file(nativePath(from), nativePath(to), fs::copy_options::none, error) && !error;
}

bool StoreFileOperations::moveFolderNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return true;
    // Other errors, such as EEXIST for a taken target, are final; only these two lead to the
    // fallback.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the exclusive rename: claim the target with an exclusive mkdir, then
    // rename over that empty folder of ours. A folder that is not ours is never replaced.
    if (::mkdir(target.constData(), 0700) != 0)
        return false;
    if (std::rename(source.constData(), target.constData()) == 0)
        return true;
    ::rmdir(target.constData());
    return false;
}

void StoreFileOperations::removeFolder(const QString &path)
{
    std::error_code error;
    fs::remove_all(nativePath(path), error);
}

StoreFileOperations &StoreFileOperations::standard()
{
    static StoreFileOperations operations;
    return operations;
}

} // namespace quillmere

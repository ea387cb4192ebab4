#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>

namespace quillmere {

// Every file operation of the library goes through this seam, so tests can make any one fail.
// Paths are local file paths. Failures throw FileSystemError.
class FileSystem
{
public:
    enum class Kind { none, regular, directory, symbolicLink, other };

    virtual ~FileSystem() = default;

    // What lies at the path; `none` when nothing is there or it cannot be examined.
    // `symbolicLink` is only reported when links are not followed.
    virtual Kind kind(const QString &path, bool followSymbolicLinks = true) const = 0;
    bool exists(const QString &path) const { return kind(path) != Kind::none; }
    bool isRegularFile(const QString &path) const { return kind(path) == Kind::regular; }

    // Reading refuses anything but a regular file, so a FIFO never blocks the caller.
    virtual QByteArray readFile(const QString &path) = 0;
    virtual std::unique_ptr<QIODevice> openForReading(const QString &path) = 0;

    // Written to a temporary file beside the target, then moved over it.
    virtual void writeFileAtomically(const QString &path, const QByteArray &bytes) = 0;
    // The same atomic write, streamed from a regular file; refuses an existing destination.
    virtual void copyFile(const QString &source, const QString &destination) = 0;
    // Removes a file or a link, never a folder.
    virtual void removeFile(const QString &path) = 0;
    // With intermediate folders; an existing folder counts as success.
    virtual void createDirectories(const QString &path) = 0;
    // Names of the folder's entries (hidden ones included), in the system's order.
    virtual QStringList listDirectory(const QString &path) = 0;
};

} // namespace quillmere

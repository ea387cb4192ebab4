#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillmere {

// Every file operation of the library goes through this seam, so tests can make any one fail.
// Paths are local file paths. Failures throw FileSystemError.
class FileSystem
{
public:
    enum class Kind { none, regular, directory, symbolicLink, other };
    // Which file a path names and how it stood when looked at: a file replaced or rewritten
    // since then has another stamp.
    struct Stamp
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };

    virtual ~FileSystem() = default;

    // What lies at the path; `none` when nothing is there or it cannot be examined.
    // `symbolicLink` is only reported when links are not followed.
    virtual Kind kind(const QString &path, bool followSymbolicLinks = true) const = 0;
    bool exists(const QString &path) const { return kind(path) != Kind::none; }
    bool isRegularFile(const QString &path) const { return kind(path) == Kind::regular; }
    // Absent when nothing is there or it cannot be examined.
    virtual std::optional<Stamp> stamp(const QString &path) const = 0;

    // Reading refuses anything but a regular file, so a FIFO never blocks the caller.
    virtual QByteArray readFile(const QString &path) = 0;
    virtual std::unique_ptr<QIODevice> openForReading(const QString &path) = 0;

    // Written to a temporary file beside the target, then moved over it.
    virtual void writeFileAtomically(const QString &path, const QByteArray &bytes) = 0;
    // The same atomic write, streamed from a regular file; refuses an existing destination.
    virtual void copyFile(const QString &source, const QString &destination) = 0;
    // A second name for the regular file at `source`, made under a fresh temporary name beside
    // `target` (the name an atomic write of `target` would use) and returned: a hard link where
    // the file system allows, else a copy written out and synced. The caller renames or removes it.
    virtual QString linkAside(const QString &source, const QString &target) = 0;
    // The parts, one after the other, written out and synced under a fresh temporary name
    // beside `target`, which is returned: the first half of an atomic write, whose caller
    // renames or removes it.
    virtual QString writeAside(const QString &target, const QList<QByteArrayView> &parts) = 0;
    // Moves `from` over `to` in one step.
    virtual void rename(const QString &from, const QString &to) = 0;
    // Removes a file or a link, never a folder.
    virtual void removeFile(const QString &path) = 0;
    // With intermediate folders; an existing folder counts as success.
    virtual void createDirectories(const QString &path) = 0;
    // Names of the folder's entries (hidden ones included), in the system's order.
    virtual QStringList listDirectory(const QString &path) = 0;
};

} // namespace quillmere

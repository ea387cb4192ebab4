/*
 * Declares the FileSystem that works on real files; it has no fields, so operations share nothing
 * but the disk itself.
 */
#pragma once

#include "FileSystem.h"

namespace quillmere {

// The file system of this machine.
class LocalFileSystem : public FileSystem
{
public:
    // An empty path gives `none`.
    Kind kind(const QString &path, bool followSymbolicLinks = true) const override;
    std::optional<Stamp> stamp(const QString &path) const override;
    QByteArray readFile(const QString &path) override;
    std::unique_ptr<QIODevice> openForReading(const QString &path) override;
    void writeFileAtomically(const QString &path, const QByteArray &bytes) override;
    void copyFile(const QString &source, const QString &destination) override;
    // A source that is itself a symbolic link is copied, not linked, even where hard links work.
    QString linkAside(const QString &source, const QString &target) override;
    QString writeAside(const QString &target, const QList<QByteArrayView> &parts) override;
    // Fails across file systems; it does not fall back to copying.
    void rename(const QString &from, const QString &to) override;
    void removeFile(const QString &path) override;
    void createDirectories(const QString &path) override;
    QStringList listDirectory(const QString &path) override;
};

} // namespace quillmere

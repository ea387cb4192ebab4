/*
 * Prepares a private folder, writes the Markdown export into it and later copies that file to a
 * place the user chose. prepareFolder() has to succeed before write(), which creates no folders
 * itself. Both writing steps go through QSaveFile, so a failure leaves an earlier file of that
 * name as it was.
 */
#include "NotesExport.h"

#include "NotesExportError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere::NotesExport {

QString fileName(const QDateTime &exportedAt)
{
    // QDateTime::toString with a pattern always uses the C locale.
    const QString stamp = exportedAt.toString(QStringLiteral("yyyyMMdd-HHmm"));
    // The stamp stops at the minute, so two exports within one minute share a name and write()
    // replaces the first.
    return QCoreApplication::translate("NotesExport", "墨舟-笔记与书签-%1.md").arg(stamp);
}

QString defaultBaseFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

static QString systemError()
{
    // Must be called straight after the failed system call, since any call in between may
    // overwrite errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString prepareFolder(const QString &baseFolder)
{
    using Kind = NotesExportError::Kind;
    if (baseFolder.isEmpty())
        throw NotesExportError(Kind::folderUnavailable, {});
    if (!QDir().mkpath(baseFolder))
        throw NotesExportError(Kind::folderUnavailable, baseFolder);
    const QString folder = QDir(baseFolder).filePath(QStringLiteral("QuillmereExports"));
    const QByteArray native = QFile::encodeName(folder);
    // The folder remains from earlier exports, so EEXIST is no failure. It does not say what
    // exists there, which is why the checks below follow.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw NotesExportError(Kind::folderUnavailable, systemError());
    struct stat info
    {
    };
    // lstat() describes a link itself; stat() would follow it, and the S_ISLNK test could never be
    // true.
    if (::lstat(native.constData(), &info) != 0)
        throw NotesExportError(Kind::folderUnavailable, systemError());
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        throw NotesExportError(Kind::folderUnsafe, {});
    // Runs only after the ownership check. A folder found with 0755 is set to 0700; one that
    // already has exactly 0700 is left alone.
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        throw NotesExportError(Kind::folderUnsafe, systemError());
    return folder;
}

QString write(const QString &folder, const QString &fileName, const QString &markdown)
{
    const QString path = QDir(folder).filePath(fileName);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw NotesExportError(NotesExportError::Kind::writeFailed, file.errorString());
    const QByteArray bytes = markdown.toUtf8();
    // Until commit() succeeds the text exists only in a temporary file, which QSaveFile discards
    // on any other way out.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw NotesExportError(NotesExportError::Kind::writeFailed, file.errorString());
    return path;
}

void copy(const QString &source, const QString &target)
{
    using Kind = NotesExportError::Kind;
    if (target.isEmpty())
        throw NotesExportError(Kind::copyFailed, {});
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw NotesExportError(Kind::copyFailed, in.errorString());
    const QByteArray bytes = in.readAll();
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw NotesExportError(Kind::copyFailed, out.errorString());
    if (out.write(bytes) != bytes.size() || !out.commit())
        throw NotesExportError(Kind::copyFailed, out.errorString());
}

} // namespace quillmere::NotesExport

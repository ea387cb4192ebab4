/*
 * Describes a failed file operation by three parts: what was attempted, the path and a readable
 * reason. Reasons come from an errno value or from fixed translated phrases, and
 * localizedDescription combines them with the file's name into one sentence.
 */
#include "FileSystemError.h"

#include "PathExtension.h"

#include <QCoreApplication>

#include <cerrno>
#include <system_error>

namespace quillmere {

FileSystemError::FileSystemError(Operation operation, QString path, QString reason)
    : m_operation(operation)
    , m_path(std::move(path))
    , m_reason(std::move(reason))
{
}

FileSystemError FileSystemError::fromErrno(
    Operation operation, const QString &path, int errorNumber)
{
    return FileSystemError(operation, path, errnoReason(errorNumber));
}

// Takes the number as an argument because later calls may overwrite errno, so callers should save
// it right after the failure.
QString FileSystemError::errnoReason(int errorNumber)
{
    switch (errorNumber) {
    // A used-up quota reads the same to the user as a full disk.
    case ENOSPC:
    case EDQUOT:
        return QCoreApplication::translate("FileSystemError", "磁盘空间不足");
    case EROFS:
        return QCoreApplication::translate("FileSystemError", "磁盘是只读的");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("FileSystemError", "没有权限");
    default:
        // Other numbers get the standard library's text, which does not pass through the
        // translations.
        return QString::fromStdString(std::generic_category().message(errorNumber));
    }
}

QString FileSystemError::notRegularFileReason()
{
    return QCoreApplication::translate("FileSystemError", "不是普通文件");
}

QString FileSystemError::alreadyExistsReason()
{
    return QCoreApplication::translate("FileSystemError", "文件已存在");
}

QString FileSystemError::localizedDescription() const
{
    // Only the last component is shown; the full path stays in m_path.
    const QString name = lastPathComponent(m_path);
    switch (m_operation) {
    case Operation::read:
        // Both values go into one arg call, which replaces the placeholders in a single pass. With
        // chained calls, a file named 50%2.txt would have its own %2 replaced by the reason.
        return QCoreApplication::translate("FileSystemError", "无法读取文件“%1”：%2")
            .arg(name, m_reason);
    case Operation::write:
        return QCoreApplication::translate("FileSystemError", "无法写入文件“%1”：%2")
            .arg(name, m_reason);
    case Operation::copy:
        return QCoreApplication::translate("FileSystemError", "无法复制文件“%1”：%2")
            .arg(name, m_reason);
    case Operation::remove:
        return QCoreApplication::translate("FileSystemError", "无法删除文件“%1”：%2")
            .arg(name, m_reason);
    case Operation::createDirectory:
        return QCoreApplication::translate("FileSystemError", "无法创建文件夹“%1”：%2")
            .arg(name, m_reason);
    case Operation::list:
        return QCoreApplication::translate("FileSystemError", "无法读取文件夹“%1”：%2")
            .arg(name, m_reason);
    }
    // Reached only by an operation without a case above; the bare reason is still of use.
    return m_reason;
}

} // namespace quillmere

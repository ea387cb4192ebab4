#pragma once

#include "Error.h"

#include <QString>

namespace quillmere {

// A file operation failed; the description names the file and the reason, in Chinese.
class FileSystemError : public Error
{
public:
    enum class Operation { read, write, copy, remove, createDirectory, list };

    FileSystemError(Operation operation, QString path, QString reason);
    // The reason is the system's text for an errno value.
    static FileSystemError fromErrno(Operation operation, const QString &path, int errorNumber);

    Operation operation() const { return m_operation; }
    const QString &path() const { return m_path; }
    const QString &reason() const { return m_reason; }
    QString localizedDescription() const override;

    // The system's reason for an errno value; the common ones of a failing disk in Chinese.
    static QString errnoReason(int errorNumber);
    // Reasons of our own, for failures the system reports without an errno.
    static QString notRegularFileReason();
    static QString alreadyExistsReason();

private:
    Operation m_operation;
    QString m_path;
    QString m_reason;
};

} // namespace quillmere

#pragma once

#include "Error.h"

#include <QString>

namespace quillmere {

// The library's failures as the user reads them.
class BookLibraryError : public Error
{
public:
    enum class Kind { unsupportedFormat, duplicate, copyFailed, persistenceFailed, sourceMissing };

    // The file's path extension, unaltered (may be empty).
    static BookLibraryError unsupportedFormat(const QString &fileExtension);
    // The title of the book already in the library.
    static BookLibraryError duplicate(const QString &existingTitle);
    static BookLibraryError copyFailed(const QString &reason);
    static BookLibraryError persistenceFailed(const QString &reason);
    static BookLibraryError sourceMissing();

    Kind kind() const { return m_kind; }
    const QString &payload() const { return m_payload; }
    QString localizedDescription() const override;

    friend bool operator==(const BookLibraryError &a, const BookLibraryError &b)
    {
        return a.m_kind == b.m_kind && a.m_payload == b.m_payload;
    }

private:
    BookLibraryError(Kind kind, QString payload);

    Kind m_kind;
    QString m_payload;
};

} // namespace quillmere

#pragma once

#include "Book.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillmere {

// What the metadata scan needs of the library's owner.
class MetadataScanStore
{
public:
    virtual ~MetadataScanStore() = default;

    // The book as the library holds it now; nothing once it was deleted.
    virtual std::optional<Book> book(const QUuid &bookID) const = 0;
    // Where the book's file lies; nothing when its stored name may not be used.
    virtual std::optional<QString> bookFilePath(const Book &book) const = 0;
    // Stores the result; absent values leave the book's fields alone. Throws quillmere::Error.
    virtual void updateMetadata(const QUuid &bookID, const std::optional<QString> &title,
        const std::optional<QString> &author, const std::optional<QByteArray> &coverJPEGData,
        bool markScanned)
        = 0;
    // A result was stored: publish the books again.
    virtual void metadataStored(const QUuid &bookID) = 0;
    // A message for the user.
    virtual void reportAlert(const QString &message) = 0;
};

} // namespace quillmere

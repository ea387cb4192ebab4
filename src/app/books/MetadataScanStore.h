#pragma once

#include "Book.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillmere {

// What the metadata scan needs of the library's owner.
class MetadataScanStore
{
public:
    struct Result
    {
        QUuid bookID;
        std::optional<QString> title;
        std::optional<QString> author;
        std::optional<QByteArray> coverJPEGData;
        // The cover's file was written by prepareCover: storing the result only names it.
        bool coverPrepared = false;
    };

    virtual ~MetadataScanStore() = default;

    // The book as the library holds it now; nothing once it was deleted.
    virtual std::optional<Book> book(const QUuid &bookID) const = 0;
    // Where the book's file lies; nothing when its stored name may not be used.
    virtual std::optional<QString> bookFilePath(const Book &book) const = 0;
    // Called on the scan's worker thread for a result with a cover: the slow part of storing
    // it (writing the file and syncing it) done there, so the GUI thread only names it. Safe on
    // any thread; may leave the result as it is.
    virtual void prepareCover(Result &) const { }
    // A result whose cover was prepared will not be stored: the cover's file goes.
    virtual void discardPreparedCover(const Result &) { }
    // Stores a batch of results with one save and marks each book scanned; absent values leave
    // the book's fields alone. A book whose own cover cannot be written is left out and named
    // in `failed`; the others are stored. Throws quillmere::Error when the save fails, and then
    // nothing is stored. Returns the books stored.
    virtual QList<QUuid> updateMetadata(
        const QList<Result> &results, QList<std::pair<QUuid, QString>> &failed)
        = 0;
    // Results were stored: publish these books again.
    virtual void metadataStored(const QList<QUuid> &bookIDs) = 0;
    // A message for the user.
    virtual void reportAlert(const QString &message) = 0;
};

} // namespace quillmere

#pragma once

#include "BookFormat.h"
#include "Bookmark.h"
#include "Date.h"
#include "ReadingNote.h"
#include "TextEncoding.h"

#include "JsonValue.h"
#include <QByteArray>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillmere {

// One library entry. A plain value: it normalises nothing; the store is where edits go.
class Book
{
public:
    Book(const QUuid &id, QString title, std::optional<QString> author, BookFormat format,
        QString fileName, Date addedAt, std::optional<Date> lastOpenedAt, double progress,
        qint64 location, std::optional<qint64> totalLocations, std::optional<QString> epubLocator,
        QList<Bookmark> bookmarks, QList<ReadingNote> notes, std::optional<QString> coverFileName,
        std::optional<QString> contentHash, std::optional<Date> metadataUpdatedAt,
        std::optional<TextEncoding> textEncoding);

    const QUuid &id() const { return m_id; }

    QString title;
    std::optional<QString> author;
    BookFormat format;
    QString fileName;
    Date addedAt;
    std::optional<Date> lastOpenedAt;
    double progress;
    qint64 location;
    std::optional<qint64> totalLocations;
    std::optional<QString> epubLocator;
    QList<Bookmark> bookmarks;
    QList<ReadingNote> notes;
    std::optional<QString> coverFileName;
    std::optional<QString> contentHash;
    std::optional<Date> metadataUpdatedAt;
    std::optional<TextEncoding> textEncoding;

    double normalizedProgress() const;
    bool isFinished() const;

    QJsonObject toJson() const;
    // The same object as compact JSON text; throws JsonError for a non-finite number.
    QByteArray encoded() const;
    static Book fromJson(const JsonValue &value);
    static Book fromJson(const QJsonValue &value);

    // The index file's form: one compact JSON array of books. Both throw JsonError.
    static QByteArray encodeList(const QList<Book> &books);
    static QList<Book> decodeList(const QByteArray &bytes);

    friend bool operator==(const Book &a, const Book &b);

private:
    QUuid m_id;
};

size_t qHash(const Book &book, size_t seed = 0);

} // namespace quillmere

// Every member moves by its bytes (Qt's containers and strings, optionals of them, plain
// values), so a list of books grows and shifts by memmove.
Q_DECLARE_TYPEINFO(quillmere::Book, Q_RELOCATABLE_TYPE);

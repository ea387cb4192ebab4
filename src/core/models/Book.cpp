/*
 * Builds a library entry, turns it into JSON and back, and compares and hashes it. encoded() is
 * the one writer: toJson() parses its text, and encodeList() joins the output of one call per
 * book. Both fromJson() overloads end in the JsonValue one, which decodeList() also calls for each
 * array element. Bookmarks and notes encode and decode themselves, and the results are nested in
 * the book's. Progress stays as stored through all of this; normalizedProgress() and isFinished()
 * clamp it when asked.
 */
#include "Book.h"

#include "ReadingProgress.h"
#include "RecordEquality.h"
#include "StrictJson.h"

#include <QJsonArray>

namespace quillmere {

// Stores each argument unchanged, progress included, so a book read from JSON keeps whatever value
// it was saved with. The initialisers follow the declaration order in the header, where the
// private id comes last.
Book::Book(const QUuid &id, QString title, std::optional<QString> author, BookFormat format,
    QString fileName, Date addedAt, std::optional<Date> lastOpenedAt, double progress,
    qint64 location, std::optional<qint64> totalLocations, std::optional<QString> epubLocator,
    QList<Bookmark> bookmarks, QList<ReadingNote> notes, std::optional<QString> coverFileName,
    std::optional<QString> contentHash, std::optional<Date> metadataUpdatedAt,
    std::optional<TextEncoding> textEncoding)
    : title(std::move(title))
    , author(std::move(author))
    , format(format)
    , fileName(std::move(fileName))
    , addedAt(addedAt)
    , lastOpenedAt(lastOpenedAt)
    , progress(progress)
    , location(location)
    , totalLocations(totalLocations)
    , epubLocator(std::move(epubLocator))
    , bookmarks(std::move(bookmarks))
    , notes(std::move(notes))
    , coverFileName(std::move(coverFileName))
    , contentHash(std::move(contentHash))
    , metadataUpdatedAt(metadataUpdatedAt)
    , textEncoding(textEncoding)
    , m_id(id)
{
}

// Clamps on every call, because progress is a public field that callers can assign freely and that
// reading leaves as found.
double Book::normalizedProgress() const
{
    return ReadingProgress::clamped(progress);
}

// Tests the clamped value, and a progress exactly at the threshold already counts as finished.
bool Book::isFinished() const
{
    return normalizedProgress() >= ReadingProgress::finishedThreshold;
}

// Goes through the text so that both forms share one list of keys. An exception from encoded()
// leaves through here as well.
QJsonObject Book::toJson() const
{
    return parseJsonObject(encoded());
}

// The keys must match those in fromJson(). Renaming one on this side alone makes saved books lose
// an optional field or, for a required one, fail to load.
QByteArray Book::encoded() const
{
    JsonObjectWriter w("book");
    w.set("id", m_id);
    w.set("title", title);
    w.setOptional("author", author);
    w.set("format", format.rawValue());
    w.set("fileName", fileName);
    w.set("addedAt", addedAt);
    w.setOptional("lastOpenedAt", lastOpenedAt);
    w.set("progress", progress);
    w.set("location", location);
    w.setOptional("totalLocations", totalLocations);
    w.setOptional("epubLocator", epubLocator);
    // Each element supplies its own JSON text, so the layout of a bookmark or note stays in its
    // own class.
    w.setJson("bookmarks", jsonArray(bookmarks, [](const Bookmark &b) { return b.encoded(); }));
    w.setJson("notes", jsonArray(notes, [](const ReadingNote &n) { return n.encoded(); }));
    w.setOptional("coverFileName", coverFileName);
    w.setOptional("contentHash", contentHash);
    w.setOptional("metadataUpdatedAt", metadataUpdatedAt);
    // rawValue() needs an actual encoding, so the key is written only when one is set.
    if (textEncoding)
        w.set("textEncoding", textEncoding->rawValue());
    return w.bytes();
}

Book Book::fromJson(const QJsonValue &value)
{
    return fromJson(JsonValue::fromQt(value));
}

Book Book::fromJson(const JsonValue &value)
{
    const JsonObjectReader r(value, "book");
    const QUuid id = r.requiredUuid("id");
    QString title = r.requiredString("title");
    // The code relies on r.fail() not returning: *format is read further down without a second
    // test.
    const auto format = BookFormat::fromRawValue(r.requiredString("format"));
    if (!format)
        r.fail("format", "unknown format");
    QString fileName = r.requiredString("fileName");
    const Date addedAt = r.requiredDate("addedAt");

    std::optional<TextEncoding> encoding;
    // A missing encoding is accepted, but a name that is present and unknown rejects the whole
    // book instead of being dropped.
    if (const auto raw = r.optionalString("textEncoding")) {
        encoding = TextEncoding::fromRawValue(*raw);
        if (!encoding)
            r.fail("textEncoding", "unknown encoding");
    }
    QList<Bookmark> bookmarks;
    // A missing array leaves the list empty. Nothing here catches an exception from an element, so
    // one bad bookmark abandons the whole book; notes behave the same way.
    if (const auto array = r.optionalArray("bookmarks")) {
        bookmarks.reserve(array->size());
        for (const JsonValue &v : *array)
            bookmarks.append(Bookmark::fromJson(v));
    }
    QList<ReadingNote> notes;
    if (const auto array = r.optionalArray("notes")) {
        notes.reserve(array->size());
        for (const JsonValue &v : *array)
            notes.append(ReadingNote::fromJson(v));
    }
    // Missing progress and location become 0, while a missing totalLocations stays absent. C++
    // does not fix the order in which arguments are evaluated, so with several bad optional fields
    // the one reported first may vary.
    return Book(id, std::move(title), r.optionalString("author"), *format, std::move(fileName),
        addedAt, r.optionalDate("lastOpenedAt"), r.optionalDouble("progress").value_or(0),
        r.optionalInt64("location").value_or(0), r.optionalInt64("totalLocations"),
        r.optionalString("epubLocator"), std::move(bookmarks), std::move(notes),
        r.optionalString("coverFileName"), r.optionalString("contentHash"),
        r.optionalDate("metadataUpdatedAt"), encoding);
}

QByteArray Book::encodeList(const QList<Book> &books)
{
    return jsonArray(books, [](const Book &b) { return b.encoded(); });
}

// All or nothing: one unreadable book loses the whole list. An empty array gives an empty list,
// while any other top-level value is an error.
QList<Book> Book::decodeList(const QByteArray &bytes)
{
    const JsonValue array = JsonValue::parse(bytes);
    if (!array.isArray())
        throw JsonError::decoding(QStringLiteral("top level: not an array"));
    QList<Book> books;
    books.reserve(qsizetype(array.items().size()));
    for (const JsonValue &v : array.items())
        books.append(fromJson(v));
    return books;
}

// Progress is compared exactly and unclamped. Text fields, optional ones included, go through
// textEquals instead of ==.
bool operator==(const Book &a, const Book &b)
{
    return a.m_id == b.m_id && textEquals(a.title, b.title) && textEquals(a.author, b.author)
        && a.format == b.format && textEquals(a.fileName, b.fileName) && a.addedAt == b.addedAt
        && a.lastOpenedAt == b.lastOpenedAt && a.progress == b.progress && a.location == b.location
        && a.totalLocations == b.totalLocations && textEquals(a.epubLocator, b.epubLocator)
        && a.bookmarks == b.bookmarks && a.notes == b.notes
        && textEquals(a.coverFileName, b.coverFileName) && textEquals(a.contentHash, b.contentHash)
        && a.metadataUpdatedAt == b.metadataUpdatedAt && a.textEncoding == b.textEncoding;
}

// Takes in the same fields as operator==. A field hashed here but not compared there would let
// equal books hash differently and be missed in a QSet or QHash.
size_t qHash(const Book &book, size_t seed)
{
    seed = hashField(seed, book.id());
    seed = hashField(seed, book.title);
    seed = hashField(seed, book.author);
    seed = hashField(seed, book.format);
    seed = hashField(seed, book.fileName);
    seed = hashField(seed, book.addedAt);
    seed = hashField(seed, book.lastOpenedAt);
    seed = hashField(seed, book.progress);
    seed = hashField(seed, book.location);
    seed = hashField(seed, book.totalLocations);
    seed = hashField(seed, book.epubLocator);
    seed = hashField(seed, book.bookmarks);
    seed = hashField(seed, book.notes);
    seed = hashField(seed, book.coverFileName);
    seed = hashField(seed, book.contentHash);
    seed = hashField(seed, book.metadataUpdatedAt);
    return hashField(seed, book.textEncoding);
}

} // namespace quillmere

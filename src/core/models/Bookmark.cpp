/*
 * Builds, encodes, decodes and compares a saved position. The public constructor clamps progress,
 * while fromJson() uses the private Unchecked one and fills the fields itself, so saved values
 * survive reading unaltered. toJson() is derived from encoded(), which holds the list of keys.
 */
#include "Bookmark.h"

#include "ReadingProgress.h"
#include "RecordEquality.h"
#include "StrictJson.h"

namespace quillmere {

Bookmark::Bookmark(const QUuid &id, Date createdAt, QString title, double progress,
    std::optional<qint64> location, std::optional<QString> epubLocator)
    : title(std::move(title))
    , progress(ReadingProgress::clamped(progress))
    , location(location)
    , epubLocator(std::move(epubLocator))
    , m_id(id)
    , m_createdAt(createdAt)
{
}

// The tag argument selects this overload. The id and creation time must be given here because they
// have no setters; the caller assigns the public fields afterwards.
Bookmark::Bookmark(Unchecked, const QUuid &id, Date createdAt)
    : progress(0)
    , m_id(id)
    , m_createdAt(createdAt)
{
}

double Bookmark::normalizedProgress() const
{
    return ReadingProgress::clamped(progress);
}

QJsonObject Bookmark::toJson() const
{
    return parseJsonObject(encoded());
}

QByteArray Bookmark::encoded() const
{
    JsonObjectWriter w("bookmark");
    w.set("id", m_id);
    w.set("createdAt", m_createdAt);
    w.set("title", title);
    w.set("progress", progress);
    w.setOptional("location", location);
    w.setOptional("epubLocator", epubLocator);
    return w.bytes();
}

Bookmark Bookmark::fromJson(const QJsonValue &value)
{
    return fromJson(JsonValue::fromQt(value));
}

Bookmark Bookmark::fromJson(const JsonValue &value)
{
    const JsonObjectReader r(value, "bookmark");
    // Reading stores values as found: no clamping.
    Bookmark b(Unchecked{}, r.requiredUuid("id"), r.requiredDate("createdAt"));
    b.title = r.requiredString("title");
    // Progress is required here, unlike in a book; only location and epubLocator may be missing.
    b.progress = r.requiredDouble("progress");
    b.location = r.optionalInt64("location");
    b.epubLocator = r.optionalString("epubLocator");
    return b;
}

// Progress is compared as stored, so two bookmarks can differ although their normalizedProgress()
// is the same.
bool operator==(const Bookmark &a, const Bookmark &b)
{
    return a.m_id == b.m_id && a.m_createdAt == b.m_createdAt && textEquals(a.title, b.title)
        && a.progress == b.progress && a.location == b.location
        && textEquals(a.epubLocator, b.epubLocator);
}

// Hash only fields that operator== compares, or equal bookmarks could get different hashes.
size_t qHash(const Bookmark &bookmark, size_t seed)
{
    seed = hashField(seed, bookmark.id());
    seed = hashField(seed, bookmark.createdAt());
    seed = hashField(seed, bookmark.title);
    seed = hashField(seed, bookmark.progress);
    seed = hashField(seed, bookmark.location);
    return hashField(seed, bookmark.epubLocator);
}

} // namespace quillmere

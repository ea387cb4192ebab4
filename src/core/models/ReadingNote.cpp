/*
 * Builds notes and highlights, converts them to and from JSON, and compares and hashes them. The
 * public constructor tidies its input: it trims text, drops blank optional text, clamps progress
 * and discards an incomplete text range. fromJson() bypasses that through the Unchecked
 * constructor and copies the fields as stored, so the query methods also have to cope with values
 * the public constructor never produces. encoded() is the single writer, and toJson() parses its
 * output.
 */
#include "ReadingNote.h"

#include "ReadingProgress.h"
#include "RecordEquality.h"
#include "StrictJson.h"

#include <QJsonArray>

namespace quillmere {

// Folds blank text into an absent value: "  a " becomes "a", and a string of spaces becomes
// nullopt.
static std::optional<QString> trimmedOrAbsent(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString t = text->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// The selection locator is trimmed to absent because a blank one would otherwise count as a
// highlight in hasHighlight(). epubLocator is stored as given.
ReadingNote::ReadingNote(Fields fields)
    : quote(trimmedOrAbsent(fields.quote))
    , note(fields.note.trimmed())
    , progress(ReadingProgress::clamped(fields.progress))
    , location(fields.location)
    , epubLocator(std::move(fields.epubLocator))
    , pdfHighlights(std::move(fields.pdfHighlights))
    , epubSelectionLocator(trimmedOrAbsent(fields.epubSelectionLocator))
    , color(fields.color)
    , m_id(fields.id)
    , m_createdAt(fields.createdAt)
{
    // The range is kept as a pair or not at all. Location 120 with length 5 is stored; with length
    // 0, or with either part missing, both stay absent.
    if (fields.textRangeLocation && fields.textRangeLength && *fields.textRangeLength >= 1) {
        textRangeLocation = fields.textRangeLocation;
        textRangeLength = fields.textRangeLength;
    }
    // An empty list becomes no list, so encoded() leaves the key out for a note built this way.
    if (pdfHighlights && pdfHighlights->isEmpty())
        pdfHighlights.reset();
}

ReadingNote::ReadingNote(Unchecked, const QUuid &id, Date createdAt)
    : progress(0)
    , color(HighlightColor::yellow)
    , m_id(id)
    , m_createdAt(createdAt)
{
}

double ReadingNote::normalizedProgress() const
{
    return ReadingProgress::clamped(progress);
}

// Looks at text only, so a note that has just a highlight is empty by this test. The quote's
// content is checked as well as its presence, since a decoded quote can be an empty string.
bool ReadingNote::isEmpty() const
{
    return (!quote || quote->isEmpty()) && note.isEmpty();
}

// One kind of highlight is enough. The line list is tested for content because decoding can leave
// an empty one.
bool ReadingNote::hasHighlight() const
{
    return textRangeLocation.has_value() || (pdfHighlights && !pdfHighlights->isEmpty())
        || epubSelectionLocator.has_value();
}

QJsonObject ReadingNote::toJson() const
{
    return parseJsonObject(encoded());
}

QByteArray ReadingNote::encoded() const
{
    JsonObjectWriter w("note");
    w.set("id", m_id);
    w.set("createdAt", m_createdAt);
    w.setOptional("quote", quote);
    w.set("note", note);
    w.set("progress", progress);
    w.setOptional("location", location);
    w.setOptional("epubLocator", epubLocator);
    w.setOptional("textRangeLocation", textRangeLocation);
    w.setOptional("textRangeLength", textRangeLength);
    // A list that was empty when read is written back as an empty array, which keeps it distinct
    // from a missing key.
    if (pdfHighlights) {
        w.setJson("pdfHighlights",
            jsonArray(*pdfHighlights, [](const PDFHighlightLine &line) { return line.encoded(); }));
    }
    w.setOptional("epubSelectionLocator", epubSelectionLocator);
    w.set("color", color.rawValue());
    return w.bytes();
}

ReadingNote ReadingNote::fromJson(const QJsonValue &value)
{
    return fromJson(JsonValue::fromQt(value));
}

// Only id and createdAt are required. Missing note text becomes an empty string and missing
// progress becomes 0.
ReadingNote ReadingNote::fromJson(const JsonValue &value)
{
    const JsonObjectReader r(value, "note");
    // Reading applies none of the constructor's rules.
    ReadingNote n(Unchecked{}, r.requiredUuid("id"), r.requiredDate("createdAt"));
    n.quote = r.optionalString("quote");
    n.note = r.optionalString("note").value_or(QString());
    n.progress = r.optionalDouble("progress").value_or(0);
    n.location = r.optionalInt64("location");
    n.epubLocator = r.optionalString("epubLocator");
    n.textRangeLocation = r.optionalInt64("textRangeLocation");
    n.textRangeLength = r.optionalInt64("textRangeLength");
    if (const auto lines = r.optionalArray("pdfHighlights")) {
        QList<PDFHighlightLine> list;
        list.reserve(lines->size());
        for (const JsonValue &line : *lines)
            list.append(PDFHighlightLine::fromJson(line));
        n.pdfHighlights = std::move(list);
    }
    n.epubSelectionLocator = r.optionalString("epubSelectionLocator");
    // A missing colour keeps the yellow set by the Unchecked constructor. An unknown name rejects
    // the note, and with it the book being read.
    if (const auto color = r.optionalString("color")) {
        const auto parsed = HighlightColor::fromRawValue(*color);
        if (!parsed)
            r.fail("color", "unknown colour");
        n.color = *parsed;
    }
    return n;
}

// Compares fields as stored, so a note built by the public constructor can differ from a decoded
// one whose progress was never clamped.
bool operator==(const ReadingNote &a, const ReadingNote &b)
{
    return a.m_id == b.m_id && a.m_createdAt == b.m_createdAt && textEquals(a.quote, b.quote)
        && textEquals(a.note, b.note) && a.progress == b.progress && a.location == b.location
        && textEquals(a.epubLocator, b.epubLocator) && a.textRangeLocation == b.textRangeLocation
        && a.textRangeLength == b.textRangeLength && a.pdfHighlights == b.pdfHighlights
        && textEquals(a.epubSelectionLocator, b.epubSelectionLocator) && a.color == b.color;
}

// Takes in the same fields as operator==; a field added here but not there would let equal notes
// hash differently.
size_t qHash(const ReadingNote &note, size_t seed)
{
    seed = hashField(seed, note.id());
    seed = hashField(seed, note.createdAt());
    seed = hashField(seed, note.quote);
    seed = hashField(seed, note.note);
    seed = hashField(seed, note.progress);
    seed = hashField(seed, note.location);
    seed = hashField(seed, note.epubLocator);
    seed = hashField(seed, note.textRangeLocation);
    seed = hashField(seed, note.textRangeLength);
    seed = hashField(seed, note.pdfHighlights);
    seed = hashField(seed, note.epubSelectionLocator);
    return hashField(seed, note.color);
}

} // namespace quillmere

/*
 * Holds one highlighted line as a page index and a rectangle, and converts it to and from JSON.
 * encoded() writes the text and toJson() parses that into an object. ReadingNote calls encoded()
 * and fromJson() for each line in its list.
 */
#include "PDFHighlightLine.h"

#include "RecordEquality.h"
#include "StrictJson.h"

namespace quillmere {

// Nothing is checked or adjusted: the page index and the rectangle are kept exactly as given.
PDFHighlightLine::PDFHighlightLine(
    qint64 pageIndex, double x, double y, double width, double height)
    : m_pageIndex(pageIndex)
    , m_x(x)
    , m_y(y)
    , m_width(width)
    , m_height(height)
{
}

QJsonObject PDFHighlightLine::toJson() const
{
    return parseJsonObject(encoded());
}

QByteArray PDFHighlightLine::encoded() const
{
    JsonObjectWriter w("pdfHighlight");
    w.set("pageIndex", m_pageIndex);
    w.set("x", m_x);
    w.set("y", m_y);
    w.set("width", m_width);
    w.set("height", m_height);
    return w.bytes();
}

PDFHighlightLine PDFHighlightLine::fromJson(const QJsonValue &value)
{
    return fromJson(JsonValue::fromQt(value));
}

// All five keys are required, and an error in one line also ends the reading of the note that
// contains it.
PDFHighlightLine PDFHighlightLine::fromJson(const JsonValue &value)
{
    const JsonObjectReader r(value, "pdfHighlight");
    return PDFHighlightLine(r.requiredInt64("pageIndex"), r.requiredDouble("x"),
        r.requiredDouble("y"), r.requiredDouble("width"), r.requiredDouble("height"));
}

// Coordinates are compared exactly, with no tolerance for rounding.
bool operator==(const PDFHighlightLine &a, const PDFHighlightLine &b)
{
    return a.m_pageIndex == b.m_pageIndex && a.m_x == b.m_x && a.m_y == b.m_y
        && a.m_width == b.m_width && a.m_height == b.m_height;
}

size_t qHash(const PDFHighlightLine &line, size_t seed)
{
    seed = hashField(seed, line.pageIndex());
    seed = hashField(seed, line.x());
    seed = hashField(seed, line.y());
    seed = hashField(seed, line.width());
    return hashField(seed, line.height());
}

} // namespace quillmere

#pragma once

#include <QColor>
#include <QVariantList>
#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace quillmere {

// A range of the text painted behind the glyphs. Location and length come from stored notes,
// so they are checked against the text before use.
struct BookTextHighlight
{
    qint64 location = 0;
    qint64 length = 0;
    QColor color;

    // The part of [location, location + length) inside a text of textLength units, as
    // (start, length); nothing when no unit of it is inside. A range reaching before the text
    // loses the units before it rather than being moved onto text it never covered.
    static std::optional<std::pair<qint64, qint64>> cut(
        qint64 location, qint64 length, qint64 textLength)
    {
        if (length <= 0 || textLength <= 0 || location >= textLength)
            return std::nullopt;
        qint64 end;
        if (__builtin_add_overflow(location, length, &end))
            end = std::numeric_limits<qint64>::max();
        const qint64 start = std::max<qint64>(location, 0);
        end = std::min(end, textLength);
        if (end <= start)
            return std::nullopt;
        return std::make_pair(start, end - start);
    }

    // The form QML hands over, each entry {location, length, color}. An entry whose location or
    // length is not a finite number is left out.
    static QVariantList toVariantList(const std::vector<BookTextHighlight> &highlights);
    static std::vector<BookTextHighlight> fromVariantList(const QVariantList &list);

    bool operator==(const BookTextHighlight &other) const = default;
};

} // namespace quillmere

#pragma once

#include <QColor>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace quillmere {

// A range of the text painted behind the glyphs. Location and length come from stored notes,
// so they are checked against the text before use.
struct BookTextHighlight
{
    qint64 location = 0;
    qint64 length = 0;
    QColor color;

    // The part of the range inside a text of textLength units as (start, length); nothing when
    // no unit of it is inside.
    static std::optional<std::pair<qint64, qint64>> cut(
        qint64 location, qint64 length, qint64 textLength)
    {
        qint64 start = std::min(textLength, location);
        if (start < 0)
            start = 0;
        const qint64 cutLength = std::min(textLength - start, length);
        if (cutLength <= 0)
            return std::nullopt;
        return std::make_pair(start, cutLength);
    }

    bool operator==(const BookTextHighlight &other) const = default;
};

} // namespace quillmere

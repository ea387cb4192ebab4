#pragma once

#include "HighlightColor.h"

#include <QtGlobal>

namespace quillmere {

// One range of the book text to paint, in UTF-16 units. Taken from a note as stored: the view
// cuts it to the text or skips it.
struct TxtTextHighlight
{
    qint64 location = 0;
    qint64 length = 0;
    HighlightColor color = HighlightColor::yellow;

    friend bool operator==(const TxtTextHighlight &a, const TxtTextHighlight &b)
    {
        return a.location == b.location && a.length == b.length
            && HighlightColor::Value(a.color) == HighlightColor::Value(b.color);
    }
};

} // namespace quillmere

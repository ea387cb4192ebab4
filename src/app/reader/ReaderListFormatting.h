#pragma once

#include "Date.h"

#include <QString>

namespace quillmere {

// The percentages and dates of the notes and bookmarks lists.
class ReaderListFormatting
{
public:
    ReaderListFormatting() = delete;

    // A stored fraction as a whole percentage 0...100: not finite or not above 0 gives 0, above 1
    // counts as 1, halves round away from zero.
    static int wholePercent(double fraction);
    // "13%", a translation key with the number filled in.
    static QString percentText(double fraction);
    // Month, day, hour and minute in the Chinese form ICU makes of "MMM d HH:mm", in the
    // machine's time zone.
    static QString dateText(Date date);
};

} // namespace quillmere

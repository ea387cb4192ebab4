#pragma once

#include "Date.h"

#include <QString>

namespace quillmere {

// The dates of the notes and bookmarks lists.
class ReaderListFormatting
{
public:
    ReaderListFormatting() = delete;

    // Month, day, hour and minute in the Chinese form ICU makes of "MMM d HH:mm", in the
    // machine's time zone.
    static QString dateText(Date date);
};

} // namespace quillmere

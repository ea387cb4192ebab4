#pragma once

#include <QString>

namespace quillmere {

// One hit of an in-book search: its place in the result list, the matched range in UTF-16 units
// of the searched text, and the context shown for it.
struct TextSearchResult
{
    struct Range
    {
        qsizetype location = 0;
        qsizetype length = 0;

        friend bool operator==(const Range &, const Range &) = default;
    };

    qsizetype id = 0;
    Range range;
    QString snippet;

    friend bool operator==(const TextSearchResult &, const TextSearchResult &) = default;
};

} // namespace quillmere

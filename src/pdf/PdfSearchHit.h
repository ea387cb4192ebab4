#pragma once

#include <QString>

namespace quillmere {

// One occurrence of a searched text: characters [from, to) of a page's text.
struct PdfSearchHit
{
    int page = 0;
    int from = 0;
    int to = 0;
    // The characters as the page has them.
    QString text;

    friend bool operator==(const PdfSearchHit &, const PdfSearchHit &) = default;
};

} // namespace quillmere

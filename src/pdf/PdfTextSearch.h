#pragma once

#include "PdfSearchHit.h"

#include <QList>
#include <QString>

#include <functional>

namespace quillmere {

class PdfDocument;

// Case-insensitive search over the page text, in page order. Safe on a worker as long as the
// document is used by that worker alone.
namespace PdfTextSearch {

inline constexpr int maximumHits = 200;

struct Outcome
{
    QList<PdfSearchHit> hits;
    bool cancelled = false;
};

// The query is trimmed; an empty one finds nothing. Hits never overlap. A Chinese sentence
// broken over two lines is found across the break. `cancelled` is asked
// before every page; once it says yes the search stops and reports itself cancelled. Each page's
// text is read for the search alone and dropped once searched; the document keeps none of it.
Outcome find(const PdfDocument &document, const QString &query, int limit = maximumHits,
    const std::function<bool()> &cancelled = {});

// The same over a document of its own, opened from the file.
Outcome findInFile(const QString &filePath, const QString &query, int limit = maximumHits,
    const std::function<bool()> &cancelled = {});

} // namespace PdfTextSearch

} // namespace quillmere

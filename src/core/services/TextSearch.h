#pragma once

#include "TextSearchResult.h"

#include <QList>
#include <QString>

namespace quillmere {

// The in-book search: case-insensitive, no other folding, hits never overlap. Pure and safe on
// any thread.
class TextSearch
{
public:
    TextSearch() = delete;

    // Up to maxResults hits of the trimmed query in text order, each with up to contextLength
    // units of context on either side (contextLength must not be negative).
    static QList<TextSearchResult> find(
        const QString &query, const QString &text, qsizetype maxResults, qsizetype contextLength);
};

} // namespace quillmere

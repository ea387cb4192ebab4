#pragma once

#include "TextSearchResult.h"

#include <QList>
#include <QString>

#include <functional>

namespace quillmere {

// The in-book search: case-insensitive and canonically equivalent (a precomposed "é" finds "e"
// with a combining accent and the other way round), no other folding; a hit never splits a
// character as the reader sees it, and hits never overlap. Linear in the text. Pure and safe on
// any thread.
class TextSearch
{
public:
    using Cancelled = std::function<bool()>;

    TextSearch() = delete;

    // Up to maxResults hits of the trimmed query in text order, each with up to contextLength
    // units of context on either side (contextLength must not be negative). A cancelled search
    // stops early with the hits found so far.
    static QList<TextSearchResult> find(const QString &query, const QString &text,
        qsizetype maxResults, qsizetype contextLength, const Cancelled &cancelled = {});
};

} // namespace quillmere

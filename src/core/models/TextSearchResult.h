#pragma once

#include <QString>

namespace quillmere {

// One hit of an in-book search: its place in the result list, the matched range in UTF-16 units
// of the searched text, and the line of context shown for it.
class TextSearchResult
{
public:
    struct Range
    {
        qsizetype location = 0;
        qsizetype length = 0;

        qsizetype end() const { return location + length; }
        friend bool operator==(const Range &, const Range &) = default;
    };

    TextSearchResult(qsizetype id, Range range, QString snippet)
        : m_id(id)
        , m_range(range)
        , m_snippet(std::move(snippet))
    {
    }

    qsizetype id() const { return m_id; }
    Range range() const { return m_range; }
    const QString &snippet() const { return m_snippet; }

    friend bool operator==(const TextSearchResult &, const TextSearchResult &) = default;

private:
    qsizetype m_id;
    Range m_range;
    QString m_snippet;
};

} // namespace quillmere

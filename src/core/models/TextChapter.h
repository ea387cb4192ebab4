#pragma once

#include <QHashFunctions>
#include <QString>

namespace quillmere {

// A chapter heading found in a book's text: its trimmed line and where that line starts, in
// UTF-16 units of the text it was found in. The location is also its identity.
class TextChapter
{
public:
    TextChapter(QString title, qsizetype location)
        : m_title(std::move(title))
        , m_location(location)
    {
    }

    const QString &title() const { return m_title; }
    qsizetype location() const { return m_location; }
    qsizetype id() const { return m_location; }

    friend bool operator==(const TextChapter &, const TextChapter &) = default;

private:
    QString m_title;
    qsizetype m_location;
};

inline size_t qHash(const TextChapter &chapter, size_t seed = 0) noexcept
{
    return qHashMulti(seed, chapter.title(), chapter.location());
}

} // namespace quillmere

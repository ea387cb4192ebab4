#pragma once

#include <QHashFunctions>
#include <QString>

namespace quillmere {

// A chapter heading found in a book's text: its trimmed line and where that line starts, in
// UTF-16 units of the text it was found in. The location is also its identity.
struct TextChapter
{
    QString title;
    qsizetype location = 0;

    qsizetype id() const { return location; }

    friend bool operator==(const TextChapter &, const TextChapter &) = default;
};

inline size_t qHash(const TextChapter &chapter, size_t seed = 0) noexcept
{
    return qHashMulti(seed, chapter.title, chapter.location);
}

} // namespace quillmere

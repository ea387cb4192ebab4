#pragma once

#include <QString>

#include <utility>

namespace quillmere {

// The word around an offset by ICU's word breaks, which know Chinese words, not only single Han
// characters.
class TextWordBoundary
{
public:
    // [start, end) of the word holding offset; an empty range at offset when there is none.
    static std::pair<qint64, qint64> wordAt(const QString &text, qint64 offset);
};

} // namespace quillmere

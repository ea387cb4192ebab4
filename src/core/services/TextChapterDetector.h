#pragma once

#include "TextChapter.h"

#include <QList>
#include <QString>

namespace quillmere {

// Finds the short heading lines of a book (第一章, 序言, Chapter 3, 一、…) for its chapter list.
// Pure and safe on any thread.
class TextChapterDetector
{
public:
    // A heading has at most this many user-perceived characters once trimmed.
    static constexpr int maximumTitleLength = 50;

    TextChapterDetector() = delete;

    // The headings in text order, located at the start of their lines.
    static QList<TextChapter> detect(const QString &text);
};

} // namespace quillmere

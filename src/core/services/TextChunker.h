#pragma once

#include <QString>
#include <QStringList>

namespace quillmere {

// Tidies decoded text: LF line ends, no trailing spaces or tabs, single blank lines between
// paragraphs and none at either end. Pure and safe on any thread.
class TextChunker
{
public:
    TextChunker() = delete;

    static QString normalize(const QString &text);
    // The normalised text's non-blank lines, trimmed of horizontal whitespace.
    static QStringList paragraphs(const QString &text);
};

} // namespace quillmere

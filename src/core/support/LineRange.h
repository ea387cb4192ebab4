#pragma once

#include <QStringView>

namespace quillmere {

// The line holding a position: from its first unit up to and including its terminator (LF, CR,
// CR LF as one, U+0085, U+2028 or U+2029).
struct LineRange
{
    qsizetype start = 0;
    qsizetype end = 0;

    qsizetype length() const { return end - start; }
};

LineRange lineRange(QStringView text, qsizetype position);

} // namespace quillmere

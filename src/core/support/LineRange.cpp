/*
 * Finds a line by scanning outwards from the position in both directions, so the cost follows the
 * line's length, not the text's.
 */
#include "LineRange.h"

#include <algorithm>

namespace quillmere {

namespace {

bool isLineTerminator(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

} // namespace

LineRange lineRange(QStringView text, qsizetype position)
{
    const qsizetype n = text.size();
    // Past a final terminator the line is empty: "a\n" at 2 gives {2, 2}.
    position = std::clamp<qsizetype>(position, 0, n);
    const char16_t *p = text.utf16();

    qsizetype start = position;
    // The LF of a CR LF belongs to the line that the CR ends.
    if (start > 0 && start < n && p[start] == u'\n' && p[start - 1] == u'\r')
        --start;
    while (start > 0 && !isLineTerminator(p[start - 1]))
        --start;

    // Starting on the LF of "a\r\n" still gives {0, 3}.
    qsizetype end = position;
    while (end < n && !isLineTerminator(p[end]))
        ++end;
    if (end < n) {
        if (p[end] == u'\r' && end + 1 < n && p[end + 1] == u'\n')
            end += 2;
        else
            ++end;
    }
    return { start, end };
}

} // namespace quillmere

/*
 * Tests one code point against a fixed set, with the run U+2000 to U+200B handled as a range.
 */
#include "Whitespace.h"

namespace quillmere {

bool isHorizontalWhitespace(char32_t c)
{
    switch (c) {
    case 0x0009:
    case 0x0020:
    case 0x00A0:
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200B;
    }
}

} // namespace quillmere

#pragma once

#include "TextEncoding.h"

#include <QString>

namespace quillmere {

// The result of decoding a TXT file: its whole text (not yet normalised) and the encoding used.
struct DecodedTextFile
{
    QString text;
    TextEncoding encoding = TextEncoding::utf8;

    QString encodingName() const { return encoding.displayName(); }

    friend bool operator==(const DecodedTextFile &a, const DecodedTextFile &b)
    {
        return a.encoding == b.encoding && a.text == b.text;
    }
};

} // namespace quillmere

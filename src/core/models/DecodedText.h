#pragma once

#include <QString>

namespace quillmere {

// The result of decoding one whole buffer: the text and the name of the encoding used.
struct DecodedText
{
    QString text;
    QString encodingName;

    friend bool operator==(const DecodedText &, const DecodedText &) = default;
};

} // namespace quillmere

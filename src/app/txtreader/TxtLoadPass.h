#pragma once

#include "DecodedTextFile.h"
#include "TextDecoder.h"
#include "TextEncoding.h"
#include "TxtLoadOutcome.h"

#include <QString>

#include <functional>
#include <optional>

namespace quillmere {

// Decodes, tidies and scans one TXT book. Touches no shared state, so it runs on a worker.
class TxtLoadPass
{
public:
    // The file decoder; replaced in tests. Throws what TextDecoder::decodeFile throws.
    using Decoder = std::function<DecodedTextFile(
        const QString &path, std::optional<TextEncoding> forced, const TextDecoder::Progress &)>;

    TxtLoadPass() = delete;

    static Decoder fileDecoder();

    // An absent path (a stored name that may not be joined to the books folder) reads as a
    // file that cannot be read. Never throws.
    static TxtLoadOutcome run(const std::optional<QString> &path,
        std::optional<TextEncoding> forcedEncoding, const Decoder &decoder,
        const TextDecoder::Progress &progress);

    static QString unreadableMessage();
    static QString emptyTextMessage();
};

} // namespace quillmere

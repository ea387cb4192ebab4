/*
 * Takes one book through decoding, normalising, a blank test and chapter detection, and returns
 * either the finished text or a message. Exceptions are turned into messages inside run(), so the
 * caller has only errorMessage to test.
 */
#include "TxtLoadPass.h"

#include "TextChapterDetector.h"
#include "TextChunker.h"
#include "TextDecodingError.h"

#include <QCoreApplication>

#include <algorithm>
#include <exception>

namespace quillmere {

TxtLoadPass::Decoder TxtLoadPass::fileDecoder()
{
    return [](const QString &path, std::optional<TextEncoding> forced,
               const TextDecoder::Progress &progress) {
        return TextDecoder::decodeFile(path, forced, progress);
    };
}

QString TxtLoadPass::unreadableMessage()
{
    return QCoreApplication::translate("TxtReader", "这个 TXT 文件读不出来。");
}

// Covers a text of no length as well, since the all_of test in run() holds for an empty range.
QString TxtLoadPass::emptyTextMessage()
{
    return QCoreApplication::translate("TxtReader", "这个 TXT 文件是空的，或者只有空白内容。");
}

static TxtLoadOutcome failure(QString message)
{
    TxtLoadOutcome outcome;
    outcome.errorMessage = std::move(message);
    return outcome;
}

TxtLoadOutcome TxtLoadPass::run(const std::optional<QString> &path,
    std::optional<TextEncoding> forcedEncoding, const Decoder &decoder,
    const TextDecoder::Progress &progress)
{
    if (!path)
        return failure(TextDecodingError::unreadableFile().localizedDescription());
    try {
        // An empty decoder function means the file decoder.
        DecodedTextFile decoded
            = (decoder ? decoder : fileDecoder())(*path, forcedEncoding, progress);
        QString text = TextChunker::normalize(decoded.text);
        // Lets go of the decoded copy before detection, so a second book-sized string is not held
        // through it. The rest of decoded is still needed for the encoding's name.
        decoded.text.clear();
        // The same test as trimming to nothing, without copying a book-sized string.
        if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); }))
            return failure(emptyTextMessage());
        TxtLoadOutcome outcome;
        // Detection reads the same normalised string that is returned, so chapter locations are
        // positions in the shown text. It has to run before the move below.
        outcome.chapters = TextChapterDetector::detect(text);
        outcome.encodingName = decoded.encodingName();
        outcome.text = std::move(text);
        return outcome;
    } catch (const TextDecodingError &error) {
        const QString description = error.localizedDescription();
        return failure(description.isEmpty() ? unreadableMessage() : description);
    } catch (...) {
        // Anything else, out of memory on a huge file included, is the generic message.
        return failure(unreadableMessage());
    }
}

} // namespace quillmere

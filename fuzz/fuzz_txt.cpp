// TXT books: detection, every forced encoding (streamed at several chunk sizes, which must give
// the whole-buffer text), then the tidying, chapter list and search the reader runs on it.
#include "FuzzSupport.h"

#include "TextChapterDetector.h"
#include "TextChunker.h"
#include "TextDecoder.h"
#include "TextDecodingError.h"
#include "TextSearch.h"

#include <QBuffer>

#include <unicode/brkiter.h>

#include <memory>

using namespace quillmere;

namespace {

std::optional<DecodedTextFile> decodeStreamed(
    const QByteArray &bytes, std::optional<TextEncoding> forced, qsizetype chunkSize)
{
    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    try {
        return TextDecoder::decodeDevice(device, double(bytes.size()), forced, {}, chunkSize);
    } catch (const TextDecodingError &) {
        return std::nullopt;
    }
}

void checkEncodings(const QByteArray &bytes)
{
    for (TextEncoding encoding : TextEncoding::allCases()) {
        // The file decode forgives a little damage, as its whole-buffer counterpart does; where
        // the bytes are valid, both give the strict text.
        const std::optional<DecodedText> whole
            = TextDecoder::decode(QByteArrayView(bytes), std::optional<TextEncoding>(encoding));
        const std::optional<QString> strict = TextDecoder::decode(bytes, encoding, true);
        if (strict) {
            FUZZ_CHECK(whole);
            FUZZ_CHECK(whole->text == *strict);
        }
        for (qsizetype chunkSize : { 1, 2, 3, 5, 64, 4096 }) {
            const std::optional<DecodedTextFile> streamed
                = decodeStreamed(bytes, encoding, chunkSize);
            FUZZ_CHECK(bool(streamed) == bool(whole));
            if (streamed) {
                FUZZ_CHECK(streamed->encoding == encoding);
                FUZZ_CHECK(streamed->text == whole->text);
            }
        }
    }
}

// Search trims its query and never splits a character (as ICU's grapheme rules draw them) and
// matches canonically equivalent text: a line is sure to be found only where it begins and ends
// between characters, and begins with a character that canonical reordering cannot move (a line may
// begin with a mark that belongs to what stands before it).
bool standsAlone(const QString &text, const QString &line)
{
    const QString query = line.trimmed(); // as the search takes it
    if (query.isEmpty())
        return false;
    const qsizetype at = text.indexOf(query);
    if (at < 0 || QChar::combiningClass(query.at(0).unicode()) != 0)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> graphemes(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return false;
    const icu::UnicodeString alias(
        false, reinterpret_cast<const UChar *>(text.constData()), int32_t(text.size()));
    graphemes->setText(alias);
    return graphemes->isBoundary(int32_t(at)) && graphemes->isBoundary(int32_t(at + query.size()));
}

void checkTidying(const QString &text)
{
    const QString tidy = TextChunker::normalize(text);
    // Only one leading U+FEFF goes (a mark the decoder left); a second one is text.
    if (!tidy.startsWith(QChar(0xFEFF)))
        FUZZ_CHECK(TextChunker::normalize(tidy) == tidy);
    FUZZ_CHECK(!tidy.contains(u'\r'));
    FUZZ_CHECK(!tidy.contains(u"\n\n\n"));
    FUZZ_CHECK(!tidy.startsWith(u'\n') && !tidy.endsWith(u'\n'));

    qsizetype previous = -1;
    for (const TextChapter &chapter : TextChapterDetector::detect(tidy)) {
        FUZZ_CHECK(chapter.location > previous && chapter.location < tidy.size());
        // Lines end as the platform's line ranges do: LF, NEL, LINE and PARAGRAPH SEPARATOR.
        FUZZ_CHECK(chapter.location == 0
            || QStringView(u"\n\u0085\u2028\u2029").contains(tidy.at(chapter.location - 1)));
        FUZZ_CHECK(!chapter.title.isEmpty());
        previous = chapter.location;
    }

    // A whole line of the text is always found: the first hit is at or before it.
    const QStringList lines = TextChunker::paragraphs(tidy);
    QStringList queries{ QStringLiteral("第"), QStringLiteral("a") };
    if (!lines.isEmpty())
        queries.prepend(lines.at(qsizetype(text.size()) % lines.size()).left(1000));
    for (const QString &query : queries) {
        const QList<TextSearchResult> results = TextSearch::find(query, tidy, 50, 20);
        FUZZ_CHECK(results.size() <= 50);
        if (&query == &queries.first() && !lines.isEmpty() && !query.trimmed().isEmpty()
            && standsAlone(tidy, query))
            FUZZ_CHECK(!results.isEmpty());
        qsizetype end = 0;
        for (const TextSearchResult &result : results) {
            FUZZ_CHECK(result.range.location >= end && result.range.length > 0);
            end = result.range.location + result.range.length;
            FUZZ_CHECK(end <= tidy.size());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzing::bytesOf(data, size);
    checkEncodings(bytes);

    const std::optional<DecodedText> decoded = TextDecoder::decode(bytes, std::nullopt);
    const std::optional<DecodedTextFile> fromDevice = decodeStreamed(bytes, std::nullopt, 7);
    // The file decode detects from the first 64 KiB, as the whole-buffer one does.
    FUZZ_CHECK(bool(decoded) == bool(fromDevice));
    if (decoded) {
        FUZZ_CHECK(decoded->text == fromDevice->text);
        FUZZ_CHECK(decoded->encodingName == fromDevice->encodingName());
        checkTidying(decoded->text);
    }
    return 0;
}

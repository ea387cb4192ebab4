/*
 * Finds the encoding of a text's bytes and decodes them, from memory or from a device read in
 * chunks. Detection goes from the surest sign to the weakest: a byte order mark, a guess confirmed
 * by decoding, UTF-16 scoring, then a readability contest. Without a mark it judges a head of
 * limited size, and the size of the whole file travels along because the damage forgiven depends
 * on it. Device decoding reads that head, seeks back to the start and streams everything through
 * TextStreamDecoder.
 */
#include "TextDecoder.h"

#include "IcuTextConverter.h"
#include "TextDecoderRepair.h"
#include "TextDecodingError.h"
#include "TextStreamDecoder.h"

#include <QFile>
#include <QIODevice>

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace quillmere {

namespace {

// Scores are shares of readable characters from 0 to 1, before the bonus. A side at 0.88 fails
// alone but passes at 0.93 when the zero bytes speak for it.
constexpr double utf16AcceptanceScore = 0.92;
constexpr double utf16ParityBonus = 0.05;
constexpr qsizetype relativeZeroCountFrom = 100;
constexpr double readabilityAcceptanceScore = 0.90;

// None, not 0, when the data does not start with the encoding's mark or the encoding has no mark.
std::optional<qsizetype> bomLength(TextEncoding encoding, QByteArrayView data)
{
    const QByteArray mark = encoding.byteOrderMark();
    if (mark.isEmpty() || !data.startsWith(mark))
        return std::nullopt;
    return mark.size();
}

// U+FFFD lies outside these ranges, so characters replaced during a repair lower the score. So do
// most control characters.
bool isReadable(char32_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E)
        || (c >= 0xA0 && c <= 0xFF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x2000 && c <= 0x206F)
        || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
}

double readabilityScore(QStringView text)
{
    qsizetype scalars = 0;
    qsizetype readable = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        // A pair counts as one character. A lone half is scored by itself and is not readable.
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            ++i;
        }
        ++scalars;
        if (isReadable(c))
            ++readable;
    }
    // Empty text scores 0, which also avoids dividing by zero.
    return scalars == 0 ? 0.0 : double(readable) / double(scalars);
}

// The text of data with isolated bad sequences as U+FFFD; none when the damage is more than a
// file of fileBytes may have. Detection passes the size of the file its head comes from, so it
// forgives what the decode of the whole file will; a fileBytes of 0 forgives nothing.
std::optional<QString> decodeRepairing(
    QByteArrayView data, TextEncoding encoding, bool stripBOM, qint64 fileBytes)
{
    if (stripBOM) {
        if (const auto mark = bomLength(encoding, data))
            data = data.sliced(*mark);
    }
    TextRepairingConverter converter(encoding.converterName());
    if (!converter.isValid())
        return std::nullopt;
    QString text;
    converter.append(data, true, text);
    if (!converter.damage().isAllowedIn(fileBytes))
        return std::nullopt;
    // One leading U+FEFF is removed here even when stripBOM is false.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Decodes the safe prefix, forgiving the damage a file of fileBytes may have, and wants some text
// out of it.
bool decodesToText(QByteArrayView data, TextEncoding encoding, qint64 fileBytes)
{
    // A head may end in the middle of a character. Leaving that tail out keeps the cut from
    // counting as damage.
    const qsizetype n = TextDecoder::safePrefixLength(data, encoding);
    if (n < 1)
        return false;
    const std::optional<QString> text = decodeRepairing(data.first(n), encoding, false, fileBytes);
    return text && !text->isEmpty();
}

// The platform guess: a statistical guesser that never looks at text holding a zero byte, and
// whose answer only counts when the bytes really decode in it. A clean reading wins over one
// with forgiven damage: a GB18030 head that is mostly ASCII reads as UTF-8 with a few bad
// sequences, which a large file would forgive.
std::optional<TextEncoding> platformGuess(QByteArrayView head, qint64 fileBytes)
{
    // Text with a zero byte is left to the UTF-16 scoring that follows in detectEncoding().
    if (head.isEmpty() || std::memchr(head.data(), 0, size_t(head.size())))
        return std::nullopt;
    // Forgives nothing, so plain ASCII and intact UTF-8 are settled before the guesser is even
    // created.
    if (decodesToText(head, TextEncoding::utf8, 0))
        return TextEncoding::utf8;

    // The deleter frees the detector on each of the returns below.
    const std::unique_ptr<uchardet, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector)
        return std::nullopt;
    if (uchardet_handle_data(detector.get(), head.data(), size_t(head.size())) != 0)
        return std::nullopt;
    uchardet_data_end(detector.get());
    // Copied while the detector still exists, and in upper case so that the comparisons do not
    // depend on its spelling.
    const QByteArray charset = QByteArray(uchardet_get_charset(detector.get())).toUpper();

    std::optional<TextEncoding> guess;
    if (charset == "UTF-8" || charset == "ASCII")
        guess = TextEncoding::utf8;
    else if (charset == "GB18030")
        guess = TextEncoding::gb18030;
    else if (charset == "BIG5")
        guess = TextEncoding::big5;
    // From here the order matters: the guess without damage, then UTF-8 with damage, then the
    // guess with damage. A charset other than those above leaves `guess` empty, and just the UTF-8
    // test remains.
    if (guess && decodesToText(head, *guess, 0))
        return guess;
    if (decodesToText(head, TextEncoding::utf8, fileBytes))
        return TextEncoding::utf8;
    if (guess && decodesToText(head, *guess, fileBytes))
        return guess;
    return std::nullopt;
}

std::optional<TextEncoding> detectUTF16(QByteArrayView data)
{
    if (data.size() < 2)
        return std::nullopt;
    // Drops an odd last byte, as UTF-16 units take two: 7 bytes become 6.
    const QByteArrayView sample = data.first(data.size() & ~qsizetype(1));

    // A head cut inside a surrogate pair is still that encoding: score the whole characters.
    auto decodeSide = [&](TextEncoding encoding) {
        return TextDecoder::decode(
            sample.first(TextDecoder::safePrefixLength(sample, encoding)), encoding, false);
    };
    const std::optional<QString> little = decodeSide(TextEncoding::utf16LE);
    const std::optional<QString> big = decodeSide(TextEncoding::utf16BE);
    // A side that does not decode scores 0 below; when both fail it is not UTF-16.
    if (!little && !big)
        return std::nullopt;
    double littleScore = little ? readabilityScore(*little) : 0.0;
    double bigScore = big ? readabilityScore(*big) : 0.0;

    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < sample.size(); ++i) {
        // ASCII letters show the byte order: "A" is 41 00 in little endian, with the zero at an
        // odd offset, and 00 41 in big endian, with it at an even one.
        if (sample[i] == 0)
            ++((i % 2 == 0) ? evenZeros : oddZeros);
    }
    const qsizetype zeros = evenZeros + oddZeros;
    // A few stray zeros prove nothing. A 200-byte sample needs more than 200 / 50 = 4 of them, so
    // at least 5; a sample under 100 bytes needs 3.
    const bool significant
        = sample.size() >= relativeZeroCountFrom ? zeros > sample.size() / 50 : zeros >= 3;
    if (significant) {
        if (oddZeros > evenZeros)
            littleScore += utf16ParityBonus;
        else if (evenZeros > oddZeros)
            bigScore += utf16ParityBonus;
    }

    // Equal scores go to little endian.
    if (littleScore >= bigScore && littleScore >= utf16AcceptanceScore)
        return TextEncoding::utf16LE;
    if (bigScore > littleScore && bigScore >= utf16AcceptanceScore)
        return TextEncoding::utf16BE;
    return std::nullopt;
}

std::optional<TextEncoding> detectByReadability(QByteArrayView data, qint64 fileBytes)
{
    std::optional<TextEncoding> best;
    double bestScore = 0.0;
    for (TextEncoding candidate :
        { TextEncoding::utf8, TextEncoding::gb18030, TextEncoding::big5 }) {
        const qsizetype n = TextDecoder::safePrefixLength(data, candidate);
        if (n < 1)
            continue;
        const std::optional<QString> text
            = decodeRepairing(data.first(n), candidate, true, fileBytes);
        if (!text)
            continue;
        const double score = readabilityScore(*text);
        // Strictly greater, so a tie keeps the earlier candidate. Pure ASCII reads the same in all
        // three and stays UTF-8.
        if (!best || score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    if (best && bestScore >= readabilityAcceptanceScore)
        return best;
    return std::nullopt;
}

// Reads until max bytes or the end; -1 on a read error.
qint64 readUpTo(QIODevice &device, char *buffer, qint64 max)
{
    // A device may hand out less than asked before its end, so reading goes on until the buffer is
    // full. A result below max, other than -1, therefore means the end was reached.
    qint64 total = 0;
    while (total < max) {
        const qint64 n = device.read(buffer + total, max - total);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

} // namespace

std::optional<TextEncoding> TextDecoder::detectEncoding(QByteArrayView data)
{
    return detectEncoding(data, data.size());
}

std::optional<TextEncoding> TextDecoder::detectEncoding(QByteArrayView data, qint64 fileBytes)
{
    if (data.isEmpty())
        return TextEncoding::utf8;
    if (data.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::utf8;
    // A mark settles the matter at once, without a trial decode.
    if (data.startsWith("\xFF\xFE"))
        return TextEncoding::utf16LE;
    if (data.startsWith("\xFE\xFF"))
        return TextEncoding::utf16BE;
    const QByteArrayView head = data.first(std::min(data.size(), detectionSampleSize));
    // Raised to at least the bytes at hand, so too small a size from the caller does not shrink
    // the damage allowance.
    fileBytes = std::max<qint64>(fileBytes, data.size());
    if (const auto guess = platformGuess(head, fileBytes))
        return guess;
    if (const auto utf16 = detectUTF16(head))
        return utf16;
    return detectByReadability(head, fileBytes);
}

std::optional<QString> TextDecoder::decode(
    QByteArrayView data, TextEncoding encoding, bool stripBOM)
{
    if (stripBOM) {
        if (const auto mark = bomLength(encoding, data))
            data = data.sliced(*mark);
    }
    QString text;
    IcuTextConverter converter(encoding.converterName());
    // The strict counterpart of decodeRepairing(): when the converter reports failure the whole
    // result is dropped, not repaired. The UTF-16 scoring relies on this to rule out a byte order.
    if (!converter.appendDecoded(data, text))
        return std::nullopt;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

std::optional<DecodedText> TextDecoder::decode(
    QByteArrayView data, std::optional<TextEncoding> forced)
{
    if (data.isEmpty())
        return DecodedText{ QString(), forced.value_or(TextEncoding::utf8).displayName() };
    // A forced encoding skips detection, but the damage limit below still applies to it.
    const std::optional<TextEncoding> encoding = forced ? forced : detectEncoding(data);
    if (!encoding)
        return std::nullopt;
    // Judged on the bytes after the mark, as the file decode judges what it decodes.
    const qint64 textBytes = data.size() - bomLength(*encoding, data).value_or(0);
    std::optional<QString> text = decodeRepairing(data, *encoding, true, textBytes);
    if (!text)
        return std::nullopt;
    return DecodedText{ std::move(*text), encoding->displayName() };
}

// Gives the length of the longest start of the data that does not end inside a character. It looks
// at lengths only; whether the bytes are valid is left to the decoder.
qsizetype TextDecoder::safePrefixLength(QByteArrayView data, TextEncoding encoding)
{
    const qsizetype n = data.size();
    if (n == 0)
        return 0;
    const auto *bytes = reinterpret_cast<const uchar *>(data.data());
    switch (encoding) {
    case TextEncoding::utf8: {
        qsizetype i = 0;
        while (i < n) {
            const uchar b = bytes[i];
            // Bytes that cannot start a sequence count as one, so bad data does not stop the walk.
            // For 41 E4 BD the walk passes 41, finds that E4 needs three bytes where two are left,
            // and returns 1.
            qsizetype length = 1;
            if ((b & 0xE0) == 0xC0)
                length = 2;
            else if ((b & 0xF0) == 0xE0)
                length = 3;
            else if ((b & 0xF8) == 0xF0)
                length = 4;
            if (i + length > n)
                break;
            i += length;
        }
        return i;
    }
    case TextEncoding::gb18030:
    case TextEncoding::big5: {
        const bool fourByteCodes = encoding == TextEncoding::gb18030;
        // The walk has to start at the front: a second byte can have the value of an ASCII letter
        // or of a first byte, so the end alone does not show where characters begin.
        qsizetype i = 0;
        while (i < n) {
            const uchar b = bytes[i];
            if (b < 0x80 || b == 0x80 || b == 0xFF) {
                ++i;
                continue;
            }
            if (i + 1 >= n)
                break;
            qsizetype length = 2;
            // In GB18030 a second byte from 30 to 39 marks a four-byte code, such as 81 30 81 30.
            // Big5 has no such codes.
            if (fourByteCodes && bytes[i + 1] >= 0x30 && bytes[i + 1] <= 0x39)
                length = 4;
            if (i + length > n)
                break;
            i += length;
        }
        return i;
    }
    case TextEncoding::utf16LE:
    case TextEncoding::utf16BE: {
        if (n == 1)
            return 0;
        const qsizetype even = n & ~qsizetype(1);
        const uchar high = encoding == TextEncoding::utf16LE ? bytes[even - 1] : bytes[even - 2];
        // D8 to DB in the high byte is the first half of a surrogate pair whose second half is cut
        // off, so that unit is left out too. In little endian, a sample ending in 3D D8 loses
        // these two bytes.
        return (high & 0xFC) == 0xD8 ? even - 2 : even;
    }
    }
    return 0;
}

DecodedTextFile TextDecoder::decodeFile(
    const QString &path, std::optional<TextEncoding> forcedEncoding, const Progress &progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw TextDecodingError::unreadableFile();
    // A failed stat gives 0 here, which reads as an empty file, as it should.
    const double size = double(file.size());
    return decodeDevice(file, size, forcedEncoding, progress);
}

DecodedTextFile TextDecoder::decodeDevice(QIODevice &device, std::optional<double> size,
    std::optional<TextEncoding> forcedEncoding, const Progress &progress, qsizetype chunkSize)
{
    auto report = [&](double value) {
        if (progress)
            progress(value);
    };
    // Written as a negation so that NaN lands here along with zero and negative sizes. The device
    // is not read at all in this case.
    if (!size || !(*size > 0)) {
        report(1.0);
        return DecodedTextFile{ QString(), forcedEncoding.value_or(TextEncoding::utf8) };
    }

    // Serves both the head and the chunks, so it must hold the larger of the two.
    QByteArray buffer(std::max(chunkSize, detectionSampleSize), Qt::Uninitialized);
    const qint64 headLength = readUpTo(device, buffer.data(), detectionSampleSize);
    // The size promised bytes, so getting none counts as a read failure, not as an empty text.
    if (headLength <= 0)
        throw TextDecodingError::unreadableFile();
    std::optional<TextEncoding> encoding = forcedEncoding;
    if (!encoding)
        encoding = detectEncoding(QByteArrayView(buffer.constData(), headLength), qint64(*size));
    if (!encoding)
        throw TextDecodingError::unknownEncoding();
    // The head was read for detection alone and is decoded again with the rest, so the device must
    // be able to seek.
    if (!device.seek(0))
        throw TextDecodingError::unreadableFile();

    TextStreamDecoder stream(*encoding, qint64(*size));
    QString text;
    qint64 counter = 0;
    // A chunk size of 0 would make the first read return 0, which the loop takes for the end.
    chunkSize = std::max<qsizetype>(chunkSize, 1);
    for (;;) {
        const qint64 n = readUpTo(device, buffer.data(), chunkSize);
        if (n < 0)
            throw TextDecodingError::unreadableFile();
        if (n == 0)
            break;
        stream.decodeAppending(QByteArrayView(buffer.constData(), n), text);
        counter += n;
        // Capped because the device may hold more than the stated size: 110 bytes read of 100
        // still report 1.0.
        report(std::min(double(counter) / *size, 1.0));
    }
    // Must follow the last chunk, so the stream can deal with what it still holds before the text
    // is handed out.
    stream.finishAppending(text);
    report(1.0);
    return DecodedTextFile{ std::move(text), *encoding };
}

} // namespace quillmere

/*
 * Turns a chunked byte stream into text by one of two paths, chosen by the constructor: strict
 * when m_repair is null, lenient otherwise. Both first hold back bytes until a byte-order mark can
 * be recognised. The strict path then cuts each chunk at a character boundary and keeps the tail
 * in m_pending, while the lenient one leaves cut characters to its converter. Finishing is
 * required, since it alone brings out or rejects what is still held.
 */
#include "TextStreamDecoder.h"

#include "TextDecoder.h"
#include "TextDecoderRepair.h"
#include "TextDecodingError.h"

#include <algorithm>

#include <utility>

namespace quillmere {

TextStreamDecoder::TextStreamDecoder(TextEncoding encoding)
    : m_encoding(encoding)
    , m_converter(encoding.converterName())
{
}

TextStreamDecoder::TextStreamDecoder(TextEncoding encoding, qint64 expectedBytes)
    : m_encoding(encoding)
    , m_converter(encoding.converterName())
    , m_repair(std::make_unique<TextRepairingConverter>(encoding.converterName()))
    , m_expectedBytes(expectedBytes)
{
}

// Defaulted here because unique_ptr needs the complete TextRepairingConverter to delete it.
TextStreamDecoder::~TextStreamDecoder() = default;
// Moving hands over the pointer only, so the repairing converter keeps its address and its
// callback context stays valid.
TextStreamDecoder::TextStreamDecoder(TextStreamDecoder &&) noexcept = default;
TextStreamDecoder &TextStreamDecoder::operator=(TextStreamDecoder &&) noexcept = default;

QString TextStreamDecoder::decode(QByteArrayView chunk)
{
    QString text;
    decodeAppending(chunk, text);
    return text;
}

QString TextStreamDecoder::finish()
{
    QString text;
    finishAppending(text);
    return text;
}

void TextStreamDecoder::decodeAppending(QByteArrayView chunk, QString &text)
{
    QByteArray joined;
    QByteArrayView bytes = chunk;
    // bytes becomes a view into joined, which therefore has to live until the function returns.
    if (!m_pending.isEmpty()) {
        joined = std::exchange(m_pending, QByteArray());
        joined.append(chunk);
        bytes = joined;
    }
    if (m_isFirstChunk) {
        const QByteArray mark = m_encoding.byteOrderMark();
        if (!mark.isEmpty()) {
            // With a three-byte mark, a first chunk of two bytes waits here and is tested again
            // once joined to the next.
            if (bytes.size() < mark.size()) {
                m_pending = bytes.toByteArray();
                return;
            }
            if (bytes.startsWith(mark))
                bytes = bytes.sliced(mark.size());
        }
        m_isFirstChunk = false;
    }
    if (m_repair) {
        repairPiece(bytes, false, text);
        return;
    }
    const qsizetype n = TextDecoder::safePrefixLength(bytes, m_encoding);
    // The whole chunk is still the beginning of one character, so all of it waits.
    if (n < 1) {
        m_pending = bytes.toByteArray();
        return;
    }
    m_pending = bytes.sliced(n).toByteArray();
    decodePiece(bytes.first(n), text);
}

void TextStreamDecoder::finishAppending(QString &text)
{
    if (m_isFirstChunk) {
        const QByteArray mark = m_encoding.byteOrderMark();
        if (!mark.isEmpty() && m_pending.startsWith(mark))
            m_pending.remove(0, mark.size());
        m_isFirstChunk = false;
    }
    if (m_repair) {
        // Called even with nothing pending, because the last flag is what makes the converter
        // flush a cut character.
        repairPiece(std::exchange(m_pending, QByteArray()), true, text);
        return;
    }
    if (m_pending.isEmpty())
        return;
    const QByteArray rest = std::exchange(m_pending, QByteArray());
    // A character still incomplete here fails the flushed conversion, so a cut ending throws in
    // strict mode.
    decodePiece(rest, text);
}

void TextStreamDecoder::decodePiece(QByteArrayView bytes, QString &text)
{
    const qsizetype start = text.size();
    if (!m_converter.appendDecoded(bytes, text))
        throw TextDecodingError::invalidData(m_encoding);
    dropStreamStartMark(text, start);
}

void TextStreamDecoder::repairPiece(QByteArrayView bytes, bool last, QString &text)
{
    const qsizetype start = text.size();
    m_fedBytes += bytes.size();
    m_repair->append(bytes, last, text);
    // Before the end, damage is weighed against the expected size: one bad byte in the first 500
    // passes if 1048576 are expected, but would fail against 500. The last call uses the real
    // count, so a stream shorter than expected gets no extra allowance.
    const qint64 total = last ? m_fedBytes : std::max(m_fedBytes, m_expectedBytes);
    if (!m_repair->isValid() || !m_repair->damage().isAllowedIn(total)) {
        text.truncate(start);
        throw TextDecodingError::invalidData(m_encoding);
    }
    dropStreamStartMark(text, start);
}

void TextStreamDecoder::dropStreamStartMark(QString &text, qsizetype start)
{
    // A piece that yields no text leaves the flag set, so the test waits for the first real
    // character.
    if (m_atStreamStart && text.size() > start) {
        m_atStreamStart = false;
        if (text.at(start) == QChar(0xFEFF))
            text.remove(start, 1);
    }
}

} // namespace quillmere

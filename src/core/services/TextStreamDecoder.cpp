#include "TextStreamDecoder.h"

#include "TextDecoder.h"
#include "TextDecodingError.h"

#include <utility>

namespace quillmere {

TextStreamDecoder::TextStreamDecoder(TextEncoding encoding)
    : m_encoding(encoding)
    , m_converter(encoding.converterName())
{
}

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
    if (!m_pending.isEmpty()) {
        joined = std::exchange(m_pending, QByteArray());
        joined.append(chunk);
        bytes = joined;
    }
    if (m_isFirstChunk) {
        const QByteArray mark = m_encoding.byteOrderMark();
        if (!mark.isEmpty()) {
            if (bytes.size() < mark.size()) {
                m_pending = bytes.toByteArray();
                return;
            }
            if (bytes.startsWith(mark))
                bytes = bytes.sliced(mark.size());
        }
        m_isFirstChunk = false;
    }
    const qsizetype n = TextDecoder::safePrefixLength(bytes, m_encoding);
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
    if (m_pending.isEmpty())
        return;
    const QByteArray rest = std::exchange(m_pending, QByteArray());
    decodePiece(rest, text);
}

void TextStreamDecoder::decodePiece(QByteArrayView bytes, QString &text)
{
    const qsizetype start = text.size();
    if (!m_converter.appendDecoded(bytes, text))
        throw TextDecodingError::invalidData(m_encoding);
    if (m_atStreamStart && text.size() > start) {
        m_atStreamStart = false;
        if (text.at(start) == QChar(0xFEFF))
            text.remove(start, 1);
    }
}

} // namespace quillmere

#pragma once

#include "IcuTextConverter.h"
#include "TextEncoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quillmere {

// Decodes one stream of bytes that arrives in chunks of any size: bytes of a character cut by a
// chunk's end wait for the next chunk. Create, feed chunks, finish once.
class TextStreamDecoder
{
public:
    explicit TextStreamDecoder(TextEncoding encoding);

    TextEncoding encoding() const { return m_encoding; }

    // The text decodable so far. Throws TextDecodingError::invalidData.
    QString decode(QByteArrayView chunk);
    // Same, appended to text (which is left unchanged on an error).
    void decodeAppending(QByteArrayView chunk, QString &text);
    // The text of whatever is still pending. Throws TextDecodingError::invalidData.
    QString finish();
    void finishAppending(QString &text);

private:
    void decodePiece(QByteArrayView bytes, QString &text);

    TextEncoding m_encoding;
    IcuTextConverter m_converter;
    QByteArray m_pending;
    bool m_isFirstChunk = true;
    // No text has come out yet, so a leading U+FEFF is still a byte-order mark; later it is text.
    bool m_atStreamStart = true;
};

} // namespace quillmere

#pragma once

#include "IcuTextConverter.h"
#include "TextEncoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace quillmere {

// Decodes one stream of bytes that arrives in chunks of any size: bytes of a character cut by a
// chunk's end wait for the next chunk. Create, feed chunks, finish once.
class TextRepairingConverter;

class TextStreamDecoder
{
public:
    // Strict: any undecodable sequence throws.
    explicit TextStreamDecoder(TextEncoding encoding);
    // Lenient for a stream of about expectedBytes: isolated undecodable sequences and a cut final
    // character become U+FFFD; more damage than that throws, as early as it shows.
    TextStreamDecoder(TextEncoding encoding, qint64 expectedBytes);
    ~TextStreamDecoder();
    TextStreamDecoder(TextStreamDecoder &&) noexcept;
    TextStreamDecoder &operator=(TextStreamDecoder &&) noexcept;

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
    void repairPiece(QByteArrayView bytes, bool last, QString &text);
    void dropStreamStartMark(QString &text, qsizetype start);

    TextEncoding m_encoding;
    IcuTextConverter m_converter;
    QByteArray m_pending;
    bool m_isFirstChunk = true;
    // No text has come out yet, so a leading U+FEFF is still a byte-order mark; later it is text.
    bool m_atStreamStart = true;
    std::unique_ptr<TextRepairingConverter> m_repair;
    qint64 m_expectedBytes = 0;
    qint64 m_fedBytes = 0;
};

} // namespace quillmere

#pragma once

#include "DecodedText.h"
#include "DecodedTextFile.h"
#include "TextEncoding.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace quillmere {

// Turns the bytes of a TXT book into text: automatic detection from the first 64 KiB and a
// chunked decode that turns a few isolated bad sequences (a cut final character, a stray byte)
// into U+FFFD and refuses more. Stateless; safe on any thread, and blocking on the caller's.
class TextDecoder
{
public:
    using Progress = std::function<void(double)>;

    static constexpr qsizetype detectionSampleSize = 65536;
    static constexpr qsizetype readChunkSize = 1048576;

    TextDecoder() = delete;

    // Decodes the file with the forced encoding, or the detected one. The callback, called on
    // this thread, gets non-decreasing values in 0...1, the last one 1. Throws TextDecodingError.
    static DecodedTextFile decodeFile(const QString &path,
        std::optional<TextEncoding> forcedEncoding = std::nullopt, const Progress &progress = {});
    // The file decode after the file is open: size is the file's size in bytes as the file
    // system gives it (absent when unknown). Also lets tests choose the chunk size and device.
    static DecodedTextFile decodeDevice(QIODevice &device, std::optional<double> size,
        std::optional<TextEncoding> forcedEncoding, const Progress &progress,
        qsizetype chunkSize = readChunkSize);

    // The encoding of the data, or none when no encoding can be established.
    static std::optional<TextEncoding> detectEncoding(QByteArrayView data);
    // The same for data that begins a file of fileBytes bytes: the damage the head may show is
    // what the decode of the whole file forgives.
    static std::optional<TextEncoding> detectEncoding(QByteArrayView data, qint64 fileBytes);

    // The strict text of data in one encoding; none when the bytes are not valid in it.
    static std::optional<QString> decode(QByteArrayView data, TextEncoding encoding, bool stripBOM);
    // The whole-buffer counterpart of the file decode, forgiving the same damage.
    static std::optional<DecodedText> decode(
        QByteArrayView data, std::optional<TextEncoding> forced);

    // The length of the longest prefix that does not end inside a character.
    static qsizetype safePrefixLength(QByteArrayView data, TextEncoding encoding);
};

} // namespace quillmere

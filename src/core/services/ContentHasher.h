#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace quillmere {

// SHA-256 of a book's bytes as 64 lower-case hexadecimal digits: the key of duplicate detection.
class ContentHasher
{
public:
    ContentHasher() = delete;

    // Files are streamed in chunks of this size, so memory stays bounded for any book.
    static constexpr qint64 chunkSize = 1 << 20;

    // Throws FileSystemError when the file cannot be opened or read.
    static QString sha256OfFile(const QString &path);
    // Reads the device to its end; throws FileSystemError on a read failure.
    static QString sha256(QIODevice &device);
    static QString sha256(const QByteArray &bytes);
};

} // namespace quillmere

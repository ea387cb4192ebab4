#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillmere {

// What one extraction found in a book file; all absent when the file gave nothing.
struct ExtractedBookMetadata
{
    std::optional<QString> title; // trimmed, never empty
    std::optional<QString> author; // trimmed, never empty
    std::optional<QByteArray> coverJPEGData;

    friend bool operator==(const ExtractedBookMetadata &, const ExtractedBookMetadata &) = default;
};

} // namespace quillmere

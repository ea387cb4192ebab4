#pragma once

#include "Publication.h"

#include <QString>

#include <memory>

namespace quillmere {

// The application's one entry to EPUB files. It keeps no state between calls, so opens may run
// on any thread and several at once; the caller owns the publication it gets.
class EPUBService
{
public:
    static EPUBService &shared();

    // Throws EPUBServiceError: invalidURL for a relative or empty path, assetFailed when the file
    // cannot be read as a zip, openFailed when no publication can be built from it (damaged,
    // protected or unsupported content).
    std::unique_ptr<Publication> openPublication(const QString &filePath) const;

private:
    EPUBService() = default;
};

} // namespace quillmere

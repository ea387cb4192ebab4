/*
 * Opens publications by absolute path and turns PublicationError into EPUBServiceError, so callers
 * have one error type to catch.
 */
#include "EPUBService.h"

#include "EPUBServiceError.h"
#include "PublicationError.h"

#include <QDir>

namespace quillmere {

EPUBService &EPUBService::shared()
{
    static EPUBService service;
    return service;
}

std::unique_ptr<Publication> EPUBService::openPublication(const QString &filePath) const
{
    if (filePath.isEmpty() || QDir::isRelativePath(filePath))
        throw EPUBServiceError::invalidURL();
    try {
        return Publication::open(filePath);
    } catch (const PublicationError &error) {
        // A file that cannot be read is kept apart from one that was read but could not be opened.
        if (error.kind() == PublicationError::Kind::unreadable)
            throw EPUBServiceError::assetFailed(error.detail());
        throw EPUBServiceError::openFailed(error.detail());
    }
}

} // namespace quillmere

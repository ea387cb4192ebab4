/*
 * Turns the kind of an EPUB failure into a translated sentence for the user; the payload is kept
 * apart and does not enter the text.
 */
#include "EPUBServiceError.h"

#include <QCoreApplication>

namespace quillmere {

EPUBServiceError::EPUBServiceError(Kind kind, QString payload)
    : m_kind(kind)
    , m_payload(std::move(payload))
{
}

QString EPUBServiceError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::assetFailed:
        return QCoreApplication::translate(
            "EPUBServiceError", "无法读取 EPUB 文件。它可能已损坏，或者不是有效的 EPUB。");
    case Kind::openFailed:
        return QCoreApplication::translate(
            "EPUBServiceError", "无法打开 EPUB。它可能已损坏、受 DRM 保护，或者格式不受支持。");
    case Kind::invalidURL:
        break;
    }
    // invalidURL arrives here through its break, as would a value outside the enumeration.
    return QCoreApplication::translate("EPUBServiceError", "无法定位这个 EPUB 文件。");
}

} // namespace quillmere

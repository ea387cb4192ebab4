/*
 * Pairs a failure kind with a diagnostic detail and picks the translated message by kind:
 * unreadable has its own, the other kinds share one without the detail.
 */
#include "PublicationError.h"

#include <QCoreApplication>

namespace quillmere {

PublicationError::PublicationError(Kind kind, QString detail)
    : m_kind(kind)
    , m_detail(std::move(detail))
{
}

QString PublicationError::localizedDescription() const
{
    if (m_kind == Kind::unreadable)
        return QCoreApplication::translate(
            "PublicationError", "无法读取 EPUB 文件。它可能已损坏，或者不是有效的 EPUB。");
    return QCoreApplication::translate(
        "PublicationError", "无法打开 EPUB。它可能已损坏、受 DRM 保护，或者格式不受支持。");
}

} // namespace quillmere

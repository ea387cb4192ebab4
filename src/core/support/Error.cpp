/*
 * Supplies the message texts behind the error types, with what() derived from the virtual
 * localizedDescription().
 */
#include "Error.h"

#include <QCoreApplication>

namespace quillmere {

const char *Error::what() const noexcept
{
    // Kept in a member so the returned pointer outlives this call; the next what() on the same
    // object replaces it.
    m_what = localizedDescription().toUtf8();
    return m_what.constData();
}

JsonError::JsonError(Kind kind, QString detail)
    : m_kind(kind)
    , m_detail(std::move(detail))
{
}

QString JsonError::localizedDescription() const
{
    return m_kind == Kind::Decoding ? QCoreApplication::translate("JsonError", "数据无法读取。")
                                    : QCoreApplication::translate("JsonError", "数据无法写入。");
}

} // namespace quillmere

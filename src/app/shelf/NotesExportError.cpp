/*
 * Turns an export failure's kind and optional detail into one translated message for the user.
 */
#include "NotesExportError.h"

#include <QCoreApplication>

namespace quillmere {

NotesExportError::NotesExportError(Kind kind, QString detail)
    : m_kind(kind)
    , m_detail(std::move(detail))
{
}

QString NotesExportError::localizedDescription() const
{
    const auto tr
        = [](const char *text) { return QCoreApplication::translate("NotesExportError", text); };
    QString text;
    switch (m_kind) {
    case Kind::folderUnavailable:
        text = tr("无法创建导出文件夹");
        break;
    case Kind::folderUnsafe:
        text = tr("导出文件夹不安全（是符号链接或属于其他用户）");
        break;
    case Kind::writeFailed:
        text = tr("无法写入导出文件");
        break;
    case Kind::copyFailed:
        text = tr("无法保存到所选位置");
        break;
    }
    // Both values go in with a single arg() call, so a "%1" inside the detail, say in a path, is
    // not replaced. Without a detail the colon is dropped too.
    return m_detail.isEmpty() ? text : tr("%1：%2").arg(text, m_detail);
}

} // namespace quillmere

/*
 * Builds the library's errors through one factory per kind and turns them into translated
 * messages. The kind picks the sentence; the payload, a file extension, a title or a reason, fills
 * its placeholder.
 */
#include "BookLibraryError.h"

#include <QCoreApplication>

namespace quillmere {

BookLibraryError::BookLibraryError(Kind kind, QString payload)
    : m_kind(kind)
    , m_payload(std::move(payload))
{
}

BookLibraryError BookLibraryError::unsupportedFormat(const QString &fileExtension)
{
    return BookLibraryError(Kind::unsupportedFormat, fileExtension);
}

BookLibraryError BookLibraryError::duplicate(const QString &existingTitle)
{
    return BookLibraryError(Kind::duplicate, existingTitle);
}

BookLibraryError BookLibraryError::copyFailed(const QString &reason)
{
    return BookLibraryError(Kind::copyFailed, reason);
}

BookLibraryError BookLibraryError::persistenceFailed(const QString &reason)
{
    return BookLibraryError(Kind::persistenceFailed, reason);
}

// Its message has no placeholder, so there is no payload to pass on.
BookLibraryError BookLibraryError::sourceMissing()
{
    return BookLibraryError(Kind::sourceMissing, QString());
}

QString BookLibraryError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::unsupportedFormat:
        // The sentence supplies the dot itself, so the payload is the bare extension: docx is
        // shown as .docx.
        return QCoreApplication::translate(
            "BookLibraryError", "不支持的文件格式：.%1。目前支持 TXT、PDF 和 EPUB。")
            .arg(m_payload);
    case Kind::duplicate:
        return QCoreApplication::translate("BookLibraryError", "书架里已经有这本书：%1")
            .arg(m_payload);
    case Kind::copyFailed:
        return QCoreApplication::translate("BookLibraryError", "复制文件失败：%1").arg(m_payload);
    case Kind::persistenceFailed:
        return QCoreApplication::translate("BookLibraryError", "保存书库信息失败：%1")
            .arg(m_payload);
    case Kind::sourceMissing:
        return QCoreApplication::translate("BookLibraryError", "找不到要导入的文件。");
    }
    // Reached only by a value outside the enum; without a default case, a compiler can warn when a
    // new kind is not handled above.
    return QString();
}

} // namespace quillmere

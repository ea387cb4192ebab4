#include "TextDecodingError.h"

#include <QCoreApplication>

namespace quillmere {

QString TextDecodingError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::invalidData:
        // Translated first, then the name goes in: the name itself is never translated.
        return QCoreApplication::translate(
            "TextDecodingError", "无法用 %1 解码这个 TXT 文件，请尝试其他编码。")
            .arg(m_encoding ? m_encoding->displayName() : QString());
    case Kind::unreadableFile:
        return QCoreApplication::translate("TextDecodingError", "无法读取这个 TXT 文件。");
    case Kind::unknownEncoding:
        return QCoreApplication::translate(
            "TextDecodingError", "无法识别这个 TXT 文件的编码，请在导入时手动选择编码。");
    }
    return {};
}

} // namespace quillmere

/*
 * Makes the translatable fallback title: number 3 gives "第 3 节".
 */
#include "ContentsTree.h"

#include <QCoreApplication>

namespace quillmere {

QString untitledContentsEntry(qsizetype number)
{
    return QCoreApplication::translate("Contents", "第 %1 节").arg(number);
}

} // namespace quillmere

/*
 * Turns detected chapters into the rows and texts of a contents sheet, one row per chapter in the
 * given order.
 */
#include "TxtContents.h"

#include <QCoreApplication>

namespace quillmere {

ContentsModel::Sheet txtContentsSheet()
{
    return { QCoreApplication::translate("TxtReader", "%1 个章节"),
        QCoreApplication::translate("TxtReader",
            "没有识别到章节标题。\n目前能识别「第一章」「序章」「Chapter "
            "1」「一、」这类短标题行。"),
        0 };
}

QList<ContentsEntry> txtContentsEntries(const QList<TextChapter> &chapters)
{
    QList<ContentsEntry> entries;
    entries.reserve(chapters.size());
    // The location in decimal becomes the row's id: a chapter at 1200 gets "1200".
    for (const TextChapter &chapter : chapters)
        entries.append({ QString::number(chapter.location), chapter.title, 0, true, QString() });
    return entries;
}

} // namespace quillmere

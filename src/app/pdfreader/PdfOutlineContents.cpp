/*
 * Flattens the outline tree with the shared contents rules, then adds what is particular to a PDF:
 * whether a row can be chosen and which page it shows.
 */
#include "PdfOutlineContents.h"

#include <QCoreApplication>

namespace quillmere {

FlatContents<PdfOutlineItem> flattenPdfOutline(const QList<PdfOutlineItem> &tree)
{
    FlatContents<PdfOutlineItem> flat = flattenContents(tree, ContentsTreeRules{});
    // Entries and nodes run in parallel, so one row number addresses both.
    for (qsizetype row = 0; row < flat.entries.size(); ++row) {
        const std::optional<int> page = flat.nodes.at(row).pageIndex;
        ContentsEntry &entry = flat.entries[row];
        entry.selectable = page.has_value();
        // Page indexes start at 0, so index 0 reads "第 1 页".
        if (page)
            entry.detail = QCoreApplication::translate("PdfReader", "第 %1 页").arg(*page + 1);
    }
    return flat;
}

ContentsModel::Sheet pdfOutlineSheet()
{
    return { QCoreApplication::translate("PdfReader", "%1 个目录项"),
        QCoreApplication::translate("PdfReader",
            "这个 PDF 没有内置目录。\n可以在导出 PDF 时勾选「书签/目录」，再导入试试。"),
        2 };
}

} // namespace quillmere

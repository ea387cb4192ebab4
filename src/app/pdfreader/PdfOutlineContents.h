#pragma once

#include "ContentsModel.h"
#include "ContentsTree.h"
#include "PdfOutlineItem.h"

#include <QList>

namespace quillmere {

// The document's outline as rows: ids "0", "0.2.1"; titles trimmed; an untitled entry reads
// "第 n 节" by its place in the whole list. An entry without a page of the document is listed
// but can't be chosen; the others show "第 n 页".
FlatContents<PdfOutlineItem> flattenPdfOutline(const QList<PdfOutlineItem> &tree);

// "%1 个目录项", or how to get an outline when the file has none; a title takes two lines.
ContentsModel::Sheet pdfOutlineSheet();

} // namespace quillmere

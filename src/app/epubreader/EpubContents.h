#pragma once

#include "ContentsModel.h"
#include "ContentsTree.h"
#include "Link.h"

#include <QList>

namespace quillmere {

// The book's contents as rows: ids ".0", ".0.1"; a usable title is kept as written, surrounding
// white space included; an untitled entry reads "第 n 节" by its place among its siblings.
FlatContents<Link> flattenEpubContents(const QList<Link> &links);

// No header and no text for an empty list; a title takes one line.
ContentsModel::Sheet epubContentsSheet();

} // namespace quillmere

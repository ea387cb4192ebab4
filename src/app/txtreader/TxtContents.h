#pragma once

#include "ContentsModel.h"
#include "TextChapter.h"

#include <QList>

namespace quillmere {

// The chapter sheet's texts: the count of headings, or how headings are found when there are none.
ContentsModel::Sheet txtContentsSheet();

// One row per heading in text order, identified by where its line starts.
QList<ContentsEntry> txtContentsEntries(const QList<TextChapter> &chapters);

} // namespace quillmere

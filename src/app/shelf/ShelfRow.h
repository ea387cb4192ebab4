#pragma once

#include "BookSortOrder.h"

#include <QString>

namespace quillmere {

class Book;

// What a shelf row shows of a book: its status line, cover initial, spoken summary and the
// list header.
namespace ShelfRow {

enum class StatusKind { finished, percentage, unstarted, reading };

StatusKind statusKind(const Book &book);
// "读完", "42%", "未开始" or "在读".
QString statusText(const Book &book);
// The normalised progress in whole percent, halves away from zero (0 to 100).
int percent(const Book &book);
// The first user-perceived character of the title; empty for an empty title.
QString firstGrapheme(const QString &title);
// "桃花源记，未知作者，TXT，进度 0%".
QString summary(const Book &book);
// "共 3 本 · 按最近阅读".
QString header(qsizetype count, BookSortOrder order);

} // namespace ShelfRow

} // namespace quillmere

#pragma once

#include "Book.h"

#include <QByteArray>
#include <QList>

namespace quillmere {

// Book::decodeList for a large index, on several threads: the array's elements are found by a
// quick scan and each is decoded by the same strict reader. Whatever that path cannot vouch for
// (a flaw anywhere, deep nesting, a small text) goes the whole way through Book::decodeList, so
// the result and every failure are exactly its own.
QList<Book> decodeBookList(const QByteArray &bytes);

} // namespace quillmere

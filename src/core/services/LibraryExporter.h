#pragma once

#include "Date.h"

#include <QList>
#include <QLocale>
#include <QString>

namespace quillmere {

class Book;

// The library's bookmarks and notes as one Markdown document.
namespace LibraryExporter {

// Books without a bookmark or note are left out; dates are written in the machine's time
// zone with the given locale. Never fails; changes nothing.
QString markdown(const QList<Book> &books, Date exportedAt, const QLocale &locale);

} // namespace LibraryExporter

} // namespace quillmere

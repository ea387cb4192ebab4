/*
 * Derives a shelf row's texts from a Book without keeping any state. statusKind() decides the case
 * and statusText() puts it into words, so a new status has to be added to both.
 */
#include "ShelfRow.h"

#include "Book.h"
#include "ReadingProgress.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

namespace quillmere::ShelfRow {

static QString tr(const char *text)
{
    return QCoreApplication::translate("ShelfRow", text);
}

StatusKind statusKind(const Book &book)
{
    const double p = book.normalizedProgress();
    // 0.995 is where rounding to whole percent reaches 100, so 0.994 still counts as a percentage
    // and 0.995 as finished.
    if (p >= 0.995)
        return StatusKind::finished;
    if (p > 0)
        return StatusKind::percentage;
    // With no progress, having been opened at all separates reading from unstarted.
    return book.lastOpenedAt ? StatusKind::reading : StatusKind::unstarted;
}

int percent(const Book &book)
{
    return ReadingProgress::wholePercent(book.progress);
}

QString statusText(const Book &book)
{
    switch (statusKind(book)) {
    case StatusKind::finished:
        return tr("读完");
    case StatusKind::percentage:
        return ReadingProgress::percentText(book.progress);
    case StatusKind::unstarted:
        return tr("未开始");
    case StatusKind::reading:
        break;
    }
    return tr("在读");
}

QString firstGrapheme(const QString &title)
{
    if (title.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, title);
    const qsizetype end = finder.toNextBoundary();
    // A letter followed by a combining accent has its boundary at 2, so both code units are kept.
    return end <= 0 ? title : title.left(end);
}

QString summary(const Book &book)
{
    const QString author = book.author ? *book.author : tr("未知作者");
    // One arg() call fills all four places, so a title containing "%2" stays intact. The last % is
    // literal: 42 gives "42%".
    return tr("%1，%2，%3，进度 %4%")
        .arg(book.title, author, book.format.displayName(), QString::number(percent(book)));
}

QString header(qsizetype count, BookSortOrder order)
{
    return tr("共 %1 本 · 按%2").arg(QString::number(count), order.localizedTitle());
}

} // namespace quillmere::ShelfRow

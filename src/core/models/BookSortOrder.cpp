/*
 * Sorts books by reading time, time added, title or progress, and turns each order into its raw
 * name and menu title. sortedBooks builds the keys an order needs, sorts row indices by them and
 * copies the books out once at the end. Title keys come from titleCollator, so keys made elsewhere
 * with that collator sort alike.
 */
#include "BookSortOrder.h"

#include "Book.h"

#include <QCollator>
#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <vector>

namespace quillmere {

// Compares exactly, including case; an unknown name gives nullopt, so the caller chooses the
// fallback.
std::optional<BookSortOrder> BookSortOrder::fromRawValue(const QString &rawValue)
{
    for (BookSortOrder o : allCases()) {
        if (o.rawValue() == rawValue)
            return o;
    }
    return std::nullopt;
}

// These names are what fromRawValue matches against, so a changed name is no longer recognised
// where the old one was kept.
QString BookSortOrder::rawValue() const
{
    switch (m_value) {
    case recent:
        return QStringLiteral("recent");
    case added:
        return QStringLiteral("added");
    case title:
        return QStringLiteral("title");
    case progress:
        return QStringLiteral("progress");
    }
    return {};
}

QString BookSortOrder::localizedTitle() const
{
    switch (m_value) {
    case recent:
        return QCoreApplication::translate("BookSortOrder", "最近阅读");
    case added:
        return QCoreApplication::translate("BookSortOrder", "加入时间");
    case title:
        return QCoreApplication::translate("BookSortOrder", "书名");
    case progress:
        return QCoreApplication::translate("BookSortOrder", "阅读进度");
    }
    return {};
}

// Qt compares code units in the C locale and ignores the numeric mode there, so a process
// started with LANG=C would put 第10章 before 第2章: such a locale collates as zh_CN.
QCollator titleCollator()
{
    // A default-constructed QLocale is the application's default locale, read on each call.
    QLocale locale;
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        locale = QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    collator.setIgnorePunctuation(false);
    return collator;
}

namespace {

// A book never opened counts from the time it was added, so a new arrival ranks among the recently
// read ones.
Date recentKey(const Book &book)
{
    return book.lastOpenedAt.value_or(book.addedAt);
}

} // namespace

QList<Book> sortedBooks(const QList<Book> &books, BookSortOrder order)
{
    if (books.size() < 2)
        return books;

    std::vector<qsizetype> indices(size_t(books.size()));
    std::iota(indices.begin(), indices.end(), qsizetype(0));

    // One key per book, made once, so the comparisons stay cheap for a large library.
    std::vector<QCollatorSortKey> titleKeys;
    std::vector<double> progresses;
    // The progress order needs title keys too, because they settle equal progress.
    if (order == BookSortOrder::title || order == BookSortOrder::progress) {
        const QCollator collator = titleCollator();
        titleKeys.reserve(indices.size());
        for (const Book &book : books)
            titleKeys.push_back(collator.sortKey(book.title));
    }
    if (order == BookSortOrder::progress) {
        progresses.reserve(indices.size());
        for (const Book &book : books)
            progresses.push_back(book.normalizedProgress());
    }
    auto titleBefore = [&](qsizetype a, qsizetype b) {
        return titleKeys[size_t(a)].compare(titleKeys[size_t(b)]) < 0;
    };

    switch (order) {
    case BookSortOrder::recent:
        // Newest first; the strict comparison leaves equal dates to the stable sort, which keeps
        // their input order.
        std::stable_sort(indices.begin(), indices.end(),
            [&](qsizetype a, qsizetype b) { return recentKey(books[a]) > recentKey(books[b]); });
        break;
    case BookSortOrder::added:
        std::stable_sort(indices.begin(), indices.end(),
            [&](qsizetype a, qsizetype b) { return books[a].addedAt > books[b].addedAt; });
        break;
    case BookSortOrder::title:
        std::stable_sort(indices.begin(), indices.end(), titleBefore);
        break;
    case BookSortOrder::progress:
        // Furthest read first, then by title: progress 0.3, 0.5, 0.5 gives both books at 0.5 in
        // title order, then the one at 0.3.
        std::stable_sort(indices.begin(), indices.end(), [&](qsizetype a, qsizetype b) {
            const double pa = progresses[size_t(a)];
            const double pb = progresses[size_t(b)];
            if (pa != pb)
                return pa > pb;
            return titleBefore(a, b);
        });
        break;
    }

    QList<Book> result;
    result.reserve(books.size());
    for (qsizetype i : indices)
        result.append(books[i]);
    return result;
}

} // namespace quillmere

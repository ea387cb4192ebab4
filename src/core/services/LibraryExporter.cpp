/*
 * Turns books into one Markdown text: a fixed heading with the export time, then a section for
 * each book that has bookmarks or notes. markdown() gathers lines in a list, with empty strings
 * standing for blank lines, and joins them once at the end. A single DateWriter serves the whole
 * run, so the dates share one pattern, locale and time zone.
 */
#include "LibraryExporter.h"

#include "Book.h"
#include "ReadingProgress.h"

#include <QStringList>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quillmere::LibraryExporter {

namespace {

// One formatter per export, in the default (the machine's) time zone.
class DateWriter
{
public:
    explicit DateWriter(const QLocale &locale)
    {
        const QByteArray name = locale.name().toLatin1();
        UErrorCode status = U_ZERO_ERROR;
        m_format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"yyyy-MM-dd HH:mm"),
            icu::Locale::createCanonical(name.constData()), status);
        // A formatter whose set-up failed must not be used; the null pointer sends format() down
        // the Qt path.
        if (U_FAILURE(status))
            m_format.reset();
    }

    QString format(Date date) const
    {
        // ICU counts in milliseconds since 1970, so 90 seconds become 90000.0.
        const double millis = date.unixSeconds() * 1000.0;
        if (m_format) {
            icu::UnicodeString text;
            m_format->format(UDate(millis), text);
            // The length is passed along because the ICU buffer need not end in a zero. QString
            // copies the units before text goes out of scope.
            return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
        }
        // Only reached if ICU has no data at all; same pattern through Qt.
        return date.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }

private:
    std::unique_ptr<icu::SimpleDateFormat> m_format;
};

// Sorts its own copy, so the book's list keeps its order. The sort is stable: items with equal
// creation times stay in the order they had.
template <typename T> QList<T> oldestFirst(QList<T> items)
{
    std::stable_sort(items.begin(), items.end(),
        [](const T &a, const T &b) { return a.createdAt() < b.createdAt(); });
    return items;
}

QString parenthesized(const QString &date)
{
    return QStringLiteral("（") + date + QStringLiteral("）");
}

} // namespace

QString markdown(const QList<Book> &books, Date exportedAt, const QLocale &locale)
{
    const DateWriter dates(locale);
    QStringList lines;
    lines << QStringLiteral("# 墨舟 · 笔记与书签") << QString()
          << QStringLiteral("导出时间：") + dates.format(exportedAt) << QString()
          << QStringLiteral("> 本文件由墨舟生成，仅包含书签与阅读笔记。") << QString();

    bool anyTaken = false;
    for (const Book &book : books) {
        if (book.bookmarks.isEmpty() && book.notes.isEmpty())
            continue;
        anyTaken = true;
        lines << QStringLiteral("## ") + book.title + QStringLiteral(" · ")
                + book.format.displayName()
              << QString()
              << QStringLiteral("- 进度：") + ReadingProgress::percentText(book.progress)
              << QString();
        if (!book.bookmarks.isEmpty()) {
            lines << QStringLiteral("### 书签") << QString();
            for (const Bookmark &mark : oldestFirst(book.bookmarks))
                lines << QStringLiteral("- ") + mark.title
                        + parenthesized(dates.format(mark.createdAt()));
            lines << QString();
        }
        if (!book.notes.isEmpty()) {
            lines << QStringLiteral("### 笔记") << QString();
            for (const ReadingNote &note : oldestFirst(book.notes)) {
                if (note.quote && !note.quote->isEmpty()) {
                    QString quote = *note.quote;
                    // Every line of a quote needs its own marker to stay inside the block: a quote
                    // of the lines "a" and "b" becomes "> a" and "> b".
                    quote.replace(u'\n', QStringLiteral("\n> "));
                    lines << QStringLiteral("> ") + quote << QString();
                }
                if (!note.note.isEmpty())
                    lines << note.note << QString();
                lines << parenthesized(dates.format(note.createdAt())) << QString();
            }
        }
    }
    if (!anyTaken)
        lines << QStringLiteral("还没有书签或笔记。") << QString();
    // The last entry is an empty string on every path, so the document ends with a line break.
    return lines.join(u'\n');
}

} // namespace quillmere::LibraryExporter

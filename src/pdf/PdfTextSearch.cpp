#include "PdfTextSearch.h"

#include "PdfDocument.h"

namespace quillmere {

namespace {

bool isWide(QChar c)
{
    return c.unicode() >= 0x2E80;
}

// The page text as searched: a line break between two wide characters (Chinese lines broken
// inside a sentence) joins the lines; `origin` maps each searched character to the page text.
QString searchable(const QString &text, QList<int> &origin)
{
    QString result;
    result.reserve(text.size());
    origin.clear();
    origin.reserve(text.size() + 1);
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n' && i > 0 && i + 1 < text.size() && isWide(text.at(i - 1))
            && isWide(text.at(i + 1)))
            continue;
        result += text.at(i);
        origin.append(i);
    }
    origin.append(int(text.size()));
    return result;
}

} // namespace

PdfTextSearch::Outcome PdfTextSearch::find(const PdfDocument &document, const QString &query,
    int limit, const std::function<bool()> &cancelled)
{
    Outcome outcome;
    const QString q = query.trimmed();
    if (q.isEmpty() || limit <= 0)
        return outcome;
    QList<int> origin;
    for (int page = 0; page < document.pageCount(); ++page) {
        if (cancelled && cancelled()) {
            outcome.cancelled = true;
            return outcome;
        }
        // Read for this page only and dropped after it: a long document is never held whole.
        const std::unique_ptr<PdfPageText> text = document.readPageText(page);
        if (!text)
            continue;
        const QString haystack = searchable(text->text, origin);
        qsizetype from = 0;
        while ((from = haystack.indexOf(q, from, Qt::CaseInsensitive)) >= 0) {
            const int start = origin.at(from);
            const int end = origin.at(from + q.size() - 1) + 1;
            outcome.hits.append({ page, start, end, haystack.mid(from, q.size()) });
            if (outcome.hits.size() >= limit)
                return outcome;
            from += qMax<qsizetype>(q.size(), 1);
        }
    }
    return outcome;
}

PdfTextSearch::Outcome PdfTextSearch::findInFile(const QString &filePath, const QString &query,
    int limit, const std::function<bool()> &cancelled)
{
    PdfDocument::OpenResult opened = PdfDocument::open(filePath);
    if (opened.status != PdfDocument::OpenStatus::opened)
        return {};
    return find(*opened.document, query, limit, cancelled);
}

} // namespace quillmere

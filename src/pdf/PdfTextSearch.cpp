#include "PdfTextSearch.h"

#include "PdfDocument.h"

namespace quillmere {

PdfTextSearch::Outcome PdfTextSearch::find(const PdfDocument &document, const QString &query,
    int limit, const std::function<bool()> &cancelled)
{
    Outcome outcome;
    const QString q = query.trimmed();
    if (q.isEmpty() || limit <= 0)
        return outcome;
    for (int page = 0; page < document.pageCount(); ++page) {
        if (cancelled && cancelled()) {
            outcome.cancelled = true;
            return outcome;
        }
        const PdfPageText *text = document.pageText(page);
        if (!text)
            continue;
        qsizetype from = 0;
        while ((from = text->text.indexOf(q, from, Qt::CaseInsensitive)) >= 0) {
            const int start = int(from);
            const int end = int(from + q.size());
            outcome.hits.append({ page, start, end, text->text.mid(start, end - start) });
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

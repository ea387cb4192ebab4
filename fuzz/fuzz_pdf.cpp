// PDFs from any bytes: opening, metadata, outline, each page's text with its boxes, and search.
#include "FuzzSupport.h"

#include "PdfDocument.h"
#include "PdfTextSearch.h"

#include <QLoggingCategory>

using namespace quillmere;

namespace {

// Only the first pages: a many-page input costs time and finds nothing more.
constexpr int pagesRead = 8;

// Checks page targets depth first; an item without a page index is accepted and its children are
// still visited.
void walkOutline(const QList<PdfOutlineItem> &items, int pageCount, int depth = 0)
{
    FUZZ_CHECK(depth < 10000);
    for (const PdfOutlineItem &item : items) {
        if (item.pageIndex)
            FUZZ_CHECK(*item.pageIndex >= 0 && *item.pageIndex < pageCount);
        walkOutline(item.children, pageCount, depth + 1);
    }
}

} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Poppler's complaints about damaged files would drown the fuzzer's own output.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzing::writeScratch(fuzzing::bytesOf(data, size), ".pdf");
    PdfDocument::OpenResult opened = PdfDocument::open(path);
    if (!opened.document) {
        FUZZ_CHECK(opened.status != PdfDocument::OpenStatus::opened);
        return 0;
    }
    // The document belongs to opened, which must outlive this reference and the page texts taken
    // from it.
    const PdfDocument &document = *opened.document;
    FUZZ_CHECK(document.pageCount() >= 0);
    document.title();
    document.author();
    walkOutline(document.outline(), document.pageCount());

    QString query;
    for (int i = 0; i < std::min(document.pageCount(), pagesRead); ++i) {
        document.pageSize(i);
        const PdfPageText *text = document.pageText(i);
        if (!text)
            continue;
        FUZZ_CHECK(text->boxes.size() == text->text.size());
        FUZZ_CHECK(text->lines.size() == text->text.size());
        // An index equal to the size is accepted, so it can stand after the last character and
        // must not be used to read one unchecked.
        const int at = text->indexAt(QPointF(text->pageSize.width() / 2, 10));
        FUZZ_CHECK(at >= 0 && at <= text->size());
        // Takes up to three UTF-16 units from the middle of the first page that yields any, so the
        // search looks for text the document holds.
        if (query.isEmpty())
            query = text->text.mid(text->size() / 2, 3);
    }
    // Checks the indices just outside both ends; with no pages, the second one is page 0.
    FUZZ_CHECK(!document.pageText(-1) && !document.pageText(document.pageCount()));
    // The search receives the whole document, so the page limit has to be applied here as well. A
    // blank query is skipped.
    if (!query.trimmed().isEmpty() && document.pageCount() <= pagesRead) {
        for (const PdfSearchHit &hit : PdfTextSearch::find(document, query, 20).hits) {
            FUZZ_CHECK(hit.page >= 0 && hit.page < document.pageCount());
            FUZZ_CHECK(hit.from >= 0 && hit.from < hit.to);
        }
    }
    return 0;
}

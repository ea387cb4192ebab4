#pragma once

#include "PdfOutlineItem.h"
#include "PdfPageText.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Poppler {
class Document;
}

namespace quillmere {

class PdfRenderCost;

// How much a render may cost before it is given up.
struct PdfRenderBudget
{
    // Declared pixels of every image the page draws: decoding them is most of a slow page's
    // work, and the work cannot be stopped inside one image. About half a second of it here.
    double imagePixels = 268'435'456;
    std::chrono::milliseconds time{ 10'000 };
    // Asked between drawing operations; true calls the render off.
    std::function<bool()> cancelled;
};

struct PdfRender
{
    enum class Outcome {
        drawn,
        // Over the budget: `image` is a white page of the size asked for.
        blank,
        cancelled,
        failed,
    };
    Outcome outcome = Outcome::failed;
    QImage image;
};

// A PDF file opened through poppler. Not thread-safe: an instance is used by one thread at a
// time (several may be opened on the same file).
//
// Page space is PDF points with the origin at the bottom left of the displayed page, that is
// after the crop box and the page's rotation are applied.
class PdfDocument
{
public:
    enum class OpenStatus { opened, unreadable, locked, empty };

    struct OpenResult
    {
        OpenStatus status;
        // Present when opened, and when empty (its metadata can still be read).
        std::unique_ptr<PdfDocument> document;
    };

    static OpenResult open(const QString &filePath);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    const QString &filePath() const { return m_filePath; }
    int pageCount() const { return m_pageCount; }

    // The info dictionary's Title and Author, trimmed; absent when missing or empty.
    std::optional<QString> title() const;
    std::optional<QString> author() const;

    QList<PdfOutlineItem> outline() const;

    // The displayed size in points; empty for an index outside the document.
    QSizeF pageSize(int pageIndex) const;
    // The sizes of pages [from, from + count) that the document has.
    QList<QSizeF> pageSizes(int from, int count) const;
    // The outline with its points placed on pages of these sizes, one per page, so that no
    // page is read for it.
    QList<PdfOutlineItem> outline(const QList<QSizeF> &pageSizes) const;

    // Every page's size and the outline: for a long document the pages are many, each read
    // on its own, and an outline entry's page is looked up among all of them.
    struct Layout
    {
        QList<QSizeF> pageSizes;
        QList<PdfOutlineItem> outline;
    };
    // The same read on a thread of its own with a document of its own; cancelling the future
    // stops the reading.
    static QFuture<Layout> readLayout(const QString &filePath);

    // The displayed page at `scale` pixels per point, opaque, on white. Null on failure.
    QImage renderPage(int pageIndex, double scale) const;
    // The same within a budget; a page over it is drawn blank.
    PdfRender render(int pageIndex, double scale, const PdfRenderBudget &budget) const;
    // Reads now what the first render would read.
    void prepareRendering() const;
    // Opens the file and reads what the first render would read, the two readings of the
    // file at once.
    static OpenResult openForRendering(const QString &filePath);

    // The page's characters with their boxes, read once and kept; null outside the document.
    const PdfPageText *pageText(int pageIndex) const;
    // The same read afresh and not kept, for a pass over every page that needs each only once.
    std::unique_ptr<PdfPageText> readPageText(int pageIndex) const;
    // Pages whose text is kept.
    int keptPageTexts() const { return int(m_texts.size()); }

    // The page fitted into `box` pixels and centred on a white image of exactly that size;
    // null when it cannot be drawn within the budget.
    QImage thumbnail(
        int pageIndex, const QSize &box, const PdfRenderBudget &budget = PdfRenderBudget()) const;

private:
    PdfDocument() = default;
    void prepareRendering(std::unique_ptr<PdfRenderCost> cost) const;

    QString m_filePath;
    std::unique_ptr<Poppler::Document> m_document;
    // Made at the first render; destroyed before the document above.
    mutable std::unique_ptr<PdfRenderCost> m_cost;
    int m_pageCount = 0;
    mutable std::map<int, std::unique_ptr<PdfPageText>> m_texts;
};

} // namespace quillmere

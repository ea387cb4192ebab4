/*
 * Opens a PDF through poppler and turns its pages into images, text with boxes, sizes and an
 * outline. Opening checks for a lock, then counts pages; rendering first weighs the page's images
 * against a budget and then draws while a watch polls for cancellation and time. The image counter
 * and the page texts are filled on demand inside const methods, so even const calls change shared
 * state and one instance can't serve two threads at once. Layout reading and the opening for
 * rendering put work on other threads, each with its own reading of the file.
 */
#include "PdfDocument.h"

#include "PdfRenderCost.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>

#include <poppler-qt6.h>

#include <cmath>
#include <future>
#include <mutex>

namespace quillmere {

namespace {

// The category shows warnings and above by default, while poppler's messages are logged at debug
// level, so they appear only when a logging rule enables debug output for this category.
Q_LOGGING_CATEGORY(popplerLog, "quillmere.pdf.poppler", QtWarningMsg)

// Poppler reports every syntax problem of a damaged file; keep it out of the terminal.
void popplerMessage(const QString &message, const QVariant &)
{
    qCDebug(popplerLog).noquote() << message;
}

// The handler is global to the process and documents are opened from several threads, so call_once
// installs it a single time and makes simultaneous callers wait until it is in place.
void routePopplerMessages()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(popplerMessage, QVariant()); });
}

// A missing key and a value of nothing but white space both end as nullopt, so callers never
// receive an empty title or author.
std::optional<QString> infoText(const Poppler::Document &document, const char *key)
{
    const QString value = document.info(QString::fromLatin1(key)).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

QImage opaque(QImage image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    QImage result(image.size(), QImage::Format_RGB32);
    // The ratio has to be set before painting: the painter draws an image at its size divided by
    // its ratio, so with a ratio of 2 on the source alone the page would fill only a quarter of
    // the result.
    result.setDevicePixelRatio(image.devicePixelRatio());
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.drawImage(0, 0, image);
    return result;
}

} // namespace

PdfDocument::OpenResult PdfDocument::open(const QString &filePath)
{
    // This comes before loading because poppler can already report problems while it parses the
    // file.
    routePopplerMessages();
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(filePath);
    if (!document)
        return { OpenStatus::unreadable, nullptr };
    // Poppler crashes on the page count of a locked document: this check comes first.
    if (document->isLocked())
        return { OpenStatus::locked, nullptr };
    const int pages = qMax(0, document->numPages());
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    document->setPaperColor(Qt::white);

    // The constructor is private, so make_unique can't reach it. The object is built only after
    // the checks above, which means every instance holds an unlocked document.
    std::unique_ptr<PdfDocument> result(new PdfDocument);
    result->m_filePath = filePath;
    result->m_document = std::move(document);
    result->m_pageCount = pages;
    return { pages > 0 ? OpenStatus::opened : OpenStatus::empty, std::move(result) };
}

PdfDocument::~PdfDocument() = default;

std::optional<QString> PdfDocument::title() const
{
    return infoText(*m_document, "Title");
}

std::optional<QString> PdfDocument::author() const
{
    return infoText(*m_document, "Author");
}

QSizeF PdfDocument::pageSize(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= m_pageCount)
        return QSizeF();
    const std::unique_ptr<Poppler::Page> page = m_document->page(pageIndex);
    return page ? page->pageSizeF() : QSizeF();
}

QList<QSizeF> PdfDocument::pageSizes(int from, int count) const
{
    QList<QSizeF> sizes;
    // The sum is taken in 64 bits so that a large count can't overflow. Both ends are clamped:
    // from -2 with count 5 gives an end of 3 and reads pages 0, 1 and 2.
    const int end = int(qMin(qint64(from) + qMax(0, count), qint64(m_pageCount)));
    for (int page = qMax(0, from); page < end; ++page)
        sizes.append(pageSize(page));
    return sizes;
}

namespace {

// Walks the outline depth first. An entry whose destination is unusable still keeps its title and
// children, just without a page. The position of a size in the list must equal its page index.
QList<PdfOutlineItem> outlineItems(const QList<Poppler::OutlineItem> &items,
    const QList<QSizeF> &sizes, const std::function<bool()> &stop)
{
    QList<PdfOutlineItem> result;
    for (const Poppler::OutlineItem &item : items) {
        // Once stop answers true the remaining entries are skipped at every level, so the result
        // is partial and the caller has to test stop again before using it.
        if (item.isNull() || (stop && stop()))
            continue;
        PdfOutlineItem entry;
        entry.title = item.name();
        if (const QSharedPointer<const Poppler::LinkDestination> destination = item.destination()) {
            const int index = destination->pageNumber() - 1;
            // An index outside the list, including -1, yields an invalid size here instead of an
            // out-of-range access, and the next test rejects it.
            const QSizeF size = sizes.value(index);
            if (index >= 0 && index < sizes.size() && !size.isEmpty()) {
                entry.pageIndex = index;
                // Poppler gives the point as fractions of the displayed page, from its top left.
                const double x
                    = destination->isChangeLeft() ? destination->left() * size.width() : 0.0;
                // Flips the vertical axis: on a page 792 points high, a top of 0.25 becomes 792 -
                // 198 = 594 from the bottom. Without a given top, the full height means the upper
                // edge.
                const double y = destination->isChangeTop()
                    ? size.height() - destination->top() * size.height()
                    : size.height();
                entry.destination = QPointF(x, y);
            }
        }
        if (item.hasChildren())
            entry.children = outlineItems(item.children(), sizes, stop);
        result.append(entry);
    }
    return result;
}

} // namespace

QList<PdfOutlineItem> PdfDocument::outline() const
{
    return outline(pageSizes(0, m_pageCount));
}

QList<PdfOutlineItem> PdfDocument::outline(const QList<QSizeF> &sizes) const
{
    return outlineItems(m_document->outline(), sizes, {});
}

QFuture<PdfDocument::Layout> PdfDocument::readLayout(const QString &filePath)
{
    // QPromise can only be moved, while the pool's job must be copyable, so the job holds it
    // through a shared pointer.
    auto promise = std::make_shared<QPromise<Layout>>();
    QFuture<Layout> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, filePath] {
        const auto stop = [&promise] { return promise->isCanceled(); };
        PdfDocument::OpenResult opened = PdfDocument::open(filePath);
        if (opened.status == OpenStatus::opened) {
            const PdfDocument &document = *opened.document;
            Layout layout;
            constexpr int batch = 256;
            // Cancellation is noticed between batches. For 600 pages the batches start at 0, 256
            // and 512, and pageSizes cuts the last one to 88 pages.
            for (int from = 0; from < document.pageCount() && !stop(); from += batch)
                layout.pageSizes += document.pageSizes(from, batch);
            layout.outline = outlineItems(document.m_document->outline(), layout.pageSizes, stop);
            if (!stop())
                promise->addResult(std::move(layout));
        }
        // Reached on every path. A file that didn't open, one without pages or a cancelled read
        // finishes with no result, so a caller must check that there is one before taking it.
        promise->finish();
    });
    return future;
}

// The default budget applies, so a page that exceeds it comes back white rather than null.
QImage PdfDocument::renderPage(int pageIndex, double scale) const
{
    return render(pageIndex, scale, PdfRenderBudget()).image;
}

namespace {

struct RenderWatch
{
    // Borrowed, so the budget must outlive the watch. The clock must be started before shouldStop
    // is first asked.
    const PdfRenderBudget *budget;
    QElapsedTimer clock;
    bool cancelled = false;
    bool overTime = false;

    bool shouldStop()
    {
        // Cancellation is tested before time, so a call that is both cancelled and late counts as
        // cancelled. The flags tell render afterwards which of the two ended the work.
        if (budget->cancelled && budget->cancelled()) {
            cancelled = true;
            return true;
        }
        if (clock.elapsed() > budget->time.count()) {
            overTime = true;
            return true;
        }
        return false;
    }
};

bool renderShouldStop(const QVariant &closure)
{
    return static_cast<RenderWatch *>(closure.value<void *>())->shouldStop();
}

// A page this large in pixels is not drawn at all (about 1 GB as an image).
constexpr double maximumRenderPixels = 256.0 * 1024 * 1024;

} // namespace

void PdfDocument::prepareRendering() const
{
    if (!m_cost)
        prepareRendering(std::make_unique<PdfRenderCost>(m_filePath));
}

// Takes ownership of the counter, which must not be null as it is used at once. The page and the
// count are discarded; only the reading they trigger matters.
void PdfDocument::prepareRendering(std::unique_ptr<PdfRenderCost> cost) const
{
    m_cost = std::move(cost);
    // Both libraries read their page tree up to a page the first time one is asked for.
    m_document->page(0);
    m_cost->imagePixels(0, 0, {});
}

PdfDocument::OpenResult PdfDocument::openForRendering(const QString &filePath)
{
    // The cost of a page is read from the file opened a second time, which takes as long as
    // the opening: both at once.
    std::future<std::unique_ptr<PdfRenderCost>> cost = std::async(
        std::launch::async, [filePath] { return std::make_unique<PdfRenderCost>(filePath); });
    OpenResult opened = open(filePath);
    // Waits for the other thread even when opening failed; the counter is then simply dropped.
    // Only an opened document has pages to prepare.
    std::unique_ptr<PdfRenderCost> walker = cost.get();
    if (opened.status == OpenStatus::opened)
        opened.document->prepareRendering(std::move(walker));
    return opened;
}

PdfRender PdfDocument::render(int pageIndex, double scale, const PdfRenderBudget &budget) const
{
    // Written as a negation so that a NaN scale is refused along with zero and negative ones; the
    // pixel limit below uses the same form.
    if (pageIndex < 0 || pageIndex >= m_pageCount || !(scale > 0))
        return {};
    const std::unique_ptr<Poppler::Page> page = m_document->page(pageIndex);
    if (!page)
        return {};
    const QSizeF points = page->pageSizeF();
    const double width = std::ceil(points.width() * scale);
    const double height = std::ceil(points.height() * scale);
    if (!(width * height <= maximumRenderPixels))
        return {};
    const auto blank = [&] {
        // At least one pixel each way, since a tiny or empty page could otherwise give a null
        // image.
        QImage image(QSize(qMax(1, int(width)), qMax(1, int(height))), QImage::Format_RGB32);
        image.fill(Qt::white);
        return PdfRender{ PdfRender::Outcome::blank, image };
    };

    RenderWatch watch{ &budget, {} };
    // The clock starts before preparation, so on a first render the time spent reading the file
    // counts against the budget too.
    watch.clock.start();
    prepareRendering();
    const double pixels = m_cost->imagePixels(
        pageIndex, budget.imagePixels, [&watch] { return watch.shouldStop(); });
    if (watch.cancelled)
        return { PdfRender::Outcome::cancelled, QImage() };
    // Decided before poppler draws anything, so a page with too many image pixels costs only the
    // counting.
    if (watch.overTime || pixels > budget.imagePixels)
        return blank();

    // A point is 1/72 inch, so scale 1 gives 72 dpi and one pixel per point, and scale 2 gives 144
    // dpi.
    const double dpi = 72.0 * scale;
    QImage image = page->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr,
        nullptr, renderShouldStop, QVariant::fromValue(static_cast<void *>(&watch)));
    // The flags are checked before the image because a stopped drawing may leave a partial one,
    // which must not pass as drawn.
    if (watch.cancelled)
        return { PdfRender::Outcome::cancelled, QImage() };
    if (watch.overTime)
        return blank();
    if (image.isNull())
        return {};
    return { PdfRender::Outcome::drawn, opaque(std::move(image)) };
}

// The document owns the returned text, and the pointer stays valid for the document's lifetime
// because kept entries are never removed.
const PdfPageText *PdfDocument::pageText(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= m_pageCount)
        return nullptr;
    if (const auto found = m_texts.find(pageIndex); found != m_texts.end())
        return found->second.get();
    std::unique_ptr<PdfPageText> result = readPageText(pageIndex);
    const PdfPageText *text = result.get();
    m_texts.emplace(pageIndex, std::move(result));
    return text;
}

std::unique_ptr<PdfPageText> PdfDocument::readPageText(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= m_pageCount)
        return nullptr;
    auto result = std::make_unique<PdfPageText>();
    if (const std::unique_ptr<Poppler::Page> page = m_document->page(pageIndex)) {
        result->pageSize = page->pageSizeF();
        const double height = result->pageSize.height();
        // Poppler's boxes are in points from the displayed page's top left.
        const auto toPageSpace = [height](const QRectF &box) {
            // The box's bottom edge becomes its y: on a page 792 high, a box from 72 to 84 below
            // the top lands at y 708 with height 12.
            return QRectF(box.left(), height - box.bottom(), box.width(), box.height());
        };
        int line = 0;
        for (const std::unique_ptr<Poppler::TextBox> &word : page->textList()) {
            if (!word)
                continue;
            const QString wordText = word->text();
            // Text, boxes and lines grow together, one entry per UTF-16 unit, so one index serves
            // all three. Added spaces and line breaks get a null box to keep that true.
            for (int i = 0; i < wordText.size(); ++i) {
                result->text += wordText.at(i);
                result->boxes.append(toPageSpace(word->charBoundingBox(i)));
                result->lines.append(line);
            }
            if (!word->nextWord()) {
                result->text += u'\n';
                result->boxes.append(QRectF());
                result->lines.append(line);
                // Raised after the break is stored, so a line break carries the number of the line
                // it ends.
                ++line;
            } else if (word->hasSpaceAfter()) {
                result->text += u' ';
                result->boxes.append(QRectF());
                result->lines.append(line);
            }
        }
    }
    return result;
}

QImage PdfDocument::thumbnail(int pageIndex, const QSize &box, const PdfRenderBudget &budget) const
{
    const QSizeF size = pageSize(pageIndex);
    if (size.isEmpty() || box.isEmpty())
        return QImage();
    // The smaller ratio makes the whole page fit: a 200 by 400 page in a 100 by 100 box gets
    // min(0.5, 0.25) = 0.25, drawn 50 by 100 with 25 pixels of white on each side.
    const double scale = qMin(box.width() / size.width(), box.height() / size.height());
    const PdfRender page = render(pageIndex, scale, budget);
    if (page.outcome != PdfRender::Outcome::drawn)
        return QImage();
    QImage result(box, QImage::Format_RGB32);
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.drawImage(QPointF((box.width() - page.image.width()) / 2.0,
                          (box.height() - page.image.height()) / 2.0),
        page.image);
    return result;
}

} // namespace quillmere

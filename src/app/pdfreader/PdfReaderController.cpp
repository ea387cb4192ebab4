/*
 * Runs one book's PDF from opening to closing. The file is opened on a separate thread, as soon as
 * the book is known if possible, and takeOpened then sets up page count, mode, zoom, sizes and
 * renderer in a fixed order. Page moves, whether reported by the view or asked for by the user, go
 * through the recorder, which holds the current page and decides what gets saved. Jumps are
 * emitted as signals for the view to carry out. Once m_closed is set, late results from threads
 * and further reading actions are dropped.
 */
#include "PdfReaderController.h"

#include "BookLibrary.h"
#include "Bookmark.h"
#include "Date.h"
#include "Error.h"
#include "PdfDocument.h"
#include "PdfPageText.h"
#include "PdfRenderSource.h"
#include "PdfViewLayout.h"
#include "ReaderSettings.h"
#include "ReadingProgress.h"
#include "TextSelectionMenu.h"
#include "UuidText.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <exception>

namespace quillmere {

namespace {

// Pages whose sizes are read when the document opens; longer documents read the rest later.
constexpr int readAtOpen = 64;

// Qt returns the source text when no translation is installed, so the literals passed in are also
// what the user sees then.
QString localized(const char *text)
{
    return QCoreApplication::translate("PdfReader", text);
}

} // namespace

// What the open reads off the GUI thread: the document, its first pages' sizes, and a short
// document's outline.
struct PdfReaderController::Opening
{
    // Starts as a failure, so only a completed PdfDocument::open can report a usable document.
    PdfDocument::OpenResult result{ PdfDocument::OpenStatus::unreadable, nullptr };
    QList<QSizeF> firstSizes;
    std::optional<QList<PdfOutlineItem>> outline;
};

// An opening in flight, tied to the path it was started for. It owns the renderer until takeOpened
// hands it to the controller; dropped before that, it deletes the renderer with it.
struct PdfReaderController::EarlyOpen
{
    QString path;
    QFuture<std::shared_ptr<Opening>> opened;
    std::unique_ptr<PdfRenderSource> renderSource;
};

namespace {

// Openings have threads of their own: one never waits behind renders, searches or other
// readers' page sizes in the shared pool.
Q_GLOBAL_STATIC(QThreadPool, openings)

} // namespace

// Queues the open and returns at once with a future for its outcome. Failures arrive as a status
// in the Opening, not as a missing result. The task holds no pointer to the controller, so it may
// outlive it.
QFuture<std::shared_ptr<PdfReaderController::Opening>> PdfReaderController::startOpening(
    const QString &path)
{
    // QPromise can only be moved; the shared pointer lets a copyable task hold it and keeps it
    // alive until the task has run.
    auto promise = std::make_shared<QPromise<std::shared_ptr<Opening>>>();
    QFuture<std::shared_ptr<Opening>> future = promise->future();
    promise->start();
    openings()->start([promise, path] {
        auto opening = std::make_shared<Opening>();
        opening->result = PdfDocument::open(path);
        if (opening->result.status == PdfDocument::OpenStatus::opened) {
            const PdfDocument &document = *opening->result.document;
            opening->firstSizes = document.pageSizes(0, readAtOpen);
            // The outline is read with the page sizes, so it is read here only when those are
            // complete. A document of 64 pages gets its outline now; one of 65 leaves it unset,
            // which tells takeOpened to read the rest in the background.
            if (document.pageCount() <= readAtOpen)
                opening->outline = document.outline(opening->firstSizes);
        }
        promise->addResult(std::move(opening));
        promise->finish();
    });
    return future;
}

PdfReaderController::PdfReaderController(QObject *parent)
    : PdfReaderController(nullptr, parent)
{
}

// The shared setup behind both public constructors. The layout, search session and outline model
// are children of this object, which deletes them. The recorder starts at page 0 with -1 as last
// saved, meaning nothing is saved yet.
PdfReaderController::PdfReaderController(UserDefaults *defaults, QObject *parent)
    : ReaderSession(parent, defaults)
    , m_layout(new PdfViewLayout(this))
    , m_search(new SearchSession(std::make_unique<PdfSearchBackend>(), this))
    , m_outlineModel(new ContentsModel(pdfOutlineSheet(), this))
{
    m_recorder.setRules(pageRules);
    m_recorder.restart(0, -1);
}

PdfReaderController::PdfReaderController(
    AppState &appState, const Book &book, UserDefaults *defaults, QObject *parent)
    : PdfReaderController(defaults, parent)
{
    openWith(appState, book);
}

PdfReaderController::~PdfReaderController()
{
    // A reader destroyed without close() still saves its page and stops its background work.
    if (leftWithoutClosing())
        close();
}

QString PdfReaderController::title() const
{
    return m_book ? m_book->title : QString();
}

QObject *PdfReaderController::renderSourceObject() const
{
    return m_renderSource;
}

int PdfReaderController::initialPage() const
{
    // The stored location may come from a longer file: location 12 in a document of 10 pages gives
    // page 9.
    if (!m_book || m_pageCount < 1)
        return 0;
    return int(std::clamp<qint64>(m_book->location, 0, m_pageCount - 1));
}

QString PdfReaderController::pageMenuLabel() const
{
    // Pages count from 0 inside and from 1 on screen: page 4 of 10 reads "5 / 10". The minimum
    // makes it "0 / 0", not "1 / 0", before a document is open.
    return localized("%1 / %2").arg(std::min(m_pageCount, currentPage() + 1)).arg(m_pageCount);
}

QString PdfReaderController::scrubberLabel() const
{
    // Follows the current page, not the scrubber's handle, so it stays put during a drag until the
    // page changes.
    return QString::number(std::min(m_pageCount, currentPage() + 1)) + u'/'
        + QString::number(m_pageCount);
}

// Opening

void PdfReaderController::appear()
{
    // The file is loaded at most once. When no book is found m_appeared stays false, so a later
    // call may try again.
    if (m_closed || m_appeared)
        return;
    if (resolveBook())
        emit bookChanged();
    if (!m_book) {
        // The shelf's entry is gone: nothing can be opened.
        finishLoading(localized("无法读取这个 PDF 文件。它可能已损坏，或者不是有效的 PDF。"));
        return;
    }
    // From here on bookSelected starts no more openings, and resignActive and close save the page.
    m_appeared = true;
    loadDocument();
}

void PdfReaderController::bookSelected()
{
    refreshHighlights();
    if (m_appeared || m_closed || !m_appState || m_bookID.isNull())
        return;
    // While the rest of the screen is made, the file starts opening, for reading and drawing.
    const std::optional<Book> book = m_appState->book(m_bookID);
    const std::optional<QString> path = book ? m_appState->library().fileURL(*book) : std::nullopt;
    if (!path || (m_early && m_early->path == *path))
        return;
    // An early opening for another path is replaced. Its task still runs to the end, but nobody
    // takes the outcome.
    m_early = std::make_unique<EarlyOpen>(
        EarlyOpen{ *path, startOpening(*path), std::make_unique<PdfRenderSource>(*path) });
}

void PdfReaderController::loadDocument()
{
    // Counts as opening the book, also when the file then fails to open.
    if (m_appState)
        m_appState->markOpened(m_book->id());
    const std::optional<QString> path
        = m_appState ? m_appState->library().fileURL(*m_book) : std::nullopt;
    if (!path) {
        m_early.reset();
        finishLoading(localized("无法读取这个 PDF 文件。它可能已损坏，或者不是有效的 PDF。"));
        return;
    }
    // The early opening is used only if it is for the same path; otherwise, or if there was none,
    // one starts now.
    if (!m_early || m_early->path != *path) {
        m_early = std::make_unique<EarlyOpen>(
            EarlyOpen{ *path, startOpening(*path), std::make_unique<PdfRenderSource>(*path) });
    }
    // Never waited for: the pages are laid out when the opening is done.
    if (m_early->opened.isFinished()) {
        // The early opening has already finished, so the pages are laid out within this call.
        takeOpened();
        return;
    }
    auto *watcher = new QFutureWatcher<std::shared_ptr<Opening>>(this);
    // Connected before setFuture, so a finish in between can't be missed. takeOpened empties
    // m_early, so the check lets an opening be taken only once.
    connect(watcher, &QFutureWatcher<std::shared_ptr<Opening>>::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (m_early && m_early->opened.isFinished())
            takeOpened();
    });
    watcher->setFuture(m_early->opened);
}

void PdfReaderController::takeOpened()
{
    // Moved into a local, so each early return below also deletes the unused renderer.
    const std::unique_ptr<EarlyOpen> early = std::move(m_early);
    // A reader closed meanwhile takes nothing from it.
    if (m_closed)
        return;
    const std::shared_ptr<Opening> opening = early->opened.result();
    Opening &opened = *opening;
    switch (opened.result.status) {
    case PdfDocument::OpenStatus::unreadable:
        finishLoading(localized("无法读取这个 PDF 文件。它可能已损坏，或者不是有效的 PDF。"));
        return;
    case PdfDocument::OpenStatus::locked:
        finishLoading(localized("这份 PDF 已加密，暂不支持打开。"));
        return;
    case PdfDocument::OpenStatus::empty:
        finishLoading(localized("这个 PDF 没有可显示的页面。"));
        return;
    case PdfDocument::OpenStatus::opened:
        break;
    }
    // The document leaves the shared Opening and belongs to the controller until it is destroyed;
    // close() does not free it.
    m_document = std::move(opened.result.document);
    const int count = m_document->pageCount();
    setPageCount(count);
    // The page count must be set before this, since initialPage gives 0 without one. The signal
    // after it is needed because the one from setPageCount went out while the old page was still
    // current.
    m_recorder.restart(initialPage(), -1);
    emit pageChanged();

    const auto stored = settings()->pdfDisplayMode(bookIdText());
    const qint64 mode = stored.value_or(1);
    // With nothing stored, or a number that doesn't fit an int, mode 1 is used; the check keeps
    // the cast from changing the value.
    setDisplayMode(mode >= INT_MIN && mode <= INT_MAX ? int(mode) : 1);

    // A long document's other pages are taken to be the size of the last page read until they
    // and the outline are read in the background.
    QList<QSizeF> sizes = std::move(opened.firstSizes);
    // For 200 pages, 64 sizes are known here and the other 136 are filled with a copy of the 64th.
    if (sizes.size() < count) {
        // A copy: the list's own element would not outlive its growing.
        const QSizeF last = sizes.constLast();
        sizes.resize(count, last);
    }
    // The zoom first: each change lays out every page again.
    m_layout->setZoom(restoredZoom());
    m_layout->setPageSizes(std::move(sizes));

    // While the user drags the scrubber its value is theirs and must not be moved.
    if (!m_isScrubbing)
        setScrubberProgress(pageProgress(currentPage(), count));
    // Ownership passes from the unique_ptr to the QObject parent, so exactly one owner deletes the
    // renderer.
    m_renderSource = early->renderSource.release();
    m_renderSource->setParent(this);
    searchBackend()->setFilePath(early->path);
    if (opened.outline)
        setOutline(*opened.outline);
    else
        readLayoutInBackground(early->path);
    // Saved before the pages are shown: their first report is then of the page just saved.
    saveNow();
    finishLoading();
}

// Reads all sizes and the outline of a long document while its pages are already on screen.
void PdfReaderController::readLayoutInBackground(const QString &path)
{
    auto *watcher = new QFutureWatcher<PdfDocument::Layout>(this);
    connect(watcher, &QFutureWatcher<PdfDocument::Layout>::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_stopLayoutReading = nullptr;
        // A cancelled read can finish with no result, and asking the watcher for one would then be
        // invalid.
        if (m_closed || watcher->future().resultCount() == 0)
            return;
        const PdfDocument::Layout layout = watcher->result();
        const PdfPageLayout &current = m_layout->layout();
        // The pages are laid out again only if a guessed size was wrong; a document with equal
        // pages stays undisturbed. One difference is enough, as all sizes are replaced together,
        // and the loop must end there because the layout it compares with has just changed.
        if (layout.pageSizes.size() == current.pageCount()) {
            for (int page = 0; page < current.pageCount(); ++page) {
                if (layout.pageSizes.at(page) != current.pageSize(page)) {
                    m_layout->setPageSizes(layout.pageSizes);
                    break;
                }
            }
        }
        setOutline(layout.outline);
    });
    QFuture<PdfDocument::Layout> future = PdfDocument::readLayout(path);
    // Copies of a QFuture share one state, so cancelling this copy stops the read the watcher
    // follows.
    m_stopLayoutReading = [future]() mutable { future.cancel(); };
    watcher->setFuture(future);
}

void PdfReaderController::setOutline(const QList<PdfOutlineItem> &tree)
{
    // Nodes and entries come from the same flattening, so a row of the sheet is also the index
    // into m_outline that selectOutlineItem uses.
    FlatContents<PdfOutlineItem> outline = flattenPdfOutline(tree);
    m_outline = std::move(outline.nodes);
    m_outlineModel->setEntries(std::move(outline.entries));
}

// Position

double PdfReaderController::pageProgress(qint64 page, qint64 count)
{
    return ReadingProgress::progress(page, count);
}

void PdfReaderController::setCurrentPage(int page)
{
    // The recorder is the only holder of the current page. An unchanged page sends no signal, so
    // the view's report after a jump to that page is quiet.
    if (page == currentPage())
        return;
    m_recorder.setCurrent(page);
    emit pageChanged();
}

void PdfReaderController::setPageCount(int count)
{
    // Shares the signal of the current page because both labels are built from the two numbers.
    if (count == m_pageCount)
        return;
    m_pageCount = count;
    emit pageChanged();
}

void PdfReaderController::setScrubberProgress(double progress)
{
    if (progress == m_scrubberProgress)
        return;
    m_scrubberProgress = progress;
    emit scrubberChanged();
}

void PdfReaderController::handlePageChange(int page, int count)
{
    if (m_closed)
        return;
    // With a count of 0 the upper bound stays 0; std::clamp must not get an upper bound below the
    // lower one.
    const int p = std::clamp(page, 0, std::max(count - 1, 0));
    setCurrentPage(p);
    setPageCount(count);
    if (count > 0 && !m_isScrubbing)
        setScrubberProgress(pageProgress(p, count));
    if (m_recorder.shouldSaveWhileReading())
        saveNow();
}

void PdfReaderController::saveNow()
{
    // Without a page count there is no progress to store, so nothing is saved before the document
    // is open.
    if (m_pageCount <= 0 || !m_recorder.shouldSaveOnLeaving() || !m_book)
        return;
    // Counted as saved either way: the same page is not tried again.
    savePosition(pageProgress(currentPage(), m_pageCount), currentPage(), m_pageCount);
}

// Turns a scrubber position into a page counted from 0. With 10 pages, 0.25 gives ceil(2.5) = 3
// and so page 2; 1.0 gives page 9; 0, negative and non-finite values give page 0.
int PdfReaderController::targetPage(double fraction) const
{
    if (m_pageCount <= 0)
        return 0;
    const double f = std::isfinite(fraction) && fraction > 0 ? std::min(fraction, 1.0) : 0.0;
    const double d = std::ceil(m_pageCount * f);
    return std::min(m_pageCount - 1, std::max(int(d) - 1, 0));
}

void PdfReaderController::setScrubbing(bool editing)
{
    if (m_closed)
        return;
    if (editing != m_isScrubbing) {
        m_isScrubbing = editing;
        emit scrubberChanged();
    }
    // During the drag only the scrubber's value changes; the jump comes on release. The flag is
    // cleared first, so the page reports that follow may move the scrubber again.
    if (!editing)
        jumpToPage(targetPage(m_scrubberProgress));
}

void PdfReaderController::goTo(int page, std::optional<QPointF> point, QRectF box)
{
    if (!m_document)
        return;
    emit goToRequested(
        page, point.has_value(), point ? point->x() : 0, point ? point->y() : 0, box);
}

void PdfReaderController::jumpToPage(int page)
{
    if (m_closed || m_pageCount < 1)
        return;
    // Out-of-range pages go to the nearest end, so callers need not check. The state is updated
    // here without waiting for the view to report the page.
    const int q = std::clamp(page, 0, m_pageCount - 1);
    goTo(q, std::nullopt);
    setCurrentPage(q);
    setScrubberProgress(pageProgress(q, m_pageCount));
    saveNow();
}

void PdfReaderController::goTo(const Place &place)
{
    if (!place.location)
        return;
    // Limits the value only so that the cast to int can't overflow; whether the document has the
    // page is checked below.
    const int page = int(std::clamp<qint64>(*place.location, 0, INT_MAX));
    // The union of the note's lines on this page; those on other pages are ignored. Page space has
    // y growing upwards, so QRectF's bottom(), the larger y, is the upper edge: a box from 600 to
    // 640 puts the target point at 664.
    QRectF box;
    for (const PDFHighlightLine &line : place.pdfHighlights.value_or(QList<PDFHighlightLine>())) {
        if (line.pageIndex() == page)
            box |= QRectF(line.x(), line.y(), line.width(), line.height()).normalized();
    }
    // With no visible lines to show, the jump is to the page alone, and jumpToPage also handles a
    // closed reader and a page past the end.
    if (box.isEmpty() || m_closed || page >= m_pageCount) {
        jumpToPage(page);
        return;
    }
    // Its lines in view, a little air above the first.
    goTo(page, QPointF(0, box.bottom() + 24), box);
    setCurrentPage(page);
    setScrubberProgress(pageProgress(page, m_pageCount));
    saveNow();
}

void PdfReaderController::selectOutlineItem(int row)
{
    // The sheet closes even when the row leads nowhere.
    setShowTOC(false);
    if (m_closed || m_pageCount < 1 || row < 0 || row >= m_outline.size())
        return;
    const PdfOutlineItem &item = m_outline.at(row);
    if (!item.pageIndex)
        return;
    const int target = std::clamp(*item.pageIndex, 0, m_pageCount - 1);
    goTo(target, item.destination);
    setCurrentPage(target);
    saveNow();
}

PdfSearchBackend *PdfReaderController::searchBackend() const
{
    // The cast holds because the constructor gives the session a PdfSearchBackend; changing the
    // backend there means changing this too.
    return static_cast<PdfSearchBackend *>(&m_search->backend());
}

void PdfReaderController::selectSearchResult(int index)
{
    // Closing the sheet forgets its results: take the hit first.
    const PdfSearchHit *found = searchBackend()->hit(index);
    const std::optional<PdfSearchHit> hit
        = found ? std::optional<PdfSearchHit>(*found) : std::nullopt;
    setShowSearch(false);
    if (m_closed || !hit || !m_document || hit->page < 0 || hit->page >= m_pageCount)
        return;
    const PdfDocument *document = m_document.get();
    // The hit becomes the live selection, which marks it on the page. The loader uses a plain
    // pointer to the document, which m_document keeps alive.
    PdfSelection selection({ { hit->page, hit->from, hit->to } },
        [document](int page) { return document->pageText(page); });
    std::optional<QPointF> point;
    QRectF box;
    for (const PdfSelection::Line &line : selection.lines()) {
        if (line.page == hit->page)
            box |= line.bounds;
    }
    if (!selection.lines().isEmpty()) {
        const QRectF &bounds = selection.lines().first().bounds;
        // A little above the line, so it is not glued to the top edge.
        point = QPointF(0, bounds.bottom() + 24);
    }
    const int page = hit->page;
    setSelection(std::move(selection));
    goTo(page, point, box);
    setCurrentPage(page);
    saveNow();
}

void PdfReaderController::applyUserZoom(double ratio)
{
    if (m_closed || !std::isfinite(ratio) || ratio <= 0)
        return;
    const double fit = m_layout->fitScale();
    // Written this way round it also rejects NaN, and it keeps the division below from dividing by
    // zero before the view has a size.
    if (!(fit > 0))
        return;
    // Past the largest or smallest drawable size the factor stops growing, so the first step
    // back changes the page at once; what is drawn is what the book keeps.
    const double kept
        = std::clamp(ratio * fit, PdfPageLayout::minimumScale, PdfPageLayout::maximumScale) / fit;
    m_layout->setZoom(kept);
    // Stores the ratio to the fit scale, not the scale itself, so it still makes sense in another
    // window size: a fit of 0.5 drawn at 1.5 is kept as 3.
    settings()->setPdfScale(bookIdText(), m_layout->scale() / m_layout->fitScale());
}

double PdfReaderController::restoredZoom() const
{
    const auto stored = settings()->pdfScale(bookIdText());
    // Zero, negative and NaN ratios count as nothing stored. A stored 1.008 opens at exactly 1,
    // while 1.25 is kept.
    if (!stored || !(*stored > 0) || std::abs(*stored - 1) <= 0.01)
        return 1;
    return *stored;
}

// Display mode

void PdfReaderController::setDisplayMode(int rawValue)
{
    // The layout is told before the comparison: m_displayMode starts at 1, so for a book opening
    // in mode 1 the return below would otherwise skip it.
    m_layout->setMode(PdfPageLayout::modeForRawValue(rawValue));
    if (rawValue == m_displayMode)
        return;
    m_displayMode = rawValue;
    if (!m_bookID.isNull())
        settings()->setPdfDisplayMode(bookIdText(), rawValue);
    emit displayModeChanged();
}

// Highlights and selection

void PdfReaderController::refreshHighlights()
{
    if (m_closed)
        return;
    // Built anew from the live book each time the books are published. Comparing with the old list
    // keeps unrelated changes from redrawing the highlights, and a book that is gone leaves none.
    QList<PdfRenderedHighlight> highlights;
    if (const auto live = currentBook()) {
        for (const ReadingNote &note : live->notes) {
            if (!note.pdfHighlights)
                continue;
            for (const PDFHighlightLine &line : *note.pdfHighlights)
                highlights.append({ line, note.color });
        }
    }
    if (highlights == m_highlights)
        return;
    m_highlights = std::move(highlights);
    emit highlightsChanged();
}

QVariantList PdfReaderController::highlightList() const
{
    QVariantList list;
    for (const PdfRenderedHighlight &h : m_highlights) {
        const PDFHighlightLine &line = h.line;
        // Lines on pages this document doesn't have, or too thin to see, are not drawn.
        if (line.pageIndex() < 0 || line.pageIndex() >= m_pageCount)
            continue;
        // Width and height may be negative, hence the absolute values: -120 by 12 is drawn, 120 by
        // 0.3 is not. The negated form also drops NaN.
        if (!(std::abs(line.width()) > 0.5 && std::abs(line.height()) > 0.5))
            continue;
        list << QVariantMap{ { QStringLiteral("page"), int(line.pageIndex()) },
            { QStringLiteral("x"), line.x() }, { QStringLiteral("y"), line.y() },
            { QStringLiteral("width"), line.width() }, { QStringLiteral("height"), line.height() },
            { QStringLiteral("color"), h.color.rawValue() } };
    }
    return list;
}

void PdfReaderController::setSelection(PdfSelection selection)
{
    // Equal ranges mean the same selection, so a drag that stays on the same text sends no
    // signals.
    if (selection.ranges() == m_selection.ranges())
        return;
    m_selection = std::move(selection);
    emit selectionChanged();
}

// A selection of only white space counts as none; hasSelection, copying and highlighting all rest
// on this.
std::optional<QString> PdfReaderController::selectedText() const
{
    const QString text = m_selection.text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QVariantList PdfReaderController::selectionMenu() const
{
    const QString text = m_selection.text();
    const TextSelectionMenu menu = TextSelectionMenu::build(text, 0, text.size());
    QVariantList items;
    if (!menu.hasNoteActions())
        return items;
    for (const auto &item : menu.items()) {
        // Selecting all of a PDF is not offered.
        if (item.action == TextSelectionMenu::Action::selectAll)
            continue;
        items.append(
            QVariantMap{ { QStringLiteral("action"), TextSelectionMenu::actionName(item.action) },
                { QStringLiteral("title"), item.title }, { QStringLiteral("icon"), item.icon } });
    }
    return items;
}

// The selection's lines in the form a note stores. It can be empty although there is text, when no
// line is on a page of the document and large enough.
QList<PDFHighlightLine> PdfReaderController::selectedHighlightLines() const
{
    QList<PDFHighlightLine> lines;
    for (const PdfSelection::Line &line : m_selection.lines()) {
        if (line.page < 0 || line.page >= m_pageCount)
            continue;
        const QRectF &b = line.bounds;
        if (std::abs(b.width()) > 0.5 && std::abs(b.height()) > 0.5)
            lines.append(PDFHighlightLine(line.page, b.x(), b.y(), b.width(), b.height()));
    }
    return lines;
}

QVariantList PdfReaderController::selectionLineList() const
{
    QVariantList list;
    // Passes on each line as it is, without the size and page checks of selectedHighlightLines.
    for (const PdfSelection::Line &line : m_selection.lines()) {
        list << QVariantMap{ { QStringLiteral("page"), line.page },
            { QStringLiteral("x"), line.bounds.x() }, { QStringLiteral("y"), line.bounds.y() },
            { QStringLiteral("width"), line.bounds.width() },
            { QStringLiteral("height"), line.bounds.height() } };
    }
    return list;
}

void PdfReaderController::selectBetween(
    int pageA, double xA, double yA, int pageB, double xB, double yB)
{
    if (m_closed || !m_document)
        return;
    const PdfDocument *document = m_document.get();
    setSelection(PdfSelection::between(pageA, QPointF(xA, yA), pageB, QPointF(xB, yB),
        [document](int page) { return document->pageText(page); }));
}

void PdfReaderController::clearSelection()
{
    setSelection(PdfSelection());
}

void PdfReaderController::copySelection() const
{
    // Without text the clipboard keeps what it had.
    if (const auto text = selectedText()) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(*text);
    }
}

// Sheets

void PdfReaderController::setShowSearch(bool show)
{
    // Each showing starts with an empty query and nothing running.
    if (show != m_showSearch)
        m_search->reset();
    setSheet(m_showSearch, show);
}

// Notes and bookmarks

QString PdfReaderController::bookmarkTitle(int page)
{
    return localized("第 %1 页").arg(page + 1);
}

// Sets the quote and its lines together, so a note never joins the text of one selection with the
// lines of another. makeNoteDraft reads them and noteSaved clears them.
void PdfReaderController::setPending(std::optional<QString> quote, QList<PDFHighlightLine> lines)
{
    m_pendingNoteQuote = std::move(quote);
    m_pendingNoteLines = std::move(lines);
}

void PdfReaderController::quickHighlightSelection()
{
    if (m_closed || m_pageCount < 1 || !m_book)
        return;
    const auto text = selectedText();
    if (!text)
        return;
    // Progress and location are those of the page being read; the lines carry their own pages,
    // which may differ when a selection spans several.
    const ReadingNote note({ .quote = *text,
        .progress = pageProgress(currentPage(), m_pageCount),
        .location = currentPage(),
        .pdfHighlights = selectedHighlightLines(),
        .color = configuredHighlightColor() });
    if (m_appState)
        m_appState->addNote(note, m_book->id());
    clearSelection();
}

void PdfReaderController::quickNoteSelection()
{
    if (m_closed)
        return;
    const auto text = selectedText();
    if (!text)
        return;
    setPending(text, selectedHighlightLines());
    setShowNotes(true);
}

void PdfReaderController::captureNoteFromSelection()
{
    if (m_closed)
        return;
    // Unlike quickNoteSelection this goes on without a selection: the notes sheet then opens with
    // no quote.
    setPending(selectedText(), selectedHighlightLines());
    setShowNotes(true);
}

ReadingNote PdfReaderController::makeNoteDraft() const
{
    // Reads the pending quote and lines without using them up, so a draft can be made again until
    // the note is saved.
    const double progress = m_pageCount <= 0 ? 0.0 : pageProgress(currentPage(), m_pageCount);
    return ReadingNote({ .quote = m_pendingNoteQuote,
        .progress = progress,
        .location = currentPage(),
        .pdfHighlights = m_pendingNoteLines,
        .color = configuredHighlightColor() });
}

void PdfReaderController::noteSaved()
{
    // The selection stays while the note is written and goes only once it is saved.
    setPending(std::nullopt, {});
    clearSelection();
}

void PdfReaderController::addBookmark()
{
    if (m_closed || m_pageCount <= 0 || !m_book || !m_appState)
        return;
    m_appState->addBookmark(
        Bookmark(QUuid::createUuid(), Date::now(), bookmarkTitle(currentPage()),
            pageProgress(currentPage(), m_pageCount), currentPage(), std::nullopt),
        m_book->id());
}

// Leaving

void PdfReaderController::resignActive()
{
    // Before appear() has found the book there is no reading position to save.
    if (m_closed || !m_appeared)
        return;
    saveNow();
}

void PdfReaderController::close()
{
    if (m_closed)
        return;
    if (m_appeared)
        saveNow();
    // Set before the work below is stopped, so a result already on its way finds the reader
    // closed. An opening still running is not cancelled; takeOpened drops its outcome.
    m_closed = true;
    m_search->reset();
    // Nothing drawn or read for the document is waited for any more.
    if (m_stopLayoutReading)
        m_stopLayoutReading();
    // Null when the document never opened; the renderer itself is deleted later with the
    // controller.
    if (m_renderSource)
        m_renderSource->abandonAll();
}

} // namespace quillmere

/*
 * Keeps a filtered and sorted list of books in step with the published list, and carries out what
 * the shelf asks for: opening, renaming, deleting, importing and exporting. A publication reaches
 * booksPublished, which patches the sort and search keys or marks them stale and then calls
 * refresh; the search, sort and filter setters call refresh as well. Actions that need a second
 * step store a copy of the book or the picked paths, emit presentationChanged, and finish in a
 * matching commit, confirm or cancel method. The app state may be null at any time, so methods
 * test it before use.
 */
#include "LibraryController.h"

#include "BookLibrary.h"
#include "Date.h"
#include "Error.h"
#include "LibraryExporter.h"
#include "NotesExport.h"
#include "PathExtension.h"
#include "ShelfRow.h"
#include "UuidText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace quillmere {

// Looks a text up under the context "LibraryView". The context is part of the lookup, so renaming
// it here alone would lose the translations; without a translation the Chinese source text itself
// is returned.
static QString shelfText(const char *text)
{
    return QCoreApplication::translate("LibraryView", text);
}

LibraryController::LibraryController(QObject *parent)
    : LibraryController(nullptr, parent)
{
}

LibraryController::LibraryController(AppState *appState, QObject *parent)
    : QObject(parent)
{
    // With a null state the setter returns at its first test, since m_appState starts out null: no
    // signal is sent and the query stays stale until a state arrives.
    setAppState(appState);
}

void LibraryController::setAppState(AppState *appState)
{
    if (m_appState == appState)
        return;
    // Without this, publications of the previous state would go on calling booksPublished here. It
    // has to run before m_appState is replaced, as the old model is reached through it.
    if (m_appState)
        disconnect(m_appState->bookModel(), nullptr, this, nullptr);
    m_appState = appState;
    // Set before booksPublished below, which hands the new state's rows to this model. A null
    // state takes the library away.
    m_displayed.setLibrary(appState ? &appState->library() : nullptr);
    if (appState) {
        connect(appState->bookModel(), &BookListModel::published, this,
            &LibraryController::booksPublished);
    }
    booksPublished();
    // The keys of every book are made with the screen, not at the first key typed.
    if (m_queryStale) {
        // refresh leaves the keys stale when it shows the unfiltered recent order, which needs
        // none, so they are built here for the first search or sort.
        m_query.setBooks(appState ? appState->records() : BookRecords());
        m_queryStale = false;
    }
    // Sent last, so a handler finds the rows and the keys already belonging to the new state.
    emit appStateChanged();
}

// Applies the model's last in-place change to the shown rows without making the list again. True
// means the rows are up to date and displayedChanged has been sent; false leaves the work to
// refresh. The checks in the loop run before any row is touched, so giving up there leaves the
// list as it was.
bool LibraryController::refreshInPlace()
{
    if (const BookRecords &inserted = m_appState->bookModel()->lastInsertedInPlace();
        !inserted.isEmpty())
        return insertInPlace(inserted);
    const QList<QUuid> &ids = m_appState->bookModel()->lastUpdatedInPlace();
    if (ids.isEmpty())
        return false;
    const BookshelfFilter filter = currentFilter();
    const BookListModel &source = *m_appState->bookModel();
    BookRecords shown;
    for (const QUuid &id : ids) {
        BookRecord next = source.record(id);
        if (!next)
            return false;
        // A row found here means the book is shown now, whatever its new record says. A shown book
        // that stops matching compares false with true and gives up; a hidden one that still does
        // not match compares false with false and is passed over.
        const Book *row = m_displayed.book(id);
        // Coming into or leaving the filtered list takes the whole way.
        if (filter.matches(*next) != (row != nullptr))
            return false;
        if (row)
            shown.append(std::move(next));
    }
    // Whatever the order, a row keeps its place while nothing it is sorted or found by changed.
    const BookSortOrder order = m_sortOrder;
    // Compares the old and new record of one book. Both dates count under every order, so a book
    // that was just opened fails here even when sorted by title, and the title order then has the
    // list made again.
    const auto keepsPlace = [order](const Book &a, const Book &b) {
        if (order == BookSortOrder::progress && a.normalizedProgress() != b.normalizedProgress())
            return false;
        // Only the title order and the progress order's ties compare titles: a scan that
        // renames a book moves no row under the others.
        const bool titleCompared
            = order == BookSortOrder::title || order == BookSortOrder::progress;
        return (!titleCompared || a.title == b.title) && a.addedAt == b.addedAt
            && a.lastOpenedAt == b.lastOpenedAt;
    };
    if (m_displayed.updateInPlace(shown, keepsPlace)) {
        emit displayedChanged();
        return true;
    }
    // One book opened or re-dated under an order by date: it alone moves. Books of one date
    // keep the order of the published list, as the stable sort keeps it.
    if (shown.size() != 1 || (order != BookSortOrder::recent && order != BookSortOrder::added))
        return false;
    // The date a row is sorted by, newest first. A book added at 100 and last opened at 250 sorts
    // by 250 under recent and by 100 under added; one not yet opened falls back to 100 under both.
    const auto key = [order](const Book &b) {
        return order == BookSortOrder::added ? b.addedAt : b.lastOpenedAt.value_or(b.addedAt);
    };
    const auto before = [&](const Book &a, const Book &b) {
        // Equal dates are settled by position in the published list: of two books at its rows 3
        // and 7, row 3 comes first. Without the tie rule, books of one date could change places
        // between an in-place move and a full sort.
        if (key(a) != key(b))
            return key(a) > key(b);
        return source.indexOf(a.id()) < source.indexOf(b.id());
    };
    if (!m_displayed.moveIntoPlace(shown.first(), before))
        return false;
    emit displayedChanged();
    return true;
}

// New books under an order by date go where the stable sort puts them, as the published list
// placed them; under the other orders the whole list is made again.
bool LibraryController::insertInPlace(const BookRecords &inserted)
{
    const BookSortOrder order = m_sortOrder;
    // Position by title or progress is not worked out here; false sends the caller to the full
    // sort.
    if (order != BookSortOrder::recent && order != BookSortOrder::added)
        return false;
    const BookshelfFilter filter = currentFilter();
    BookRecords shown;
    for (const BookRecord &b : inserted) {
        if (filter.matches(*b))
            shown.append(b);
    }
    const BookListModel &source = *m_appState->bookModel();
    const auto key = [order](const Book &b) {
        return order == BookSortOrder::added ? b.addedAt : b.lastOpenedAt.value_or(b.addedAt);
    };
    // The comparison must stay the same as the one in refreshInPlace, or a book would land in one
    // place when inserted and in another when moved.
    m_displayed.insertIntoPlace(shown, [&](const Book &a, const Book &b) {
        if (key(a) != key(b))
            return key(a) > key(b);
        return source.indexOf(a.id()) < source.indexOf(b.id());
    });
    // Sent even when the filter hides all the new books: the library may just have stopped being
    // empty, which turns contentState from "empty" to "noResults" with no row added.
    emit displayedChanged();
    return true;
}

void LibraryController::booksPublished()
{
    // Books changed in their rows (scan results, progress): only their keys are made again.
    const BookListModel *source = m_appState ? m_appState->bookModel() : nullptr;
    // Patching needs keys that were current up to this publication, a list of changed identifiers,
    // and rows that kept their places. If one of these is missing the keys are marked stale and
    // built again from the whole list when next needed.
    if (source && !m_queryStale && !source->lastUpdatedInPlace().isEmpty()
        && source->lastKeptRows())
        m_query.booksChanged(source->records(), source->lastUpdatedInPlace());
    else
        m_queryStale = true;
    m_rowsCurrent = false;
    refresh();
}

void LibraryController::refresh()
{
    if (m_appState && refreshInPlace()) {
        m_rowsCurrent = true;
        return;
    }
    // Once a publication is applied, the shown rows hold the records they would be given again.
    const bool sameRecords = m_rowsCurrent;
    // Set after the old value is taken: sameRecords has to tell whether the rows were current
    // before this call, not after it.
    m_rowsCurrent = true;
    // The published list is already in the recent order: unfiltered, it is the shelf as is.
    if (m_sortOrder == BookSortOrder::recent && currentFilter().isEmpty()) {
        // The stale flag is left alone on this path, so key building is put off until a filter or
        // another order needs it.
        m_displayed.publish(m_appState ? m_appState->records() : BookRecords(), sameRecords);
        emit displayedChanged();
        return;
    }
    const BookRecords none;
    const BookRecords &source = m_appState ? m_appState->records() : none;
    if (m_queryStale) {
        m_query.setBooks(source);
        m_queryStale = false;
    }
    // Row numbers into source, already filtered and sorted. They hold for this very list, so
    // source must be the one the query's keys were made from.
    const std::vector<qsizetype> &rows
        = m_query.displayedRows(source, currentFilter(), m_sortOrder);
    // A narrower filter over rows that hold their records only leaves rows out.
    if (!sameRecords || !m_displayed.keepOnly(source, rows)) {
        BookRecords shown;
        shown.reserve(qsizetype(rows.size()));
        for (const qsizetype row : rows)
            shown.append(source.at(row));
        m_displayed.publish(shown, sameRecords);
    }
    emit displayedChanged();
}

// filterChanged goes out before the list is made, so a handler reading displayedCount at that
// moment still gets the old number; displayedChanged follows from refresh. The other filter
// setters keep the same order.
void LibraryController::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit filterChanged();
    refresh();
}

void LibraryController::setSortOrder(BookSortOrder order)
{
    if (order == m_sortOrder)
        return;
    m_sortOrder = order;
    emit filterChanged();
    refresh();
}

void LibraryController::setFormatFilter(std::optional<BookFormat> format)
{
    if (format == m_formatFilter)
        return;
    m_formatFilter = format;
    emit filterChanged();
    refresh();
}

void LibraryController::setStatusFilter(std::optional<ReadingStatus> status)
{
    if (status == m_statusFilter)
        return;
    m_statusFilter = status;
    emit filterChanged();
    refresh();
}

void LibraryController::setSortOrderRaw(const QString &raw)
{
    // A value that names no order is ignored and the present order stays, since there is no such
    // thing as an unsorted shelf.
    if (const auto order = BookSortOrder::fromRawValue(raw))
        setSortOrder(*order);
}

QString LibraryController::formatFilterRaw() const
{
    return m_formatFilter ? m_formatFilter->rawValue() : QString();
}

void LibraryController::setFormatFilterRaw(const QString &raw)
{
    // Unlike the sort order, a value that names no format is not ignored: the empty result is
    // passed on and removes the filter. The "全部格式" option, whose value is an empty string, relies
    // on this.
    setFormatFilter(BookFormat::fromRawValue(raw));
}

QString LibraryController::statusFilterRaw() const
{
    return m_statusFilter ? m_statusFilter->rawValue() : QString();
}

void LibraryController::setStatusFilterRaw(const QString &raw)
{
    setStatusFilter(ReadingStatus::fromRawValue(raw));
}

BookshelfFilter LibraryController::currentFilter() const
{
    return BookshelfFilter(m_formatFilter, m_statusFilter, m_searchText);
}

static QVariantMap option(const QString &value, const QString &text)
{
    return { { QStringLiteral("value"), value }, { QStringLiteral("text"), text } };
}

QVariantList LibraryController::sortOptions()
{
    QVariantList options;
    for (const BookSortOrder order : BookSortOrder::allCases())
        options << option(order.rawValue(), order.localizedTitle());
    return options;
}

QVariantList LibraryController::formatOptions()
{
    QVariantList options{ option(QString(), shelfText("全部格式")) };
    for (const BookFormat format : BookFormat::allCases())
        options << option(format.rawValue(), format.displayName());
    return options;
}

QVariantList LibraryController::statusOptions()
{
    QVariantList options{ option(QString(), shelfText("全部状态")) };
    for (const ReadingStatus status : ReadingStatus::allCases())
        options << option(status.rawValue(), status.title());
    return options;
}

QString LibraryController::headerText() const
{
    return ShelfRow::header(m_displayed.count(), m_sortOrder);
}

bool LibraryController::libraryIsEmpty() const
{
    return !m_appState || m_appState->records().isEmpty();
}

QString LibraryController::contentState() const
{
    // Tested first, because an empty library also shows zero rows and would otherwise be reported
    // as "noResults".
    if (libraryIsEmpty())
        return QStringLiteral("empty");
    return m_displayed.count() == 0 ? QStringLiteral("noResults") : QStringLiteral("list");
}

void LibraryController::setShowImporter(bool show)
{
    if (show == m_showImporter)
        return;
    m_showImporter = show;
    emit presentationChanged();
}

void LibraryController::setShowSettings(bool show)
{
    if (show == m_showSettings)
        return;
    m_showSettings = show;
    emit presentationChanged();
}

void LibraryController::setShowShareSheet(bool show)
{
    if (show == m_showShareSheet)
        return;
    m_showShareSheet = show;
    emit presentationChanged();
}

// Flattens a book for QML. A missing author becomes an empty string, while a missing opening date
// becomes an invalid variant, not 0, which would be a real date; hasBeenOpened spares the views
// that test.
QVariantMap LibraryController::bookMap(const Book &book)
{
    return { { QStringLiteral("bookId"), uuidText(book.id()) },
        { QStringLiteral("title"), book.title },
        { QStringLiteral("author"), book.author.value_or(QString()) },
        { QStringLiteral("format"), book.format.rawValue() },
        { QStringLiteral("formatName"), book.format.displayName() },
        { QStringLiteral("fileName"), book.fileName },
        { QStringLiteral("progress"), book.normalizedProgress() },
        { QStringLiteral("hasBeenOpened"), book.lastOpenedAt.has_value() },
        { QStringLiteral("lastOpenedAt"),
            book.lastOpenedAt ? book.lastOpenedAt->secondsSinceReferenceDate() : QVariant() } };
}

QVariantMap LibraryController::selectedBookMap() const
{
    return m_selectedBook ? bookMap(*m_selectedBook) : QVariantMap();
}

QString LibraryController::pendingDeletionTitle() const
{
    return m_bookPendingDeletion ? m_bookPendingDeletion->title : QString();
}

void LibraryController::setRenameText(const QString &text)
{
    if (text == m_renameText)
        return;
    m_renameText = text;
    emit renameTextChanged();
}

QString LibraryController::pendingImportId() const
{
    return m_pendingImport ? uuidText(m_pendingImport->id) : QString();
}

QStringList LibraryController::pendingImportPaths() const
{
    return m_pendingImport ? m_pendingImport->paths : QStringList();
}

void LibraryController::clearFilters()
{
    // Worked out before the members are cleared. Clearing all three by hand gives one signal and
    // one refresh instead of up to three; the sort order is not touched.
    const bool changed = !m_searchText.isEmpty() || m_formatFilter || m_statusFilter;
    m_searchText.clear();
    m_formatFilter.reset();
    m_statusFilter.reset();
    if (!changed)
        return;
    emit filterChanged();
    refresh();
}

// Finds a book among the shown rows, so one hidden by the filter gives null, as does text that is
// no identifier. The pointer leads into the displayed list; callers copy the book before doing
// anything that may change that list.
const Book *LibraryController::rowCopy(const QString &bookID) const
{
    const auto id = parseUuidText(bookID);
    return id ? m_displayed.book(*id) : nullptr;
}

void LibraryController::open(Book rowCopy)
{
    // Taken by value: the displayed list it may come from changes while the opening is recorded.
    if (!m_appState)
        return;
    m_appState->markOpened(rowCopy.id());
    // Looked up after the opening is recorded; a copy taken earlier would still carry the previous
    // opening date.
    if (const auto live = m_appState->book(rowCopy.id()))
        m_selectedBook = *live;
    else
        m_selectedBook = std::move(rowCopy);
    emit presentationChanged();
}

void LibraryController::open(const QString &bookID)
{
    if (const Book *b = rowCopy(bookID))
        open(*b);
}

void LibraryController::closeReader()
{
    if (!m_selectedBook)
        return;
    m_selectedBook.reset();
    emit presentationChanged();
}

void LibraryController::beginRename(const Book &rowCopy)
{
    m_renameBook = rowCopy;
    // The text is filled in before presentationChanged, so the rename prompt appears with the
    // current title in it.
    setRenameText(rowCopy.title);
    emit presentationChanged();
}

void LibraryController::beginRename(const QString &bookID)
{
    if (const Book *b = rowCopy(bookID))
        beginRename(Book(*b));
}

void LibraryController::commitRename()
{
    // " Dune " is saved as "Dune". A title of nothing but spaces trims to empty, saves nothing and
    // still closes the prompt through cancelRename.
    const QString title = m_renameText.trimmed();
    if (m_renameBook && !title.isEmpty() && m_appState) {
        try {
            m_appState->library().updateTitle(m_renameBook->id(), title);
            m_appState->reload();
        } catch (const Error &) {
            // The title simply stays as it was.
        }
    }
    cancelRename();
}

void LibraryController::cancelRename()
{
    if (!m_renameBook)
        return;
    m_renameBook.reset();
    emit presentationChanged();
}

void LibraryController::requestDelete(const Book &rowCopy)
{
    m_bookPendingDeletion = rowCopy;
    emit presentationChanged();
}

void LibraryController::requestDelete(const QString &bookID)
{
    if (const Book *b = rowCopy(bookID))
        requestDelete(Book(*b));
}

void LibraryController::confirmDelete()
{
    // Copied first because cancelDelete clears the member. The confirmation is closed before the
    // book goes, and a second call finds nothing pending and deletes nothing.
    const std::optional<Book> pending = m_bookPendingDeletion;
    cancelDelete();
    if (pending && m_appState)
        m_appState->deleteBook(pending->id());
}

void LibraryController::cancelDelete()
{
    if (!m_bookPendingDeletion)
        return;
    m_bookPendingDeletion.reset();
    emit presentationChanged();
}

void LibraryController::refreshCover(const QString &bookID)
{
    if (const Book *b = rowCopy(bookID); b && m_appState)
        m_appState->refreshMetadata(b->id());
}

void LibraryController::importSamples()
{
    if (m_appState)
        m_appState->importBundledSamples();
}

void LibraryController::beginImport(const QStringList &paths)
{
    if (!m_appState)
        return;
    for (const QString &path : paths) {
        // One TXT file holds back the whole pick: an EPUB and a TXT wait together for the options
        // sheet, while an EPUB alone is imported at once. A new pick replaces one still waiting.
        if (ImportSelections::isTextFile(path)) {
            m_pendingImport = PendingImport{ QUuid::createUuid(), paths };
            emit presentationChanged();
            return;
        }
    }
    m_appState->importFiles(paths, {});
}

void LibraryController::beginImportUrls(const QList<QUrl> &urls)
{
    QStringList paths;
    // A URL that is not a local file keeps its full text, so it stays in the list at its place
    // instead of becoming an empty path.
    for (const QUrl &url : urls)
        paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    beginImport(paths);
}

void LibraryController::pickFailed(const QString &description)
{
    if (m_appState)
        m_appState->setAlertMessage(shelfText("选择文件失败：%1").arg(description));
}

void LibraryController::confirmImport(const QHash<QString, TextEncoding> &selections)
{
    const std::optional<PendingImport> pending = m_pendingImport;
    // Clears the member and closes the sheet before the import starts, hence the copy above; the
    // import uses its paths.
    cancelImport();
    if (pending && m_appState)
        m_appState->importFiles(pending->paths, selections);
}

void LibraryController::confirmImport(ImportSelections *selections)
{
    // The conditional yields a copy of the choices, so they survive even if closing the sheet
    // destroys the object they came from. Null means no explicit choice, which leaves each TXT
    // file to detection.
    confirmImport(selections ? selections->selections() : QHash<QString, TextEncoding>());
}

void LibraryController::cancelImport()
{
    if (!m_pendingImport)
        return;
    m_pendingImport.reset();
    emit presentationChanged();
}

void LibraryController::fail(const QString &description)
{
    if (m_appState)
        m_appState->setAlertMessage(shelfText("导出失败：%1").arg(description));
}

void LibraryController::exportNotesAndBookmarks()
{
    if (!m_appState)
        return;
    // Taken once, so the date inside the text and the one used for the file name are the same
    // moment. Dividing by 1000.0 keeps the milliseconds: 1500 ms becomes 1.5 s.
    const QDateTime now = QDateTime::currentDateTime();
    const QString text = LibraryExporter::markdown(m_appState->books(),
        Date::fromUnixSeconds(double(now.toMSecsSinceEpoch()) / 1000.0),
        QLocale(QStringLiteral("zh_CN")));
    try {
        const QString base
            = m_exportBaseFolder.isEmpty() ? NotesExport::defaultBaseFolder() : m_exportBaseFolder;
        const QString folder = NotesExport::prepareFolder(base);
        const QString path = NotesExport::write(folder, NotesExport::fileName(now), text);
        // Reached after the file is written; a failure leaves the previous export in place. The
        // members are set directly because setShowShareSheet sends nothing when the sheet is
        // already showing, and the new path would go unnoticed.
        m_shareItems = { path };
        m_showShareSheet = true;
        emit presentationChanged();
    } catch (const Error &error) {
        fail(error.localizedDescription());
    }
}

bool LibraryController::targetExists(const QUrl &target) const
{
    return target.isLocalFile() && QFileInfo::exists(target.toLocalFile());
}

QUrl LibraryController::startFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location can be unnamed or name a folder that does not exist; a file dialog
    // needs one that does.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(folder);
}

QUrl LibraryController::suggestedExportUrl() const
{
    if (m_shareItems.isEmpty())
        return {};
    return QUrl::fromLocalFile(
        QDir(startFolder().toLocalFile()).filePath(lastPathComponent(m_shareItems.first())));
}

bool LibraryController::saveExportCopy(const QUrl &target)
{
    // With no export made yet this returns false without an alert. The exported file stays in
    // m_shareItems afterwards, so it can be copied to several places.
    if (m_shareItems.isEmpty())
        return false;
    try {
        NotesExport::copy(
            m_shareItems.constFirst(), target.isLocalFile() ? target.toLocalFile() : QString());
        return true;
    } catch (const Error &error) {
        fail(error.localizedDescription());
        return false;
    }
}

} // namespace quillmere

/*
 * Declares the object QML binds the bookshelf screen to, with typed accessors for C++ beside
 * string ones for QML. Properties share a few signals by group: filterChanged for the query,
 * displayedChanged for the rows and what is counted from them, presentationChanged for sheets and
 * dialogs. Changes to the query or the published books end in refresh, which updates m_displayed.
 * The app state is borrowed, while books awaiting an action are held as copies.
 */
#pragma once

#include "AppState.h"
#include "Book.h"
#include "BookFormat.h"
#include "BookSortOrder.h"
#include "BookshelfFilter.h"
#include "ImportSelections.h"
#include "ReadingStatus.h"
#include "ShelfBookModel.h"
#include "ShelfQuery.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmere {

// The bookshelf screen's transient state and every rule behind it: query, sort and facets,
// the displayed list, what is presented (importer, options sheet, reader, save dialog,
// settings, delete confirmation, rename), and the actions on books. Nothing of it is stored.
class LibraryController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillmere::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)

    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY filterChanged)
    Q_PROPERTY(QString sortOrder READ sortOrderRaw WRITE setSortOrderRaw NOTIFY filterChanged)
    Q_PROPERTY(
        QString formatFilter READ formatFilterRaw WRITE setFormatFilterRaw NOTIFY filterChanged)
    Q_PROPERTY(
        QString statusFilter READ statusFilterRaw WRITE setStatusFilterRaw NOTIFY filterChanged)
    Q_PROPERTY(bool filterIsEmpty READ filterIsEmpty NOTIFY filterChanged)
    Q_PROPERTY(QVariantList sortOptions READ sortOptions CONSTANT)
    Q_PROPERTY(QVariantList formatOptions READ formatOptions CONSTANT)
    Q_PROPERTY(QVariantList statusOptions READ statusOptions CONSTANT)

    Q_PROPERTY(quillmere::ShelfBookModel *displayedBooks READ displayedBooks CONSTANT)
    Q_PROPERTY(int displayedCount READ displayedCount NOTIFY displayedChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY displayedChanged)
    Q_PROPERTY(bool libraryIsEmpty READ libraryIsEmpty NOTIFY displayedChanged)
    Q_PROPERTY(QString contentState READ contentState NOTIFY displayedChanged)

    Q_PROPERTY(bool showImporter READ showImporter WRITE setShowImporter NOTIFY presentationChanged)
    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY presentationChanged)
    Q_PROPERTY(
        bool showShareSheet READ showShareSheet WRITE setShowShareSheet NOTIFY presentationChanged)
    Q_PROPERTY(QStringList shareItems READ shareItems NOTIFY presentationChanged)
    Q_PROPERTY(bool hasSelectedBook READ hasSelectedBook NOTIFY presentationChanged)
    Q_PROPERTY(QVariantMap selectedBook READ selectedBookMap NOTIFY presentationChanged)
    Q_PROPERTY(bool hasPendingDeletion READ hasPendingDeletion NOTIFY presentationChanged)
    Q_PROPERTY(QString pendingDeletionTitle READ pendingDeletionTitle NOTIFY presentationChanged)
    Q_PROPERTY(bool hasRenameBook READ hasRenameBook NOTIFY presentationChanged)
    Q_PROPERTY(QString renameText READ renameText WRITE setRenameText NOTIFY renameTextChanged)
    Q_PROPERTY(bool hasPendingImport READ hasPendingImport NOTIFY presentationChanged)
    Q_PROPERTY(QString pendingImportId READ pendingImportId NOTIFY presentationChanged)
    Q_PROPERTY(QStringList pendingImportPaths READ pendingImportPaths NOTIFY presentationChanged)
    Q_PROPERTY(QUrl startFolder READ startFolder CONSTANT)

public:
    // A pick waiting for the options sheet. It keeps all the picked paths in their order, not just
    // the TXT files that made it wait.
    struct PendingImport
    {
        // Made afresh for each pick, so choosing the same files twice still gives a different
        // pendingImportId.
        QUuid id;
        QStringList paths;
    };

    explicit LibraryController(QObject *parent = nullptr);
    // A lone AppState pointer selects this constructor, being an exact match, and is not taken for
    // a parent. A bare nullptr would be ambiguous between the two.
    explicit LibraryController(AppState *appState, QObject *parent = nullptr);

    AppState *appState() const { return m_appState; }
    // Null detaches the screen: the list empties and contentState becomes "empty". Ownership stays
    // with the caller.
    void setAppState(AppState *appState);

    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    BookSortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(BookSortOrder order);
    std::optional<BookFormat> formatFilter() const { return m_formatFilter; }
    void setFormatFilter(std::optional<BookFormat> format);
    std::optional<ReadingStatus> statusFilter() const { return m_statusFilter; }
    void setStatusFilter(std::optional<ReadingStatus> status);

    QString sortOrderRaw() const { return m_sortOrder.rawValue(); }
    // Unknown text leaves the order unchanged, whereas the two filter setters below treat it as no
    // filter.
    void setSortOrderRaw(const QString &raw);
    QString formatFilterRaw() const;
    void setFormatFilterRaw(const QString &raw);
    QString statusFilterRaw() const;
    void setStatusFilterRaw(const QString &raw);

    // Built from the members at each call, so a copy kept by a caller does not follow later
    // changes.
    BookshelfFilter currentFilter() const;
    bool filterIsEmpty() const { return currentFilter().isEmpty(); }
    // A list of {value, text} maps; value is what the matching raw setter takes. The format and
    // status lists begin with an entry for no filter, the sort list does not.
    static QVariantList sortOptions();
    static QVariantList formatOptions();
    static QVariantList statusOptions();

    // The same object for the controller's whole life. Its rows change inside it, which is why the
    // property can be CONSTANT.
    ShelfBookModel *displayedBooks() { return &m_displayed; }
    QList<Book> displayedBookList() const { return m_displayed.books(); }
    int displayedCount() const { return m_displayed.count(); }
    QString headerText() const;
    // Looks at the whole library, not the filtered rows, and is also true without an app state.
    bool libraryIsEmpty() const;
    // "empty" (no book at all), "noResults" or "list".
    QString contentState() const;

    bool showImporter() const { return m_showImporter; }
    void setShowImporter(bool show);
    bool showSettings() const { return m_showSettings; }
    void setShowSettings(bool show);
    bool showShareSheet() const { return m_showShareSheet; }
    void setShowShareSheet(bool show);
    // Empty until an export succeeds, then the path of the latest one. Closing the share sheet
    // does not clear it, because saveExportCopy still needs it.
    const QStringList &shareItems() const { return m_shareItems; }

    // A copy taken when the book was opened; later publications do not change it.
    const std::optional<Book> &selectedBook() const { return m_selectedBook; }
    bool hasSelectedBook() const { return m_selectedBook.has_value(); }
    QVariantMap selectedBookMap() const;
    const std::optional<Book> &bookPendingDeletion() const { return m_bookPendingDeletion; }
    bool hasPendingDeletion() const { return m_bookPendingDeletion.has_value(); }
    QString pendingDeletionTitle() const;
    const std::optional<Book> &renameBook() const { return m_renameBook; }
    bool hasRenameBook() const { return m_renameBook.has_value(); }
    const QString &renameText() const { return m_renameText; }
    // Has a signal of its own, so typing a title does not re-evaluate everything bound to
    // presentationChanged.
    void setRenameText(const QString &text);
    const std::optional<PendingImport> &pendingImport() const { return m_pendingImport; }
    bool hasPendingImport() const { return m_pendingImport.has_value(); }
    QString pendingImportId() const;
    QStringList pendingImportPaths() const;
    // Where the file dialogs open: the documents folder, else home.
    static QUrl startFolder();

    // Where the export folder is made; the runtime folder, else the cache folder.
    void setExportBaseFolder(const QString &folder) { m_exportBaseFolder = folder; }

    Q_INVOKABLE void clearFilters();

    // Records the opening and presents the reader with the live copy, or the row's copy when
    // the book is gone.
    void open(Book rowCopy);
    // Takes the identifier as bookMap writes it. This and the other actions by identifier do
    // nothing when the book is not among the shown rows.
    Q_INVOKABLE void open(const QString &bookID);
    Q_INVOKABLE void closeReader();

    void beginRename(const Book &rowCopy);
    Q_INVOKABLE void beginRename(const QString &bookID);
    // Closes the prompt whatever happens, also when the title is blank or cannot be saved.
    Q_INVOKABLE void commitRename();
    Q_INVOKABLE void cancelRename();

    void requestDelete(const Book &rowCopy);
    Q_INVOKABLE void requestDelete(const QString &bookID);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();

    Q_INVOKABLE void refreshCover(const QString &bookID);
    Q_INVOKABLE void importSamples();

    // The file picker's result, in the order it returned the files.
    void beginImport(const QStringList &paths);
    Q_INVOKABLE void beginImportUrls(const QList<QUrl> &urls);
    Q_INVOKABLE void pickFailed(const QString &description);
    // The hash is read after presentationChanged is sent, so the caller must keep it alive and
    // unchanged through that signal.
    void confirmImport(const QHash<QString, TextEncoding> &selections);
    Q_INVOKABLE void confirmImport(quillmere::ImportSelections *selections);
    // Drops the waiting pick, so none of its files is imported. Harmless when nothing is waiting.
    Q_INVOKABLE void cancelImport();

    Q_INVOKABLE void exportNotesAndBookmarks();
    // False for a target that is not a local file.
    Q_INVOKABLE bool targetExists(const QUrl &target) const;
    // The last export's name in the user's documents folder: where the save dialog starts.
    Q_INVOKABLE QUrl suggestedExportUrl() const;
    // Copies the last export to the chosen place; "导出失败：…" when that fails.
    Q_INVOKABLE bool saveExportCopy(const QUrl &target);

    static QVariantMap bookMap(const Book &book);

signals:
    void appStateChanged();
    void filterChanged();
    // Sent after each refresh, even when the rows came out the same; handlers should not take it
    // as proof of a change.
    void displayedChanged();
    // One signal for all sheets and dialogs. It does not tell which changed, so handlers have to
    // read the properties they care about.
    void presentationChanged();
    void renameTextChanged();

private:
    void booksPublished();
    void refresh();
    // True when the rows were brought up to date and displayedChanged was sent; on false, refresh
    // goes on and sends it.
    bool refreshInPlace();
    bool insertInPlace(const BookRecords &inserted);
    // Null when the text is no identifier or the book is not shown. The pointer belongs to
    // m_displayed and is not to be kept.
    const Book *rowCopy(const QString &bookID) const;
    void fail(const QString &description);

    // Becomes null by itself when the app state is destroyed, so it is tested at each use instead
    // of being relied on after construction.
    QPointer<AppState> m_appState;
    QString m_searchText;
    // Recent is also the order of the published list, which lets an unfiltered shelf be shown
    // without sorting.
    BookSortOrder m_sortOrder = BookSortOrder::recent;
    std::optional<BookFormat> m_formatFilter;
    std::optional<ReadingStatus> m_statusFilter;
    ShelfBookModel m_displayed;
    // The published list with its sort and search keys; brought up to date when a change
    // takes the whole way.
    ShelfQuery m_query;
    // True from the start, as no keys exist yet. While it is true the query must not be patched or
    // asked for rows before setBooks.
    bool m_queryStale = true;
    // The shown rows hold the published records: nothing was published since they were shown.
    bool m_rowsCurrent = false;

    bool m_showImporter = false;
    bool m_showSettings = false;
    bool m_showShareSheet = false;
    QStringList m_shareItems;
    std::optional<Book> m_selectedBook;
    std::optional<Book> m_bookPendingDeletion;
    std::optional<Book> m_renameBook;
    QString m_renameText;
    std::optional<PendingImport> m_pendingImport;
    // Empty means NotesExport picks its default folder.
    QString m_exportBaseFolder;
};

} // namespace quillmere

#pragma once

#include "AppState.h"
#include "Book.h"
#include "EpubSearchSession.h"
#include "EpubStyle.h"
#include "EpubTocModel.h"
#include "HighlightColor.h"
#include "Locator.h"
#include "PublicationPositions.h"
#include "PublicationSearch.h"
#include "ReaderSession.h"
#include "ReadingNote.h"
#include "SceneMonitor.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQuickWebEngineProfile>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

class EpubPageBridge;
class EpubRequestInterceptor;
class EpubSchemeHandler;
class Publication;
class ReaderSettings;

// Everything the EPUB reader knows and decides for one book from opening to closing: the
// publication, the resource the navigator shows, the reading position and its saves, the
// reader's style, contents, highlights, notes and bookmarks. The view shows this state; the
// page script reports through the bridge and takes its commands from it.
class EpubReaderController : public quillmere::ReaderSession
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ContentState contentState READ contentState NOTIFY contentStateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY contentStateChanged)
    Q_PROPERTY(bool hasPublication READ hasPublication NOTIFY contentStateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY contentStateChanged)
    Q_PROPERTY(QString failureTitle READ failureTitle CONSTANT)
    // Why the resource on screen could not be shown, while the rest of the book can.
    Q_PROPERTY(QString chapterError READ chapterError NOTIFY contentStateChanged)
    Q_PROPERTY(QString displayTitle READ displayTitle NOTIFY displayTitleChanged)
    Q_PROPERTY(bool navigatorAvailable READ navigatorAvailable CONSTANT)
    Q_PROPERTY(quillmere::EpubPageBridge *bridge READ bridge CONSTANT)
    Q_PROPERTY(quillmere::EpubTocModel *contents READ contentsModel CONSTANT)
    Q_PROPERTY(quillmere::EpubSearchSession *search READ searchSession CONSTANT)
    Q_PROPERTY(QString themeId READ themeId NOTIFY styleChanged)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY styleChanged)
    Q_PROPERTY(QColor pageText READ pageText NOTIFY styleChanged)
    Q_PROPERTY(bool darkTheme READ darkTheme NOTIFY styleChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY styleChanged)

    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY sheetsChanged)
    Q_PROPERTY(bool showSearch READ showSearch WRITE setShowSearch NOTIFY sheetsChanged)

    Q_PROPERTY(double scrubberProgress READ scrubberProgress NOTIFY scrubberChanged)
    Q_PROPERTY(QString scrubberLabel READ scrubberLabel NOTIFY scrubberChanged)
    Q_PROPERTY(double displayedProgress READ displayedProgress NOTIFY locationChanged)
    Q_PROPERTY(QString currentLocatorJson READ currentLocatorJson NOTIFY locationChanged)
    Q_PROPERTY(int resourceIndex READ resourceIndex NOTIFY resourceChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)

public:
    enum ContentState { Loading, Failed, Reading };
    Q_ENUM(ContentState)

    using Clock = std::function<double()>;

    static constexpr double readingDistance = 0.002;
    static constexpr double readingInterval = 1.2;
    static constexpr double leavingDistance = 0.0005;
    static constexpr double minimumFontSize = 14;
    static constexpr double maximumFontSize = 32;

    explicit EpubReaderController(QObject *parent = nullptr);
    ~EpubReaderController() override;

    // Seconds on a clock that never goes back (tests set their own).
    void setClock(Clock clock) { m_clock = std::move(clock); }

    ContentState contentState() const;
    bool isLoading() const { return m_isLoading; }
    bool hasPublication() const { return m_publication != nullptr; }
    const Publication *publication() const { return m_publication.get(); }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    static QString failureTitle();
    const QString &chapterError() const { return m_chapterError; }
    QString displayTitle() const;
    bool navigatorAvailable() const;
    EpubPageBridge *bridge() const { return m_bridge; }
    EpubTocModel *contentsModel() const { return m_contents; }
    EpubSearchSession *searchSession() const { return m_search; }
    const QList<Link> &tableOfContents() const { return m_tableOfContents; }

    EpubStyle style() const;
    QString themeId() const;
    QColor pageBackground() const;
    QColor pageText() const;
    bool darkTheme() const;
    double fontSize() const { return style().fontSize; }
    // What the served pages carry at their head: the content policy and the current style.
    QByteArray headMarkup() const;

    bool showSettings() const { return m_showSettings; }
    void setShowSettings(bool show);
    bool showSearch() const { return m_showSearch; }
    void setShowSearch(bool show);

    double scrubberProgress() const { return m_scrubberProgress; }
    QString scrubberLabel() const;
    double displayedProgress() const { return m_displayedProgress; }
    double lastSavedProgress() const { return m_lastSavedProgress; }
    const std::optional<Locator> &currentLocator() const { return m_currentLocator; }
    QString currentLocatorJson() const;
    const std::optional<QString> &pendingLocatorJSON() const { return m_pendingLocatorJSON; }
    int resourceIndex() const { return int(m_resourceIndex); }
    bool hasSelection() const { return m_selection.has_value(); }
    const std::optional<Locator> &selection() const { return m_selection; }
    const std::optional<QString> &pendingNoteQuote() const { return m_pendingNoteQuote; }
    const std::optional<Locator> &pendingNoteLocator() const { return m_pendingNoteLocator; }
    const QString &appliedHighlightSignature() const { return m_appliedHighlightSignature; }

    // The screen appeared: marks the book opened, seeds the progress and opens the file once.
    Q_INVOKABLE void appear();
    // The screen goes away: the final save; nothing afterwards touches the view state.
    Q_INVOKABLE void close();
    Q_INVOKABLE void saveNow();

    // The navigator's web profile: serves this book, refuses everything else. Call once the
    // publication is open; gives the address of the first page to load.
    Q_INVOKABLE QUrl attachProfile(QObject *profile);
    // The page's address asked for by the view (the navigator follows in-book links itself).
    QUrl resourceUrl(qsizetype index, const QString &fragment = {}) const;
    // A container-relative href as an address of this book.
    QUrl hrefUrl(const QString &href) const;
    // The resource an epub:// address of this book names, if any.
    std::optional<qsizetype> resourceIndexOf(const QUrl &url) const;
    // Whether the navigator may go to `url`: only within this book. A click on an http, https
    // or mailto link goes to the desktop's opener instead (externalLinkRequested).
    Q_INVOKABLE bool allowsNavigation(const QUrl &url, bool clicked);
    static bool opensExternally(const QUrl &url);

    // The navigator's location report for a resource.
    void handleLocationChange(const Locator &locator);
    // `section` is the id of the last contents target at or before the place, if the page knows.
    Locator locatorAt(qsizetype index, double progression, const QString &section = {}) const;
    void commitProgress(double progress, const std::optional<QString> &locatorJSON);

    // The scrubber: drag start and end.
    Q_INVOKABLE void setScrubbing(bool editing);
    Q_INVOKABLE void scrubTo(double value);
    Q_INVOKABLE void seek(double progress);
    void go(const Locator &locator);
    Q_INVOKABLE void goToLocatorJson(const QString &json);
    Q_INVOKABLE void selectContentsEntry(int row);
    // The search sheet's rows: close it, then go to the match.
    Q_INVOKABLE void selectSearchResult(int row);
    Q_INVOKABLE void jumpToBookmark(const QString &bookmarkId);
    Q_INVOKABLE void jumpToNote(const QString &noteId);

    // Highlights, notes and bookmarks.
    HighlightColor configuredHighlightColor() const;
    std::optional<QString> selectedQuote() const;
    // The selection menu for the text selected in the page: 划线 and 笔记 for text that is not
    // only white space, 拷贝 for any selection, 全选 always ({action, title, icon} each).
    Q_INVOKABLE QVariantList selectionMenu(const QString &selectedText) const;
    Q_INVOKABLE void quickHighlight();
    Q_INVOKABLE void quickNote();
    // The toolbar's "笔记": the selection (if any) goes into the next draft.
    Q_INVOKABLE void captureNoteFromSelection();
    ReadingNote makeNoteDraft() const;
    Q_INVOKABLE QVariantMap noteDraft() const;
    Q_INVOKABLE void saveNote(const QVariantMap &note);
    void saveNewNote(const ReadingNote &note);
    Q_INVOKABLE void addBookmark();
    static QString bookmarkTitle(const std::optional<Locator> &location, double progress);
    QString highlightSignature() const;
    void applyHighlights();
    // The decorations of one resource as the page script draws them.
    QVariantList decorationsFor(qsizetype index) const;

    // A pinch or Ctrl+wheel asked for this size; stored within 14...32.
    Q_INVOKABLE void changeFontSize(double size);
    // A pinch scales the size it started from; each new whole size is stored once.
    Q_INVOKABLE void beginPinch();
    Q_INVOKABLE void pinch(double scale);
    Q_INVOKABLE void endPinch();

signals:
    void contentStateChanged();
    void displayTitleChanged();
    void styleChanged();
    void scrubberChanged();
    void locationChanged();
    void resourceChanged();
    void selectionChanged();
    // The view loads this address in the navigator.
    void loadRequested(const QUrl &url);
    void externalLinkRequested(const QUrl &url);

protected:
    void booksPublished() override;
    void sceneResigning() override { saveNow(); }

private:
    void openPublication();
    void onPageReady(const QString &url);
    void onLocationReported(
        const QString &url, double progression, bool scrollable, const QString &section);
    void onSelectionReported(const QString &url, const QVariantMap &selection);
    void onNeighbourRequested(int direction);
    void onStyleChanged();
    void goToResource(qsizetype index, QVariantMap target);
    void setChapterError(const QString &message);
    static QVariantMap targetOf(const Locator &locator);
    void setScrubberProgress(double progress);
    void setPending(std::optional<QString> quote, std::optional<Locator> locator);
    void republish();
    double now() const;
    QString sectionTitle(qsizetype index, const QString &section = {}) const;
    QStringList sectionIds(qsizetype index) const;

    Clock m_clock;
    ReaderSettings *m_settings;
    EpubPageBridge *m_bridge;
    EpubTocModel *m_contents;
    EpubSearchSession *m_search;

    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    QString m_chapterError;
    QString m_displayTitle;
    std::shared_ptr<const Publication> m_publication;
    PublicationPositions m_positions;
    QList<Link> m_tableOfContents;
    QList<PublicationSearch::Sections> m_sections; // by resource of the reading order

    QPointer<QQuickWebEngineProfile> m_profile;
    EpubSchemeHandler *m_handler = nullptr;
    EpubRequestInterceptor *m_interceptor = nullptr;
    qsizetype m_resourceIndex = 0;
    bool m_pageReady = false;
    std::optional<QVariantMap> m_pendingTarget;
    EpubStyle m_appliedStyle;

    bool m_showSettings = false;
    bool m_showSearch = false;

    std::optional<Locator> m_currentLocator;
    double m_displayedProgress = 0;
    double m_lastSavedProgress = 0;
    std::optional<double> m_lastSavedAt;
    std::optional<QString> m_pendingLocatorJSON;
    double m_scrubberProgress = 0;
    bool m_isScrubbing = false;

    std::optional<Locator> m_selection;
    std::optional<QString> m_pendingNoteQuote;
    std::optional<Locator> m_pendingNoteLocator;
    QString m_appliedHighlightSignature;
    double m_pinchStartFontSize = 0;
    double m_lastPinchFontSize = 0;
};

} // namespace quillmere

#pragma once

#include "AppState.h"
#include "Book.h"
#include "EpubAddressing.h"
#include "EpubContents.h"
#include "EpubDecorations.h"
#include "EpubPlaces.h"
#include "EpubSearchBackend.h"
#include "EpubStyle.h"
#include "HighlightColor.h"
#include "Locator.h"
#include "PublicationPositions.h"
#include "PublicationSearch.h"
#include "ReaderSession.h"
#include "ReadingNote.h"
#include "SceneMonitor.h"
#include "SearchSession.h"
#include "TextPinchZoom.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

class EpubNavigatorLink;
class EpubPageBridge;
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
    Q_PROPERTY(bool hasPublication READ hasPublication NOTIFY contentStateChanged)
    // Why the resource on screen could not be shown, while the rest of the book can.
    Q_PROPERTY(QString chapterError READ chapterError NOTIFY contentStateChanged)
    Q_PROPERTY(QString displayTitle READ displayTitle NOTIFY displayTitleChanged)
    Q_PROPERTY(bool navigatorAvailable READ navigatorAvailable CONSTANT)
    Q_PROPERTY(quillmere::EpubPageBridge *bridge READ bridge CONSTANT)
    Q_PROPERTY(quillmere::ContentsModel *contents READ contentsModel CONSTANT)
    Q_PROPERTY(quillmere::SearchSession *search READ searchSession CONSTANT)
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
    explicit EpubReaderController(QObject *parent = nullptr);
    ~EpubReaderController() override;

    bool hasPublication() const { return m_publication != nullptr; }
    const Publication *publication() const { return m_publication.get(); }
    const QString &chapterError() const { return m_chapterError; }
    QString displayTitle() const;
    bool navigatorAvailable() const;
    EpubPageBridge *bridge() const;
    // This book's addresses as they stand (the id is fixed once the reader appears).
    EpubAddressing addressing() const;
    ContentsModel *contentsModel() const { return m_contents; }
    SearchSession *searchSession() const { return m_search; }
    EpubSearchBackend *searchBackend() const;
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
    double displayedProgress() const { return m_recorder.current(); }
    double lastSavedProgress() const { return m_recorder.lastSaved(); }
    const std::optional<Locator> &currentLocator() const { return m_currentLocator; }
    QString currentLocatorJson() const;
    const std::optional<QString> &pendingLocatorJSON() const { return m_pendingLocatorJSON; }
    int resourceIndex() const { return int(m_resourceIndex); }
    bool hasSelection() const { return m_selection.has_value(); }
    const std::optional<Locator> &selection() const { return m_selection; }
    const std::optional<Locator> &pendingNoteLocator() const { return m_pendingNoteLocator; }
    const QString &appliedHighlightSignature() const { return m_decorations.applied(); }

    // The screen appeared: marks the book opened, seeds the progress and opens the file once.
    Q_INVOKABLE void appear();
    // The screen goes away: the final save; nothing afterwards touches the view state.
    Q_INVOKABLE void close();
    Q_INVOKABLE void saveNow();

    // The navigator's web profile: serves this book, refuses everything else. Call once the
    // publication is open; gives the address of the first page to load.
    Q_INVOKABLE QUrl attachProfile(QObject *object);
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
    // Saves the place shown, with its locator.
    void commitProgress();

    // The scrubber: drag start and end.
    Q_INVOKABLE void setScrubbing(bool editing);
    Q_INVOKABLE void scrubTo(double value);
    Q_INVOKABLE void seek(double progress);
    void go(const Locator &locator);
    Q_INVOKABLE void goToLocatorJson(const QString &json);
    Q_INVOKABLE void selectContentsEntry(int row);
    // The search sheet's rows: close it, then go to the match.
    Q_INVOKABLE void selectSearchResult(int row);

    // Highlights, notes and bookmarks.
    std::optional<QString> selectedQuote() const;
    // The selection menu for the text selected in the page: 划线 and 笔记 for text that is not
    // only white space, 拷贝 for any selection, 全选 always ({action, title, icon} each).
    Q_INVOKABLE QVariantList selectionMenu(const QString &selectedText) const;
    Q_INVOKABLE void quickHighlight();
    Q_INVOKABLE void quickNote();
    // The toolbar's "笔记": the selection (if any) goes into the next draft.
    Q_INVOKABLE void captureNoteFromSelection();
    ReadingNote makeNoteDraft() const override;
    Q_INVOKABLE void addBookmark();
    static QString bookmarkTitle(const std::optional<Locator> &location, double progress);
    QString highlightSignature() const;
    void applyHighlights();
    // The decorations of one resource as the page script draws them.
    QVariantList decorationsFor(qsizetype index) const;

    // A pinch scales the size it started from; each new whole size is stored once.
    Q_INVOKABLE void beginPinch();
    Q_INVOKABLE void pinch(double scale);
    Q_INVOKABLE void endPinch();

signals:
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
    void goTo(const Place &place) override;
    void noteSaved() override;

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
    void setScrubberProgress(double progress);
    void setPending(std::optional<QString> quote, std::optional<Locator> locator);
    void republish();

    EpubNavigatorLink *m_link;
    ContentsModel *m_contents;
    QList<Link> m_contentsLinks; // where each contents row goes
    SearchSession *m_search;

    QString m_chapterError;
    QString m_displayTitle;
    std::shared_ptr<const Publication> m_publication;
    EpubPlaces m_places;
    QList<Link> m_tableOfContents;

    qsizetype m_resourceIndex = 0;
    EpubStyle m_appliedStyle;

    bool m_showSettings = false;
    bool m_showSearch = false;

    std::optional<Locator> m_currentLocator;
    std::optional<QString> m_pendingLocatorJSON;
    double m_scrubberProgress = 0;
    bool m_isScrubbing = false;

    std::optional<Locator> m_selection;
    std::optional<Locator> m_pendingNoteLocator;
    EpubDecorations m_decorations;
    TextPinchZoom m_pinch;
};

} // namespace quillmere

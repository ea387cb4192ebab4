#pragma once

#include "AppState.h"
#include "Book.h"
#include "HighlightColor.h"
#include "PDFHighlightLine.h"
#include "PdfOutlineContents.h"
#include "PdfOutlineItem.h"
#include "PdfRenderedHighlight.h"
#include "PdfSearchBackend.h"
#include "PdfSelection.h"
#include "PdfViewLayout.h"
#include "ReaderSession.h"
#include "ReadingNote.h"
#include "SceneMonitor.h"
#include "SearchSession.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

class PdfDocument;
class PdfRenderSource;

// Everything the PDF reader knows and decides for one book, from opening to closing: the open
// outcome, the page being read and its saves, the per-book display mode and zoom, the outline,
// the search sheet, the live selection, and highlights, notes and bookmarks. The view shows this
// state and forwards the user's actions; it moves its pages when goToRequested is emitted and
// reports the page it shows through handlePageChange.
class PdfReaderController : public quillmere::ReaderSession
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY bookChanged)

    Q_PROPERTY(bool searchEnabled READ hasDocument NOTIFY contentStateChanged)
    Q_PROPERTY(QObject *renderSource READ renderSourceObject NOTIFY contentStateChanged)
    Q_PROPERTY(quillmere::PdfViewLayout *layout READ viewLayout CONSTANT)
    Q_PROPERTY(int initialPage READ initialPage NOTIFY contentStateChanged)

    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pageChanged)
    Q_PROPERTY(QString pageMenuLabel READ pageMenuLabel NOTIFY pageChanged)
    Q_PROPERTY(QString scrubberLabel READ scrubberLabel NOTIFY pageChanged)
    Q_PROPERTY(double scrubberProgress READ scrubberProgress WRITE setScrubberProgress NOTIFY
            scrubberChanged)
    Q_PROPERTY(bool isScrubbing READ isScrubbing NOTIFY scrubberChanged)
    Q_PROPERTY(int displayMode READ displayMode WRITE setDisplayMode NOTIFY displayModeChanged)

    Q_PROPERTY(quillmere::ContentsModel *outline READ outlineModel CONSTANT)
    Q_PROPERTY(quillmere::SearchSession *search READ searchSession CONSTANT)
    Q_PROPERTY(QVariantList highlights READ highlightList NOTIFY highlightsChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList selectionLines READ selectionLineList NOTIFY selectionChanged)

    Q_PROPERTY(bool showSearch READ showSearch WRITE setShowSearch NOTIFY sheetsChanged)

public:
    // Positions are pages: any other page is saved, but a page report only this long after
    // the last save attempt.
    static constexpr double saveInterval = 0.8;
    static constexpr ProgressRecorder::Rules pageRules{ 0, saveInterval, 0, false };

    explicit PdfReaderController(QObject *parent = nullptr);
    PdfReaderController(AppState &appState, const Book &book, UserDefaults *defaults = nullptr,
        QObject *parent = nullptr);
    ~PdfReaderController() override;

    QString title() const;

    bool hasDocument() const { return m_document != nullptr; }
    const PdfDocument *document() const { return m_document.get(); }
    QObject *renderSourceObject() const;
    PdfViewLayout *viewLayout() const { return m_layout; }
    // The saved page kept to the document.
    int initialPage() const;

    int pageCount() const { return m_pageCount; }
    int currentPage() const { return int(m_recorder.current()); }
    QString pageMenuLabel() const;
    QString scrubberLabel() const;
    double scrubberProgress() const { return m_scrubberProgress; }
    void setScrubberProgress(double progress);
    bool isScrubbing() const { return m_isScrubbing; }
    // -1 until the document's first save.
    int lastSavedPage() const { return int(m_recorder.lastSaved()); }

    // The raw value as chosen or stored; the layout takes one of the four modes from it.
    int displayMode() const { return m_displayMode; }
    void setDisplayMode(int rawValue);
    // The zoom the view starts with: the stored ratio unless it is within 0.01 of 1.
    double restoredZoom() const;

    // The outline's entries, in the contents sheet's row order.
    const QList<PdfOutlineItem> &outline() const { return m_outline; }
    ContentsModel *outlineModel() const { return m_outlineModel; }
    SearchSession *searchSession() const { return m_search; }
    PdfSearchBackend *searchBackend() const;

    const QList<PdfRenderedHighlight> &renderedHighlights() const { return m_highlights; }
    QVariantList highlightList() const;

    const PdfSelection &selection() const { return m_selection; }
    void setSelection(PdfSelection selection);
    bool hasSelection() const { return selectedText().has_value(); }
    std::optional<QString> selectedText() const;
    QList<PDFHighlightLine> selectedHighlightLines() const;
    QVariantList selectionLineList() const;

    bool showSearch() const { return m_showSearch; }
    void setShowSearch(bool show);

    const QList<PDFHighlightLine> &pendingNoteHighlights() const { return m_pendingNoteLines; }

    static double pageProgress(qint64 page, qint64 count);
    int targetPage(double fraction) const;
    static QString bookmarkTitle(int page);
    ReadingNote makeNoteDraft() const override;

    // The screen came into view: marks the book opened, then opens its file; the pages are
    // laid out when the opening's outcome arrives, in a later turn of the event loop unless it
    // is there already.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void close();
    Q_INVOKABLE void resignActive();
    Q_INVOKABLE void saveNow();

    // The view shows this page of `count`.
    Q_INVOKABLE void handlePageChange(int page, int count);
    Q_INVOKABLE void setScrubbing(bool editing);
    Q_INVOKABLE void jumpToPage(int page);
    Q_INVOKABLE void selectOutlineItem(int row);
    Q_INVOKABLE void selectSearchResult(int index);
    // The user zoomed to this multiple of the fit scale (pinch or Ctrl+wheel); stored per book.
    Q_INVOKABLE void applyUserZoom(double ratio);

    // A drag over the pages from one place to another, in page space.
    Q_INVOKABLE void selectBetween(
        int pageA, double xA, double yA, int pageB, double xB, double yB);
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void copySelection() const;
    // The selection menu's entries (action, title, icon): 划线, 笔记 and 拷贝 for a selection
    // with text, none without.
    Q_INVOKABLE QVariantList selectionMenu() const;
    Q_INVOKABLE void quickHighlightSelection();
    Q_INVOKABLE void quickNoteSelection();
    // The toolbar's "笔记".
    Q_INVOKABLE void captureNoteFromSelection();
    Q_INVOKABLE void addBookmark();

signals:
    void pageChanged();
    void scrubberChanged();
    void displayModeChanged();
    void highlightsChanged();
    void selectionChanged();
    // Show the page at the point (page space), or at its top left corner; a box (page space,
    // empty for none) is what the jump is for, shown whole.
    void goToRequested(int page, bool hasPoint, double x, double y, QRectF box);

protected:
    void booksPublished() override { refreshHighlights(); }
    void bookSelected() override;
    void sceneResigning() override { resignActive(); }
    void goTo(const Place &place) override;
    void noteSaved() override;

private:
    PdfReaderController(UserDefaults *defaults, QObject *parent);
    void loadDocument();
    struct Opening;
    static QFuture<std::shared_ptr<Opening>> startOpening(const QString &path);
    // The opening is done: its outcome shown, its pages laid out.
    void takeOpened();
    void readLayoutInBackground(const QString &path);
    void setOutline(const QList<PdfOutlineItem> &tree);
    void refreshHighlights();
    void setCurrentPage(int page);
    void setPageCount(int count);
    void goTo(int page, std::optional<QPointF> point, QRectF box = {});
    void setPending(std::optional<QString> quote, QList<PDFHighlightLine> lines);

    std::unique_ptr<PdfDocument> m_document;
    PdfRenderSource *m_renderSource = nullptr;
    std::function<void()> m_stopLayoutReading;
    // The file opened, and its renderer started, as soon as the book is known.
    struct EarlyOpen;
    std::unique_ptr<EarlyOpen> m_early;
    PdfViewLayout *m_layout;
    SearchSession *m_search;

    int m_pageCount = 0;
    double m_scrubberProgress = 0;
    bool m_isScrubbing = false;
    int m_displayMode = 1;

    QList<PdfOutlineItem> m_outline;
    ContentsModel *m_outlineModel;
    QList<PdfRenderedHighlight> m_highlights;
    PdfSelection m_selection;

    bool m_showSearch = false;

    QList<PDFHighlightLine> m_pendingNoteLines;
};

} // namespace quillmere

#pragma once

#include "AppState.h"
#include "Book.h"
#include "HighlightColor.h"
#include "ProgressRecorder.h"
#include "ReadingNote.h"
#include "SceneMonitor.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmere {

class ReaderSettings;
class UserDefaults;

// What every reader holds for the one book it shows: the application state it reads the book
// from, the book's id, the book as it was when the reader opened, and the scene monitor that
// tells it when the application leaves the foreground; what the page shows (loading, a failure,
// the book), the reading position and its saves, the reader settings, and the jumps and note
// drafts every format offers alike. Each reader supplies the format's own part: how to go to a
// stored place, what a draft anchors to, what a saved note clears.
class ReaderSession : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(quillmere::AppState *appState READ appState WRITE setAppState NOTIFY bookChanged)
    Q_PROPERTY(QString bookId READ bookIdText WRITE setBookIdText NOTIFY bookChanged)
    Q_PROPERTY(quillmere::SceneMonitor *scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(bool showBookmarks READ showBookmarks WRITE setShowBookmarks NOTIFY sheetsChanged)
    Q_PROPERTY(bool showNotes READ showNotes WRITE setShowNotes NOTIFY sheetsChanged)
    Q_PROPERTY(bool showTOC READ showTOC WRITE setShowTOC NOTIFY sheetsChanged)

    Q_PROPERTY(ContentState contentState READ contentState NOTIFY contentStateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY contentStateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY contentStateChanged)
    Q_PROPERTY(QString failureTitle READ failureTitle CONSTANT)

public:
    // The front layer of the page, decided in this order. Blank is a book that loaded with
    // nothing to show (an empty text); the PDF reader calls Reading Open.
    enum ContentState { Loading, Failed, Reading, Blank, Open = Reading };
    Q_ENUM(ContentState)

    using Clock = ProgressRecorder::Clock;

    // A stored place in the book, as a bookmark or a note keeps it.
    struct Place
    {
        double progress = 0;
        std::optional<qint64> location;
        std::optional<QString> epubLocator;
        // A PDF note's lines, which a jump shows when they lie on the stored page.
        std::optional<QList<PDFHighlightLine>> pdfHighlights;
    };

    // A closed reader's memory goes back to the system once its objects are gone.
    ~ReaderSession() override;

    // Set before appear(); the book is looked up in appState then.
    AppState *appState() const { return m_appState; }
    void setAppState(AppState *appState);
    QString bookIdText() const;
    void setBookIdText(const QString &id);
    SceneMonitor *scene() const { return m_scene; }
    void setScene(SceneMonitor *scene);

    const std::optional<Book> &book() const { return m_book; }
    // The library's live copy of the book, else the book as opened.
    std::optional<Book> currentBook() const;

    ContentState contentState() const;
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    static QString failureTitle();

    // The stored reader settings ("reader.*"), over the store the reader was given.
    ReaderSettings *settings() const { return m_settings; }
    ProgressRecorder &recorder() { return m_recorder; }
    // Seconds on a clock that never goes back (tests set their own).
    void setClock(Clock clock) { m_recorder.setClock(std::move(clock)); }

    // The sheets every reader has; the others are the reader's own but share sheetsChanged.
    bool showBookmarks() const { return m_showBookmarks; }
    void setShowBookmarks(bool show) { setSheet(m_showBookmarks, show); }
    bool showNotes() const { return m_showNotes; }
    void setShowNotes(bool show) { setSheet(m_showNotes, show); }
    bool showTOC() const { return m_showTOC; }
    void setShowTOC(bool show) { setSheet(m_showTOC, show); }

    // The bookmarks and notes sheets' rows: close that sheet, then go to the stored place.
    Q_INVOKABLE void jumpToBookmark(const QString &bookmarkId);
    Q_INVOKABLE void jumpToNote(const QString &noteId);

    // "reader.highlightColor", yellow when it names no colour.
    HighlightColor configuredHighlightColor() const;
    // The quote the next draft carries, from the selection the notes sheet was opened with.
    const std::optional<QString> &pendingNoteQuote() const { return m_pendingNoteQuote; }
    // A new note at the current place, anchored to the pending selection if there is one.
    virtual ReadingNote makeNoteDraft() const = 0;
    void saveNewNote(const ReadingNote &note);
    // The notes sheet: a new draft (the note's value form), and saving a new note.
    Q_INVOKABLE QVariantMap noteDraft() const;
    Q_INVOKABLE void saveNote(const QVariantMap &note);

    // A pinch or Ctrl+wheel asked for this size; stored within 14...32.
    Q_INVOKABLE void changeFontSize(double size);

signals:
    void bookChanged();
    void sceneChanged();
    void sheetsChanged();
    void contentStateChanged();

protected:
    // Over `store`, or the store every reader view binds to when there is none.
    explicit ReaderSession(QObject *parent = nullptr, UserDefaults *store = nullptr);

    // Starts with the book as it was when the reader opened: its id, title and saved position.
    void openWith(AppState &appState, const Book &book);
    // Looks the book up in appState unless it is known already; true when it was just found.
    bool resolveBook();
    // A reader torn down without its close hook (the window went away) still keeps its place.
    bool leftWithoutClosing() const { return m_appeared && !m_closed; }
    void setSheet(bool &flag, bool show);

    // A new load begins: the loading view returns and the last failure goes.
    void startLoading();
    // The load ended, with the reason the book cannot be shown if it failed.
    void finishLoading(std::optional<QString> errorMessage = std::nullopt);
    // Whether a loaded book has anything to show; Blank otherwise.
    virtual bool hasContent() const { return true; }

    // Writes the reader's place; counted as saved either way, so a failing store is not hammered.
    void savePosition(double progress, std::optional<qint64> location = std::nullopt,
        std::optional<qint64> totalLocations = std::nullopt,
        const std::optional<QString> &epubLocator = std::nullopt);

    // Moves to a place a bookmark or note stored, in the format's own terms.
    virtual void goTo(const Place &place) = 0;
    // A new note was stored: the pending selection is used up, and the page's selection too.
    virtual void noteSaved() = 0;

    // The library published its books.
    virtual void booksPublished() { }
    // Another application state or book id was set.
    virtual void bookSelected() { }
    // The application leaves the foreground.
    virtual void sceneResigning() = 0;

    QPointer<AppState> m_appState;
    QUuid m_bookID;
    std::optional<Book> m_book;
    QPointer<SceneMonitor> m_scene;
    bool m_appeared = false;
    bool m_closed = false;
    ProgressRecorder m_recorder;
    std::optional<QString> m_pendingNoteQuote;

private:
    ReaderSettings *m_settings;
    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    bool m_showBookmarks = false;
    bool m_showNotes = false;
    bool m_showTOC = false;
};

} // namespace quillmere

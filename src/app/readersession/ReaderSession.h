#pragma once

#include "AppState.h"
#include "Book.h"
#include "SceneMonitor.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmere {

// What every reader holds for the one book it shows: the application state it reads the book
// from, the book's id, the book as it was when the reader opened, and the scene monitor that
// tells it when the application leaves the foreground.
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

public:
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

    // The sheets every reader has; the others are the reader's own but share sheetsChanged.
    bool showBookmarks() const { return m_showBookmarks; }
    void setShowBookmarks(bool show) { setSheet(m_showBookmarks, show); }
    bool showNotes() const { return m_showNotes; }
    void setShowNotes(bool show) { setSheet(m_showNotes, show); }
    bool showTOC() const { return m_showTOC; }
    void setShowTOC(bool show) { setSheet(m_showTOC, show); }

signals:
    void bookChanged();
    void sceneChanged();
    void sheetsChanged();

protected:
    explicit ReaderSession(QObject *parent = nullptr);

    // Starts with the book as it was when the reader opened: its id, title and saved position.
    void openWith(AppState &appState, const Book &book);
    // Looks the book up in appState unless it is known already; true when it was just found.
    bool resolveBook();
    // A reader torn down without its close hook (the window went away) still keeps its place.
    bool leftWithoutClosing() const { return m_appeared && !m_closed; }
    void setSheet(bool &flag, bool show);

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

private:
    bool m_showBookmarks = false;
    bool m_showNotes = false;
    bool m_showTOC = false;
};

} // namespace quillmere

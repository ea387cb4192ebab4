/*
 * Holds one book for a reader and joins it to the library, the scene monitor and the settings,
 * leaving the format's own steps to virtual hooks. Either openWith() supplies the book, or the
 * setters name it and resolveBook() looks it up; m_book then is the snapshot that saving needs.
 * Jumps go through currentBook() instead, to see the library's present bookmarks and notes.
 * startLoading() and finishLoading() drive contentState().
 */
#include "ReaderSession.h"

#include "Bookmark.h"
#include "ReaderMemory.h"
#include "ReaderSettings.h"
#include "ReadingNotesModel.h"
#include "TextPinchZoom.h"
#include "UuidText.h"

#include <QCoreApplication>

namespace quillmere {

ReaderSession::ReaderSession(QObject *parent, UserDefaults *store)
    : QObject(parent)
    , m_settings(store ? new ReaderSettings(*store, this) : new ReaderSettings(this))
{
}

ReaderSession::~ReaderSession()
{
    releaseFreedMemorySoon();
}

void ReaderSession::openWith(AppState &appState, const Book &book)
{
    // Id and book are in place before setAppState(), whose bookChanged signal and bookSelected()
    // hook may read them at once.
    m_bookID = book.id();
    m_book = book;
    setAppState(&appState);
}

void ReaderSession::setAppState(AppState *appState)
{
    if (appState == m_appState)
        return;
    // Without this, the earlier state's library would go on calling booksPublished().
    if (m_appState)
        disconnect(m_appState->bookModel(), nullptr, this, nullptr);
    m_appState = appState;
    if (m_appState) {
        connect(m_appState->bookModel(), &BookListModel::published, this,
            &ReaderSession::booksPublished);
    }
    emit bookChanged();
    bookSelected();
}

QString ReaderSession::bookIdText() const
{
    return m_bookID.isNull() ? QString() : uuidText(m_bookID);
}

void ReaderSession::setBookIdText(const QString &id)
{
    // The book is fixed once the reader has opened it.
    if (m_appeared)
        return;
    // Unreadable text becomes the null id, which counts as no book. The old snapshot is dropped
    // below so that resolveBook() can look up the new id.
    const QUuid parsed = parseUuidText(id).value_or(QUuid());
    if (parsed == m_bookID)
        return;
    m_bookID = parsed;
    m_book.reset();
    emit bookChanged();
    bookSelected();
}

void ReaderSession::setScene(SceneMonitor *scene)
{
    if (scene == m_scene)
        return;
    if (m_scene)
        disconnect(m_scene, nullptr, this, nullptr);
    m_scene = scene;
    if (m_scene)
        connect(m_scene, &SceneMonitor::resigningActive, this, &ReaderSession::sceneResigning);
    emit sceneChanged();
}

bool ReaderSession::resolveBook()
{
    // False also means that the book was known already, so m_book, not this result, tells whether
    // there is one.
    if (m_book || !m_appState || m_bookID.isNull())
        return false;
    m_book = m_appState->book(m_bookID);
    return m_book.has_value();
}

std::optional<Book> ReaderSession::currentBook() const
{
    if (m_appState && !m_bookID.isNull()) {
        if (auto live = m_appState->book(m_bookID))
            return live;
    }
    return m_book;
}

void ReaderSession::setSheet(bool &flag, bool show)
{
    if (flag == show)
        return;
    flag = show;
    emit sheetsChanged();
}

// What the page shows

ReaderSession::ContentState ReaderSession::contentState() const
{
    if (m_isLoading)
        return Loading;
    if (m_errorMessage)
        return Failed;
    return hasContent() ? Reading : Blank;
}

QString ReaderSession::failureTitle()
{
    return QCoreApplication::translate("ReaderSession", "无法打开这本书");
}

void ReaderSession::startLoading()
{
    // m_isLoading begins as true, so the first call changes nothing visible and emits nothing;
    // after a finished or failed load it does emit.
    const bool wasLoading = m_isLoading && !m_errorMessage;
    m_isLoading = true;
    m_errorMessage.reset();
    if (!wasLoading)
        emit contentStateChanged();
}

void ReaderSession::finishLoading(std::optional<QString> errorMessage)
{
    m_isLoading = false;
    m_errorMessage = std::move(errorMessage);
    emit contentStateChanged();
}

// Position

void ReaderSession::savePosition(double progress, std::optional<qint64> location,
    std::optional<qint64> totalLocations, const std::optional<QString> &epubLocator)
{
    // Without a book nothing is saved or counted. With a book but no application state, the
    // attempt is still counted.
    if (!m_book)
        return;
    if (m_appState)
        m_appState->saveReadingPosition(
            m_book->id(), progress, location, totalLocations, epubLocator);
    m_recorder.recordSaveAttempt();
}

// Jumps

void ReaderSession::jumpToBookmark(const QString &bookmarkId)
{
    // The sheet closes before the checks, so it also goes away when the id is unreadable or
    // matches no bookmark.
    setShowBookmarks(false);
    const auto id = parseUuidText(bookmarkId);
    const auto live = currentBook();
    if (m_closed || !id || !live)
        return;
    for (const Bookmark &bookmark : live->bookmarks) {
        if (bookmark.id() == *id) {
            goTo({ bookmark.progress, bookmark.location, bookmark.epubLocator });
            return;
        }
    }
}

void ReaderSession::jumpToNote(const QString &noteId)
{
    setShowNotes(false);
    const auto id = parseUuidText(noteId);
    // This is a copy held for the whole loop, so the notes being walked stay valid whatever goTo()
    // does to the library.
    const auto live = currentBook();
    if (m_closed || !id || !live)
        return;
    for (const ReadingNote &note : live->notes) {
        if (note.id() == *id) {
            goTo({ note.progress, note.location, note.epubLocator, note.pdfHighlights });
            return;
        }
    }
}

// Notes

HighlightColor ReaderSession::configuredHighlightColor() const
{
    return HighlightColor::fromRawValue(m_settings->highlightColor())
        .value_or(HighlightColor::yellow);
}

QVariantMap ReaderSession::noteDraft() const
{
    return ReadingNotesModel::noteValue(makeNoteDraft());
}

void ReaderSession::saveNote(const QVariantMap &note)
{
    // A map that gives no note stops here: noteSaved() is not called, so the pending selection is
    // not used up.
    if (const auto value = ReadingNotesModel::noteFromValue(note))
        saveNewNote(*value);
    else
        qWarning("ReaderSession: refused a malformed note");
}

void ReaderSession::saveNewNote(const ReadingNote &note)
{
    if (m_closed || !m_book)
        return;
    if (m_appState)
        m_appState->addNote(note, m_book->id());
    noteSaved();
}

// Settings

void ReaderSession::changeFontSize(double size)
{
    // keptSize() comes first, so callers can pass the size just as the gesture gave it.
    m_settings->setFontSize(TextPinchZoom::keptSize(size));
}

} // namespace quillmere

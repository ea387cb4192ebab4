#include "ReaderSession.h"

#include "ReaderSettings.h"
#include "UuidText.h"

namespace quillmere {

ReaderSession::ReaderSession(QObject *parent, UserDefaults *store)
    : QObject(parent)
    , m_settings(store ? new ReaderSettings(*store, this) : new ReaderSettings(this))
{
}

void ReaderSession::openWith(AppState &appState, const Book &book)
{
    m_bookID = book.id();
    m_book = book;
    setAppState(&appState);
}

void ReaderSession::setAppState(AppState *appState)
{
    if (appState == m_appState)
        return;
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

} // namespace quillmere

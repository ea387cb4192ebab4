/*
 * Ties a list model to one book: a new app state, a new book id or a republished book list all end
 * in refresh(), which looks the book up afresh and hands it to the subclass's load() inside a
 * model reset.
 */
#include "BookEntriesModel.h"

#include "AppState.h"
#include "UuidText.h"

namespace quillmere {

BookEntriesModel::BookEntriesModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void BookEntriesModel::setAppState(AppState *appState)
{
    if (appState == m_appState)
        return;
    disconnect(m_publishedConnection);
    m_appState = appState;
    if (m_appState) {
        m_publishedConnection = connect(
            m_appState->bookModel(), &BookListModel::published, this, &BookEntriesModel::refresh);
    }
    emit appStateChanged();
    refresh();
}

void BookEntriesModel::setBookId(const QString &bookId)
{
    if (bookId == m_bookIdText)
        return;
    m_bookIdText = bookId;
    // Text that is no UUID gives the null id, for which book() finds nothing, so the rows are
    // loaded for an absent book.
    m_bookId = parseUuidText(bookId).value_or(QUuid());
    emit bookIdChanged();
    refresh();
}

std::optional<Book> BookEntriesModel::book() const
{
    if (!m_appState || m_bookId.isNull())
        return std::nullopt;
    return m_appState->book(m_bookId);
}

void BookEntriesModel::refresh()
{
    const int before = rowCount();
    beginResetModel();
    load(book());
    endResetModel();
    if (rowCount() != before)
        emit countChanged();
}

} // namespace quillmere

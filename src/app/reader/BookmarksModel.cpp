/*
 * Turns one book's bookmarks into list rows. load() sorts the list it is given and keeps the
 * result, which rowCount(), data() and bookmarkAt() all read, so a row number means the same
 * bookmark in each of them until the next load. remove() leaves the rows alone and passes the
 * request to the app state.
 */
#include "BookmarksModel.h"

#include "AppState.h"
#include "ReaderListFormatting.h"
#include "ReadingProgress.h"
#include "StrictJson.h"
#include "UuidText.h"

#include <QJsonObject>

#include <algorithm>

namespace quillmere {

BookmarksModel::BookmarksModel(QObject *parent)
    : BookEntriesModel(parent)
{
}

QList<Bookmark> BookmarksModel::displayOrder(QList<Bookmark> bookmarks)
{
    // Creation times 5, 9, 5 come out as 9, 5, 5; a plain sort could swap the two fives. The
    // comparison has to stay strict, since >= would call equal times unordered and break the
    // sort's contract.
    std::stable_sort(bookmarks.begin(), bookmarks.end(),
        [](const Bookmark &a, const Bookmark &b) { return a.createdAt() > b.createdAt(); });
    return bookmarks;
}

QVariantMap BookmarksModel::bookmarkValue(const Bookmark &bookmark)
{
    return bookmark.toJson().toVariantMap();
}

std::optional<Bookmark> BookmarksModel::bookmarkFromValue(const QVariantMap &value)
{
    // A map that does not describe a bookmark ends as no value; exceptions other than JsonError
    // still reach the caller.
    try {
        return Bookmark::fromJson(QJsonObject::fromVariantMap(value));
    } catch (const JsonError &) {
        return std::nullopt;
    }
}

int BookmarksModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which is one of its own rows, has no children.
    return parent.isValid() ? 0 : int(m_bookmarks.size());
}

QVariant BookmarksModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_bookmarks.size())
        return {};
    const Bookmark &bookmark = m_bookmarks.at(index.row());
    switch (role) {
    case BookmarkIdRole:
        return uuidText(bookmark.id());
    case TitleRole:
        return bookmark.title;
    case DateTextRole:
        return ReaderListFormatting::dateText(bookmark.createdAt());
    case PercentTextRole:
        return ReadingProgress::percentText(bookmark.progress);
    default:
        return {};
    }
}

QHash<int, QByteArray> BookmarksModel::roleNames() const
{
    return {
        { BookmarkIdRole, "bookmarkId" },
        { TitleRole, "title" },
        { DateTextRole, "dateText" },
        { PercentTextRole, "percentText" },
    };
}

void BookmarksModel::load(const std::optional<Book> &book)
{
    m_bookmarks = book ? displayOrder(book->bookmarks) : QList<Bookmark>();
}

QVariantMap BookmarksModel::bookmarkAt(int row) const
{
    if (row < 0 || row >= m_bookmarks.size())
        return {};
    return bookmarkValue(m_bookmarks.at(row));
}

void BookmarksModel::remove(const QString &bookmarkId)
{
    const auto id = parseUuidText(bookmarkId);
    if (id && appState())
        appState()->removeBookmark(*id, bookUuid());
}

} // namespace quillmere

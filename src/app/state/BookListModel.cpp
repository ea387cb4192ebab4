#include "BookListModel.h"

#include "UuidText.h"

#include <QHash>
#include <QSet>

namespace quillmere {

BookListModel::BookListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int BookListModel::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_books.size(); ++i) {
        if (m_books.at(i).id() == id)
            return int(i);
    }
    return -1;
}

const Book *BookListModel::book(const QUuid &id) const
{
    const int i = indexOf(id);
    return i < 0 ? nullptr : &m_books.at(i);
}

// The same books in another order: one layout change, persistent indexes carried over.
bool BookListModel::reorderInPlace(const QList<Book> &books)
{
    if (books.size() != m_books.size() || books.size() < 2)
        return false;
    QHash<QUuid, int> newRow;
    newRow.reserve(books.size());
    for (qsizetype i = 0; i < books.size(); ++i)
        newRow.insert(books.at(i).id(), int(i));
    if (newRow.size() != books.size())
        return false;
    // Rows whose next row is no longer their neighbour: a single moved book makes at most
    // three such breaks, another sort order makes many.
    int breaks = 0;
    int previous = -2;
    for (qsizetype i = 0; i < m_books.size(); ++i) {
        const auto it = newRow.constFind(m_books.at(i).id());
        if (it == newRow.constEnd())
            return false;
        if (*it != previous + 1)
            ++breaks;
        previous = *it;
    }
    // A few moved rows (a book opened, a progress saved) go the row-by-row way.
    if (breaks <= 8)
        return false;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before) {
        const int row = newRow.value(m_books.at(index.row()).id());
        after << createIndex(row, index.column());
    }
    QList<qsizetype> changed;
    for (qsizetype oldRow = 0; oldRow < m_books.size(); ++oldRow) {
        const int row = newRow.value(m_books.at(oldRow).id());
        if (!(m_books.at(oldRow) == books.at(row)))
            changed << row;
    }
    m_books = books;
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    for (const qsizetype i : changed)
        emit dataChanged(index(int(i)), index(int(i)));
    return true;
}

void BookListModel::publish(const QList<Book> &books)
{
    if (reorderInPlace(books)) {
        emit published();
        return;
    }
    const int oldCount = count();
    QSet<QUuid> wanted;
    wanted.reserve(books.size());
    for (const Book &b : books)
        wanted.insert(b.id());

    for (qsizetype i = m_books.size() - 1; i >= 0; --i) {
        if (!wanted.contains(m_books.at(i).id())) {
            beginRemoveRows({}, int(i), int(i));
            m_books.removeAt(i);
            endRemoveRows();
        }
    }

    for (qsizetype i = 0; i < books.size(); ++i) {
        const Book &next = books.at(i);
        qsizetype at = -1;
        for (qsizetype j = i; j < m_books.size(); ++j) {
            if (m_books.at(j).id() == next.id()) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            beginInsertRows({}, int(i), int(i));
            m_books.insert(i, next);
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, int(at), int(at), {}, int(i));
            m_books.move(at, i);
            endMoveRows();
        }
        // NaN progress never compares equal: such a row is simply refreshed.
        if (!(m_books.at(i) == next)) {
            m_books[i] = next;
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }

    if (count() != oldCount)
        emit countChanged();
    emit published();
}

int BookListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant BookListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Book &b = m_books.at(index.row());
    switch (role) {
    case IdRole:
        return uuidText(b.id());
    case Qt::DisplayRole:
    case TitleRole:
        return b.title;
    case AuthorRole:
        return b.author.value_or(QString());
    case FormatRole:
        return b.format.rawValue();
    case FormatNameRole:
        return b.format.displayName();
    case ProgressRole:
        return b.normalizedProgress();
    case IsFinishedRole:
        return b.isFinished();
    case HasBeenOpenedRole:
        return b.lastOpenedAt.has_value();
    case CoverFileNameRole:
        return b.coverFileName.value_or(QString());
    case AddedAtRole:
        return b.addedAt.toDateTime();
    case LastOpenedAtRole:
        return b.lastOpenedAt ? QVariant(b.lastOpenedAt->toDateTime()) : QVariant();
    case BookmarkCountRole:
        return int(b.bookmarks.size());
    case NoteCountRole:
        return int(b.notes.size());
    default:
        return {};
    }
}

QHash<int, QByteArray> BookListModel::roleNames() const
{
    return { { IdRole, "bookId" }, { TitleRole, "title" }, { AuthorRole, "author" },
        { FormatRole, "format" }, { FormatNameRole, "formatName" }, { ProgressRole, "progress" },
        { IsFinishedRole, "isFinished" }, { HasBeenOpenedRole, "hasBeenOpened" },
        { CoverFileNameRole, "coverFileName" }, { AddedAtRole, "addedAt" },
        { LastOpenedAtRole, "lastOpenedAt" }, { BookmarkCountRole, "bookmarkCount" },
        { NoteCountRole, "noteCount" } };
}

} // namespace quillmere

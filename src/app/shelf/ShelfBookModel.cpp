#include "ShelfBookModel.h"

#include "AppTheme.h"
#include "BookLibrary.h"
#include "CoverImageProvider.h"
#include "ShelfRow.h"
#include "UuidText.h"

#include <QHash>
#include <QSet>

namespace quillmere {

ShelfBookModel::ShelfBookModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int ShelfBookModel::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_books.size(); ++i) {
        if (m_books.at(i).id() == id)
            return int(i);
    }
    return -1;
}

const Book *ShelfBookModel::book(const QUuid &id) const
{
    const int i = indexOf(id);
    return i < 0 ? nullptr : &m_books.at(i);
}

// The same books in another order: one layout change, persistent indexes carried over.
bool ShelfBookModel::reorderInPlace(const QList<Book> &books)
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

void ShelfBookModel::publish(const QList<Book> &books)
{
    if (reorderInPlace(books))
        return;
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
}

int ShelfBookModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QString ShelfBookModel::statusKindName(const Book &book)
{
    switch (ShelfRow::statusKind(book)) {
    case ShelfRow::StatusKind::finished:
        return QStringLiteral("finished");
    case ShelfRow::StatusKind::percentage:
        return QStringLiteral("percentage");
    case ShelfRow::StatusKind::unstarted:
        return QStringLiteral("unstarted");
    case ShelfRow::StatusKind::reading:
        break;
    }
    return QStringLiteral("reading");
}

QVariant ShelfBookModel::data(const QModelIndex &index, int role) const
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
    case BookmarkCountRole:
        return int(b.bookmarks.size());
    case NoteCountRole:
        return int(b.notes.size());
    case StatusKindRole:
        return statusKindName(b);
    case StatusTextRole:
        return ShelfRow::statusText(b);
    case SummaryRole:
        return ShelfRow::summary(b);
    case InitialRole:
        return ShelfRow::firstGrapheme(b.title);
    case PaletteRole: {
        const auto [first, second] = AppTheme::coverPalette(b);
        return QVariantList{ first, second };
    }
    case CoverSourceRole: {
        if (!m_library)
            return QString();
        const auto path = m_library->coverURL(b);
        return path ? CoverImageProvider::source(*path) : QString();
    }
    case PercentRole:
        return ShelfRow::percent(b);
    default:
        return {};
    }
}

QHash<int, QByteArray> ShelfBookModel::roleNames() const
{
    return { { IdRole, "bookId" }, { TitleRole, "title" }, { AuthorRole, "author" },
        { FormatRole, "format" }, { FormatNameRole, "formatName" }, { ProgressRole, "progress" },
        { IsFinishedRole, "isFinished" }, { HasBeenOpenedRole, "hasBeenOpened" },
        { CoverFileNameRole, "coverFileName" }, { BookmarkCountRole, "bookmarkCount" },
        { NoteCountRole, "noteCount" }, { StatusKindRole, "statusKind" },
        { StatusTextRole, "statusText" }, { SummaryRole, "summary" }, { InitialRole, "initial" },
        { PaletteRole, "coverColors" }, { CoverSourceRole, "coverSource" },
        { PercentRole, "percent" } };
}

} // namespace quillmere

/*
 * Turns a new list of books into the row signals Qt views need to follow it. publish() first tries
 * one layout change, then one ordered sweep of insertions and removals, and last a pass with
 * moves. The narrower entry points place, replace or remove known books without comparing whole
 * lists. The sweeps keep a gap of unused entries in m_books, which count() and bookAt() hide, so
 * views can read halfway through. Code that shifts rows sets m_publishing meanwhile and clears
 * m_rowsIndexed, or indexOf() would answer from a stale hash. A change that goes through ends with
 * published(), once the rows have settled.
 */
#include "BookListModel.h"

#include "UuidText.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace quillmere {

// A record shared with the list that published it is that book; others are compared.
static bool sameBook(const BookRecord &a, const BookRecord &b)
{
    // The pointer test also settles records whose fields never equal themselves, such as NaN
    // progress: a shared record counts as unchanged.
    return a == b || *a == *b;
}

BookListModel::BookListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int BookListModel::indexOf(const QUuid &id) const
{
    // While rows move, views asking in between get the linear answer.
    if (m_publishing || m_books.size() < 64) {
        // Goes through bookAt(), so the gap of a running sweep is skipped and the result is a row
        // as views count it, not a position in m_books.
        for (qsizetype i = 0; i < count(); ++i) {
            if (bookAt(i).id() == id)
                return int(i);
        }
        return -1;
    }
    // Built on the first lookup after rows changed, so a run of publications without lookups costs
    // no hashing.
    if (!m_rowsIndexed) {
        m_rowOf.clear();
        m_rowOf.reserve(m_books.size());
        // Walks backwards because insert() overwrites: when an identifier occurs twice, the lowest
        // row is stored last and wins, as in the linear search.
        for (qsizetype i = m_books.size() - 1; i >= 0; --i)
            m_rowOf.insert(m_books.at(i)->id(), i);
        m_rowsIndexed = true;
    }
    return int(m_rowOf.value(id, -1));
}

const Book *BookListModel::book(const QUuid &id) const
{
    const int i = indexOf(id);
    return i < 0 ? nullptr : m_books.at(i).get();
}

// The same books in another order: one layout change, persistent indexes carried over.
BookRecord BookListModel::record(const QUuid &id) const
{
    const int i = indexOf(id);
    return i < 0 ? nullptr : m_books.at(i);
}

// Handles a publication that only permutes the shown books and returns false, with nothing changed
// or emitted, when the sizes differ, an identifier is repeated or new, or few rows moved.
// publish() then falls back to publishRows().
bool BookListModel::reorderInPlace(const BookRecords &books, bool sameRecords)
{
    if (books.size() != m_books.size() || books.size() < 2)
        return false;
    QHash<QUuid, int> newRow;
    newRow.reserve(books.size());
    for (qsizetype i = 0; i < books.size(); ++i)
        newRow.insert(books.at(i)->id(), int(i));
    // A repeated identifier collapses in the hash, and an old row could then no longer be mapped
    // to one new row.
    if (newRow.size() != books.size())
        return false;
    // Rows whose next row is no longer their neighbour: a single moved book makes at most
    // three such breaks, another sort order makes many.
    int breaks = 0;
    // No row can follow -2, so the first row counts as a break and an unchanged order scores 1.
    // Moving the second of five books to row 3 gives new rows 0, 3, 1, 2, 4 and scores 4, still
    // within the limit for going row by row.
    int previous = -2;
    for (qsizetype i = 0; i < m_books.size(); ++i) {
        const auto it = newRow.constFind(m_books.at(i)->id());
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
    // Read after layoutAboutToBeChanged, because views may create persistent indexes in answer to
    // that signal, and those must be carried over too.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before) {
        const int row = newRow.value(m_books.at(index.row())->id());
        after << createIndex(row, index.column());
    }
    // Collected while m_books still holds the old records, but stored as new rows, since
    // dataChanged goes out after the layout change.
    QList<qsizetype> changed;
    for (qsizetype oldRow = 0; !sameRecords && oldRow < m_books.size(); ++oldRow) {
        const int row = newRow.value(m_books.at(oldRow)->id());
        if (!sameBook(m_books.at(oldRow), books.at(row)))
            changed << row;
    }
    m_books = books;
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    for (const qsizetype i : changed)
        emit dataChanged(index(int(i)), index(int(i)));
    return true;
}

QList<qsizetype> BookListModel::rowsOf(const BookRecords &books) const
{
    QList<qsizetype> rows;
    rows.reserve(books.size());
    for (const BookRecord &b : books)
        rows.append(indexOf(b->id()));
    return rows;
}

// Checks every book before touching one, so a refusal leaves the list untouched. The row hash
// stays valid because a replacement carries the identifier it was looked up by.
bool BookListModel::updateInPlace(const BookRecords &books, const KeepsPlace &keepsPlace)
{
    const QList<qsizetype> rows = rowsOf(books);
    for (qsizetype i = 0; i < books.size(); ++i) {
        if (rows.at(i) < 0 || !keepsPlace(*m_books.at(rows.at(i)), *books.at(i)))
            return false;
    }
    m_updatedInPlace.clear();
    m_keptRows = true;
    for (qsizetype i = 0; i < books.size(); ++i) {
        const qsizetype row = rows.at(i);
        // Listed even when the record turns out equal. The list is filled only while published()
        // runs, so listeners must read it in their handler.
        m_updatedInPlace.append(books.at(i)->id());
        if (!sameBook(m_books.at(row), books.at(i))) {
            m_books[row] = books.at(i);
            emit dataChanged(index(int(row)), index(int(row)));
        }
    }
    emit published();
    m_updatedInPlace.clear();
    return true;
}

// Binary search over the other rows, then at most one move and one replacement. It relies on the
// rows already following `before`; otherwise the place found is arbitrary.
bool BookListModel::moveIntoPlace(const BookRecord &book, const Before &before)
{
    const int from = indexOf(book->id());
    if (from < 0)
        return false;
    // The place among the other rows, which keep their order.
    qsizetype low = 0;
    // One less than the row count, as the book itself is left out: positions from `from` onwards
    // are read one row further down.
    qsizetype high = m_books.size() - 1;
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        const qsizetype row = mid < from ? mid : mid + 1;
        if (before(*m_books.at(row), *book))
            low = mid + 1;
        else
            high = mid;
    }
    const qsizetype to = low;
    m_updatedInPlace = { book->id() };
    m_keptRows = to == from;
    if (to != from) {
        m_publishing = true;
        // Qt counts the destination before the row is taken out, so a move down needs one more.
        // From row 1 to row 3 the destination is 4, while QList::move takes the final position 3.
        // Qt refuses a move onto the same place, hence the test above.
        beginMoveRows({}, from, from, {}, int(to > from ? to + 1 : to));
        m_books.move(from, to);
        endMoveRows();
        m_publishing = false;
        m_rowsIndexed = false;
    }
    if (!sameBook(m_books.at(to), book)) {
        m_books[to] = book;
        emit dataChanged(index(int(to)), index(int(to)));
    }
    emit published();
    m_updatedInPlace.clear();
    return true;
}

void BookListModel::insertIntoPlace(const BookRecords &books, const Before &before)
{
    m_updatedInPlace.clear();
    // The new books in the order `before` gives them, each with its place among the rows shown
    // now, which keep their order: books that share a place go in as one block.
    const auto strictlyBefore = [&](const BookRecord &a, const BookRecord &b) {
        // Makes ties equal even if `before` answers true both ways, because std::stable_sort needs
        // a strict order. Tied books keep the order they were passed in.
        return before(*a, *b) && !before(*b, *a);
    };
    BookRecords sorted = books;
    std::stable_sort(sorted.begin(), sorted.end(), strictlyBefore);
    std::vector<qsizetype> places;
    places.reserve(size_t(sorted.size()));
    for (const BookRecord &book : std::as_const(sorted)) {
        // The books are sorted, so none belongs above the previous one's place and the search can
        // start there.
        qsizetype low = places.empty() ? 0 : places.back();
        qsizetype high = m_books.size();
        while (low < high) {
            const qsizetype mid = (low + high) / 2;
            if (before(*m_books.at(mid), *book))
                low = mid + 1;
            else
                high = mid;
        }
        places.push_back(low);
    }
    qsizetype inserted = 0;
    for (qsizetype first = 0; first < sorted.size();) {
        qsizetype end = first + 1;
        while (end < sorted.size() && places[size_t(end)] == places[size_t(first)])
            ++end;
        // Places count the rows as they were before any insertion, so earlier blocks are added on.
        // Places 2, 2 and 5 give one block at rows 2 to 3, then a single row at 5 + 2 = 7.
        const qsizetype row = places[size_t(first)] + inserted;
        m_publishing = true;
        beginInsertRows({}, int(row), int(row + (end - first) - 1));
        m_books.insert(row, end - first, BookRecord());
        std::copy(sorted.cbegin() + first, sorted.cbegin() + end, m_books.begin() + row);
        endInsertRows();
        m_publishing = false;
        m_rowsIndexed = false;
        inserted += end - first;
        first = end;
    }
    if (!books.isEmpty())
        emit countChanged();
    m_insertedInPlace = books;
    emit published();
    m_insertedInPlace.clear();
}

void BookListModel::publish(const BookRecords &books, bool sameRecords)
{
    m_updatedInPlace.clear();
    m_rowsIndexed = false;
    m_publishing = true;
    const bool reordered = reorderInPlace(books, sameRecords);
    if (!reordered)
        publishRows(books, sameRecords);
    // Cleared before published(), so that listeners looking up books get the hash instead of a
    // linear search per lookup.
    m_publishing = false;
    m_rowsIndexed = false;
    emit published();
}

// First matches the wanted identifiers against the shown ones in order, without changing anything,
// then removes the rest in one sweep. Only identifiers are compared, so records that differ are
// not refreshed here.
bool BookListModel::keepOnly(const BookRows &source, const std::vector<qsizetype> &rows)
{
    const qsizetype n = qsizetype(rows.size());
    if (n > m_books.size())
        return false;
    const auto idAt = [&](qsizetype j) { return source.at(rows[size_t(j)]).id(); };
    qsizetype j = 0;
    for (qsizetype i = 0; i < m_books.size() && j < n; ++i) {
        if (m_books.at(i)->id() == idAt(j))
            ++j;
    }
    if (j != n)
        return false;
    m_updatedInPlace.clear();
    const int oldCount = count();
    m_rowsIndexed = false;
    m_publishing = true;
    // The gap opens at the first removed row and grows with each block removed.
    m_gapAt = 0;
    m_gapSize = 0;
    const auto next = [this] { return m_gapAt + m_gapSize; };
    j = 0;
    while (next() < m_books.size()) {
        qsizetype gone = 0;
        while (next() + gone < m_books.size()
            && !(j < n && m_books.at(next() + gone)->id() == idAt(j)))
            ++gone;
        if (gone > 0) {
            beginRemoveRows({}, int(m_gapAt), int(m_gapAt + gone - 1));
            // Growing the gap is what removes the rows: count() drops and bookAt() skips them,
            // while storage stays put. It has to happen between the begin and end calls.
            m_gapSize += gone;
            endRemoveRows();
            continue;
        }
        // Closes the gap by one entry. Keeping A, C and E of A to E moves C to position 1 and E to
        // position 2, and the two entries left at the end are cut off below. No signal is needed,
        // as the visible row stays the same.
        if (m_gapSize > 0)
            m_books[m_gapAt] = std::move(m_books[next()]);
        ++m_gapAt;
        ++j;
    }
    m_books.remove(m_gapAt, m_books.size() - m_gapAt);
    m_gapAt = 0;
    m_gapSize = 0;
    m_publishing = false;
    m_rowsIndexed = false;
    if (count() != oldCount)
        emit countChanged();
    emit published();
    return true;
}

// Books kept in the same order (a filter changed, books came or went): one sweep through both
// lists, neighbouring rows inserted or removed together, and no row moved in storage more than
// once.
void BookListModel::publishInOrder(const BookRecords &books, const Wanted &wanted, bool sameRecords)
{
    const qsizetype n = books.size();
    QList<qsizetype> changed;
    m_gapAt = 0;
    // The gap starts with room for all n new books, in front of the old rows, so no insertion
    // below has to shift storage. Views notice nothing, because bookAt() adds the gap to every old
    // row.
    m_gapSize = n;
    if (n > 0)
        m_books.insert(0, n, BookRecord());
    const auto next = [this] { return m_gapAt + m_gapSize; };
    qsizetype j = 0;
    for (;;) {
        qsizetype gone = 0;
        // Rows that go are removed before the next book is placed, so the row at next() is either
        // kept or past the end. Going from A B C to A X C keeps A, removes row 1, inserts X at row
        // 1 and keeps C.
        while (next() + gone < m_books.size() && !wanted(m_books.at(next() + gone)->id(), j))
            ++gone;
        if (gone > 0) {
            beginRemoveRows({}, int(m_gapAt), int(m_gapAt + gone - 1));
            m_gapSize += gone;
            endRemoveRows();
            continue;
        }
        if (j >= n)
            break;
        const bool kept = next() < m_books.size();
        if (kept && m_books.at(next())->id() == books.at(j)->id()) {
            if (m_gapSize > 0)
                m_books[m_gapAt] = std::move(m_books[next()]);
            // NaN progress never compares equal: such a row is simply refreshed.
            if (!sameRecords && !sameBook(m_books.at(m_gapAt), books.at(j))) {
                m_books[m_gapAt] = books.at(j);
                // Rows before the gap never shift again in this sweep, so this number still holds
                // when dataChanged is emitted after the gap is gone.
                changed.append(m_gapAt);
            }
            ++m_gapAt;
            ++j;
            continue;
        }
        // New books up to the next kept one.
        qsizetype end = j + 1;
        while (end < n && !(kept && books.at(end)->id() == m_books.at(next())->id()))
            ++end;
        beginInsertRows({}, int(m_gapAt), int(m_gapAt + (end - j) - 1));
        for (qsizetype k = j; k < end; ++k)
            m_books[m_gapAt + (k - j)] = books.at(k);
        // Both gap fields change before endInsertRows(), so the new rows are visible when views
        // react. The gap shrinks by exactly what it grows past, leaving the old rows where they
        // are.
        m_gapAt += end - j;
        m_gapSize -= end - j;
        endInsertRows();
        j = end;
    }
    m_books.remove(m_gapAt, m_books.size() - m_gapAt);
    m_gapAt = 0;
    m_gapSize = 0;
    for (const qsizetype row : std::as_const(changed))
        emit dataChanged(index(int(row)), index(int(row)));
}

// Whether `part` is `whole` with some books left out, order kept.
static bool isSubsequence(const BookRecords &part, const BookRecords &whole)
{
    if (part.size() > whole.size())
        return false;
    qsizetype j = 0;
    for (qsizetype i = 0; i < whole.size() && j < part.size(); ++i) {
        if (whole.at(i)->id() == part.at(j)->id())
            ++j;
    }
    return j == part.size();
}

void BookListModel::publishRows(const BookRecords &books, bool sameRecords)
{
    const int oldCount = count();
    // A filter narrowed or widened: only removals, or only insertions, found without a lookup.
    const bool onlyRemovals = isSubsequence(books, m_books);
    if (onlyRemovals || isSubsequence(m_books, books)) {
        if (onlyRemovals) {
            publishInOrder(
                books,
                [&books](const QUuid &id, qsizetype next) {
                    return next < books.size() && books.at(next)->id() == id;
                },
                sameRecords);
        } else {
            publishInOrder(
                books, [](const QUuid &, qsizetype) { return true; }, sameRecords);
        }
        if (count() != oldCount)
            emit countChanged();
        return;
    }
    QHash<QUuid, qsizetype> newRow;
    newRow.reserve(books.size());
    for (qsizetype i = 0; i < books.size(); ++i)
        newRow.insert(books.at(i)->id(), i);
    // The sweep applies when no new book is repeated and the kept ones have rising new rows.
    // Showing A B C and publishing C D A gives A row 2 and C row 0, so the order is broken and the
    // pass with moves below runs.
    bool inOrder = newRow.size() == books.size();
    qsizetype last = -1;
    for (qsizetype i = 0; inOrder && i < m_books.size(); ++i) {
        const auto it = newRow.constFind(m_books.at(i)->id());
        if (it == newRow.constEnd())
            continue;
        inOrder = *it > last;
        last = *it;
    }
    if (inOrder) {
        publishInOrder(
            books, [&newRow](const QUuid &id, qsizetype) { return newRow.contains(id); },
            sameRecords);
        if (count() != oldCount)
            emit countChanged();
        return;
    }

    QSet<QUuid> wanted;
    wanted.reserve(books.size());
    for (const BookRecord &b : books)
        wanted.insert(b->id());

    // Neighbouring rows go together: a filter that hides most books is a few thousand
    // removals, not one per book with the rest of the list shifted each time.
    for (qsizetype i = m_books.size() - 1; i >= 0;) {
        if (wanted.contains(m_books.at(i)->id())) {
            --i;
            continue;
        }
        qsizetype first = i;
        while (first > 0 && !wanted.contains(m_books.at(first - 1)->id()))
            --first;
        beginRemoveRows({}, int(first), int(i));
        m_books.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    // New books are inserted without a search through the rows.
    QSet<QUuid> present;
    present.reserve(m_books.size());
    for (const BookRecord &b : std::as_const(m_books))
        present.insert(b->id());

    // Before each step, rows 0 to i - 1 already match `books`. A kept book is therefore searched
    // for from row i only.
    for (qsizetype i = 0; i < books.size(); ++i) {
        const BookRecord &next = books.at(i);
        qsizetype at = -1;
        for (qsizetype j = present.contains(next->id()) ? i : m_books.size(); j < m_books.size();
             ++j) {
            if (m_books.at(j)->id() == next->id()) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            // With the new books that follow it.
            qsizetype end = i + 1;
            while (end < books.size() && !present.contains(books.at(end)->id()))
                ++end;
            beginInsertRows({}, int(i), int(end - 1));
            // Fills the block with a valid record first, then overwrites all but the first entry.
            m_books.insert(i, end - i, next);
            for (qsizetype k = i + 1; k < end; ++k)
                m_books[k] = books.at(k);
            endInsertRows();
            i = end - 1;
            continue;
        }
        if (at != i) {
            // The row found is never above i, so this is always a move up and the destination
            // needs no adjustment.
            beginMoveRows({}, int(at), int(at), {}, int(i));
            m_books.move(at, i);
            endMoveRows();
        }
        // NaN progress never compares equal: such a row is simply refreshed.
        if (!sameBook(m_books.at(i), next)) {
            m_books[i] = next;
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }

    if (count() != oldCount)
        emit countChanged();
}

int BookListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant BookListModel::data(const QModelIndex &index, int role) const
{
    // count() leaves out the gap, so this bound also holds for a view that asks in the middle of a
    // sweep.
    if (!index.isValid() || index.row() >= count())
        return {};
    const Book &b = bookAt(index.row());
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
        // A book never opened gives an invalid QVariant, whereas a missing author or cover gives
        // an empty string.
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
    // QML delegates bind to these strings, so renaming one breaks them without a compile error
    // here. Qt::DisplayRole has no name in this map; QML reads the title through TitleRole.
    return { { IdRole, "bookId" }, { TitleRole, "title" }, { AuthorRole, "author" },
        { FormatRole, "format" }, { FormatNameRole, "formatName" }, { ProgressRole, "progress" },
        { IsFinishedRole, "isFinished" }, { HasBeenOpenedRole, "hasBeenOpened" },
        { CoverFileNameRole, "coverFileName" }, { AddedAtRole, "addedAt" },
        { LastOpenedAtRole, "lastOpenedAt" }, { BookmarkCountRole, "bookmarkCount" },
        { NoteCountRole, "noteCount" } };
}

} // namespace quillmere

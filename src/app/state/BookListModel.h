#pragma once

#include "Book.h"
#include "BookRecord.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace quillmere {

// The published, sorted book list for the views. Republishing updates rows by identifier
// (insert, remove, move, dataChanged) and never resets, so a scrolled shelf stays where it is;
// the same books in a new order (another sort) are one layout change, not a move per row.
class BookListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppState")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        AuthorRole,
        FormatRole,
        FormatNameRole,
        ProgressRole,
        IsFinishedRole,
        HasBeenOpenedRole,
        CoverFileNameRole,
        AddedAtRole,
        LastOpenedAtRole,
        BookmarkCountRole,
        NoteCountRole,
    };
    Q_ENUM(Role)

    explicit BookListModel(QObject *parent = nullptr);

    // `sameRecords`: every book already shown is passed with the record it is shown with (only
    // which books and their order changed), so no row is compared. A record that is the shown
    // one is never compared either.
    void publish(const BookRecords &books, bool sameRecords = false);
    void publish(const QList<Book> &books) { publish(makeRecords(books)); }
    // Replaces these books in their rows, one dataChanged each, when `keepsPlace(old, new)`
    // holds for every one and all are present; otherwise changes nothing and returns false.
    using KeepsPlace = std::function<bool(const Book &shown, const Book &changed)>;
    bool updateInPlace(const BookRecords &books, const KeepsPlace &keepsPlace);
    // Moves one book to where `before` (a strict order that the rows follow) puts it and
    // replaces it, as one move and one dataChanged; false when it is not shown.
    using Before = std::function<bool(const Book &a, const Book &b)>;
    bool moveIntoPlace(const BookRecord &book, const Before &before);
    // Inserts new books, each where `before` puts it among the rows; books that go in at one
    // place are one insert. The books must not be shown yet.
    void insertIntoPlace(const BookRecords &books, const Before &before);
    // Leaves out the shown books that are not at `rows` of `source`, when those rows are the
    // shown books in their order with some left out and each is shown with its record in
    // `source`: removed rows go in blocks, no record is copied. Otherwise changes nothing and
    // returns false.
    bool keepOnly(const BookRows &source, const std::vector<qsizetype> &rows);
    // The books the last publication changed in place; empty after a full one.
    const QList<QUuid> &lastUpdatedInPlace() const { return m_updatedInPlace; }
    // Whether that publication left every book in its row.
    bool lastKeptRows() const { return m_keptRows; }
    // The books the last publication inserted in place; empty after any other.
    const BookRecords &lastInsertedInPlace() const { return m_insertedInPlace; }
    // Outside a publication; views asking during one go through data() and rowCount().
    const BookRecords &records() const { return m_books; }
    // A copy of every shown book, for callers that want values.
    QList<Book> books() const { return bookValues(m_books); }
    const Book *book(const QUuid &id) const;
    BookRecord record(const QUuid &id) const;
    int indexOf(const QUuid &id) const;
    int count() const { return int(m_books.size() - m_gapSize); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    // The book in a row, also while a publication is under way.
    const Book &bookAt(qsizetype row) const
    {
        return *m_books.at(row < m_gapAt ? row : row + m_gapSize);
    }

signals:
    void countChanged();
    void published();

private:
    bool reorderInPlace(const BookRecords &books, bool sameRecords);

    void publishRows(const BookRecords &books, bool sameRecords);
    // `wanted(id, next)`: whether a shown book stays, `next` being the first new book not yet
    // placed.
    using Wanted = std::function<bool(const QUuid &id, qsizetype next)>;
    void publishInOrder(const BookRecords &books, const Wanted &wanted, bool sameRecords);
    QList<qsizetype> rowsOf(const BookRecords &books) const;

    BookRecords m_books;
    QList<QUuid> m_updatedInPlace;
    BookRecords m_insertedInPlace;
    bool m_keptRows = true;
    // Rows by identifier (the first row of each), made on the first lookup after a change.
    mutable QHash<QUuid, qsizetype> m_rowOf;
    mutable bool m_rowsIndexed = false;
    bool m_publishing = false;
    // While rows are inserted and removed in one sweep: the rows before m_gapAt are final,
    // then m_gapSize unused entries, then the old rows still to go through.
    qsizetype m_gapAt = 0;
    qsizetype m_gapSize = 0;
};

} // namespace quillmere

#pragma once

#include "Book.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>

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

    void publish(const QList<Book> &books);
    // Replaces these books in their rows, one dataChanged each, when `keepsPlace(old, new)`
    // holds for every one and all are present; otherwise changes nothing and returns false.
    using KeepsPlace = std::function<bool(const Book &shown, const Book &changed)>;
    bool updateInPlace(const QList<Book> &books, const KeepsPlace &keepsPlace);
    // Moves one book to where `before` (a strict order that the rows follow) puts it and
    // replaces it, as one move and one dataChanged; false when it is not shown.
    using Before = std::function<bool(const Book &a, const Book &b)>;
    bool moveIntoPlace(const Book &book, const Before &before);
    // The books the last publication changed in place; empty after a full one.
    const QList<QUuid> &lastUpdatedInPlace() const { return m_updatedInPlace; }
    const QList<Book> &books() const { return m_books; }
    const Book *book(const QUuid &id) const;
    int indexOf(const QUuid &id) const;
    int count() const { return int(m_books.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void published();

private:
    bool reorderInPlace(const QList<Book> &books);

    void publishRows(const QList<Book> &books);
    QList<qsizetype> rowsOf(const QList<Book> &books) const;

    QList<Book> m_books;
    QList<QUuid> m_updatedInPlace;
    // Rows by identifier (the first row of each), made on the first lookup after a change.
    mutable QHash<QUuid, qsizetype> m_rowOf;
    mutable bool m_rowsIndexed = false;
    bool m_publishing = false;
};

} // namespace quillmere

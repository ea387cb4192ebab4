#pragma once

#include "Book.h"

#include <QAbstractListModel>
#include <QList>

namespace quillmere {

// The published, sorted book list for the views. Republishing updates rows by identifier
// (insert, remove, move, dataChanged) and never resets, so a scrolled shelf stays where it is;
// the same books in a new order (another sort) are one layout change, not a move per row.
class BookListModel : public QAbstractListModel
{
    Q_OBJECT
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

    QList<Book> m_books;
};

} // namespace quillmere

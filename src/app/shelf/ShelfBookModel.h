#pragma once

#include "Book.h"

#include <QAbstractListModel>
#include <QList>

namespace quillmere {

class BookLibrary;

// The displayed books with what each row draws besides the record: status, cover initial,
// palette, cover image address and spoken summary. Republishing updates rows by identifier
// (insert, remove, move, dataChanged), so a scrolled list stays where it is; a new order of the
// same books (another sort) is one layout change instead of a move per row.
class ShelfBookModel : public QAbstractListModel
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
        BookmarkCountRole,
        NoteCountRole,
        StatusKindRole,
        StatusTextRole,
        SummaryRole,
        InitialRole,
        PaletteRole,
        CoverSourceRole,
        PercentRole,
    };

    explicit ShelfBookModel(QObject *parent = nullptr);

    // Where cover file names are resolved; without a library no row has an image.
    void setLibrary(const BookLibrary *library) { m_library = library; }

    void publish(const QList<Book> &books);
    const QList<Book> &books() const { return m_books; }
    const Book *book(const QUuid &id) const;
    int indexOf(const QUuid &id) const;
    int count() const { return int(m_books.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString statusKindName(const Book &book);

signals:
    void countChanged();

private:
    bool reorderInPlace(const QList<Book> &books);

    QList<Book> m_books;
    const BookLibrary *m_library = nullptr;
};

} // namespace quillmere

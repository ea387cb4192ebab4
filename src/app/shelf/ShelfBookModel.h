#pragma once

#include "Book.h"
#include "BookListModel.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

class BookLibrary;

// The displayed books with what each row draws besides the record: status, cover initial,
// palette, cover image address and spoken summary; republished by identifier like every
// book list.
class ShelfBookModel : public quillmere::BookListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by LibraryController")

public:
    // The rows of every book list, and what only the shelf draws.
    enum Role {
        StatusKindRole = BookListModel::NoteCountRole + 1,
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

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString statusKindName(const Book &book);

private:
    const BookLibrary *m_library = nullptr;
};

} // namespace quillmere

/*
 * Answers a view's requests for the values of one shelf row. data() works out the shelf's own
 * roles from the stored book on each request, through ShelfRow, AppTheme and the library's cover
 * path, and hands other roles to BookListModel. roleNames() gives those roles the names by which
 * QML reads them.
 */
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
    : BookListModel(parent)
{
}

QString ShelfBookModel::statusKindName(const Book &book)
{
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added later; reading leaves by break to the shared return.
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
    const Book &b = bookAt(index.row());
    switch (role) {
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
        // No library and no cover both give an empty string rather than an invalid value, so the
        // role keeps one type.
        if (!m_library)
            return QString();
        const auto path = m_library->coverURL(b);
        return path ? CoverImageProvider::source(*path) : QString();
    }
    case PercentRole:
        return ShelfRow::percent(b);
    default:
        return BookListModel::data(index, role);
    }
}

QHash<int, QByteArray> ShelfBookModel::roleNames() const
{
    QHash<int, QByteArray> names = BookListModel::roleNames();
    names.insert({ { StatusKindRole, "statusKind" }, { StatusTextRole, "statusText" },
        { SummaryRole, "summary" }, { InitialRole, "initial" }, { PaletteRole, "coverColors" },
        { CoverSourceRole, "coverSource" }, { PercentRole, "percent" } });
    return names;
}

} // namespace quillmere

/*
 * Serves a reader's contents rows to the views. setEntries() replaces the whole list in one model
 * reset, and the count, the header and the row data are all worked out from that list when asked,
 * so the single entriesChanged signal covers them.
 */
#include "ContentsModel.h"

#include <QCoreApplication>

namespace quillmere {

ContentsModel::ContentsModel(Sheet sheet, QObject *parent)
    : QAbstractListModel(parent)
    , m_sheet(std::move(sheet))
{
}

void ContentsModel::setEntries(QList<ContentsEntry> entries)
{
    // A reset makes views drop their selection and position, so a list equal to the shown one is
    // ignored.
    if (entries == m_entries)
        return;
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    emit entriesChanged();
}

QString ContentsModel::headerText() const
{
    if (m_entries.isEmpty() || m_sheet.headerFormat.isEmpty())
        return QString();
    // The format "%1 个章节" with 12 rows gives "12 个章节".
    return m_sheet.headerFormat.arg(m_entries.size());
}

QString ContentsModel::title()
{
    return QCoreApplication::translate("Contents", "目录");
}

int ContentsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ContentsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const ContentsEntry &entry = m_entries.at(index.row());
    switch (role) {
    case IdRole:
        return entry.id;
    case Qt::DisplayRole:
    case TitleRole:
        return entry.title;
    case DepthRole:
        return entry.depth;
    case SelectableRole:
        return entry.selectable;
    case DetailRole:
        return entry.detail;
    default:
        return {};
    }
}

QHash<int, QByteArray> ContentsModel::roleNames() const
{
    return { { IdRole, "itemId" }, { TitleRole, "title" }, { DepthRole, "depth" },
        { SelectableRole, "selectable" }, { DetailRole, "detail" } };
}

} // namespace quillmere

/*
 * Holds the search hits as a flat list for the view: the search session adds pages at the end or
 * empties the list, and data() reads single fields by role. Each change to the rows is bracketed
 * by the model's begin/end calls and then announced through countChanged.
 */
#include "SearchResultsModel.h"

namespace quillmere {

int SearchResultsModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : count();
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SearchResultRow &row = m_rows.at(index.row());
    switch (role) {
    case ResultIdRole:
        return qlonglong(row.id);
    case LocationRole:
        return qlonglong(row.location);
    case LengthRole:
        return qlonglong(row.length);
    case Qt::DisplayRole:
    case SnippetRole:
        return row.snippet;
    case LabelRole:
        return row.label;
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchResultsModel::roleNames() const
{
    return {
        { ResultIdRole, "resultId" },
        { LocationRole, "location" },
        { LengthRole, "length" },
        { SnippetRole, "snippet" },
        { LabelRole, "label" },
    };
}

void SearchResultsModel::append(const QList<SearchResultRow> &rows)
{
    if (rows.isEmpty())
        return;
    // The last index is inclusive: 3 rows added to 5 give 5 to 7. An empty page would put last
    // before first, hence the early return.
    beginInsertRows({}, count(), count() + int(rows.size()) - 1);
    m_rows << rows;
    endInsertRows();
    emit countChanged();
}

void SearchResultsModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
    emit countChanged();
}

} // namespace quillmere

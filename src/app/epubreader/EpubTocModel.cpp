/*
 * Flattens the tree of contents links into rows, each parent ahead of its children, and serves
 * them as a list model that resets only when the new rows differ from those held.
 */
#include "EpubTocModel.h"

#include <QCoreApplication>

namespace quillmere {

QList<EpubTocItem> flattenToc(const QList<Link> &links, int depth, const QString &path)
{
    QList<EpubTocItem> result;
    for (qsizetype index = 0; index < links.size(); ++index) {
        const Link &link = links.at(index);
        EpubTocItem item;
        // With the default empty path the second top-level entry is ".1" and its first child
        // ".1.0". An id is therefore unique within one list but shifts when an earlier sibling is
        // added.
        item.id = path + u'.' + QString::number(index);
        item.title = link.title.trimmed().isEmpty()
            ? QCoreApplication::translate("EpubReader", "第 %1 节").arg(index + 1)
            : link.title;
        item.link = link;
        item.depth = depth;
        result << item;
        if (!link.children.isEmpty())
            result << flattenToc(link.children, depth + 1, item.id);
    }
    return result;
}

void EpubTocModel::setLinks(const QList<Link> &links)
{
    QList<EpubTocItem> items = flattenToc(links);
    if (items == m_items)
        return;
    // Compared before the move below replaces the old rows. Changed titles in the same number of
    // rows reset the model without countChanged.
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int EpubTocModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant EpubTocModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const EpubTocItem &item = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return item.id;
    case TitleRole:
    case Qt::DisplayRole:
        return item.title;
    case DepthRole:
        return item.depth;
    }
    return {};
}

QHash<int, QByteArray> EpubTocModel::roleNames() const
{
    return { { IdRole, "itemId" }, { TitleRole, "title" }, { DepthRole, "depth" } };
}

} // namespace quillmere

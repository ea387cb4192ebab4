#pragma once

#include "Link.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

// One row of the contents sheet: a pre-order walk of the contents tree.
struct EpubTocItem
{
    QString id; // ".0", ".0.1": the position among siblings at every level
    QString title; // never blank
    Link link;
    int depth = 0;

    friend bool operator==(const EpubTocItem &, const EpubTocItem &) = default;
};

// Flattens links into rows; an entry without a usable title reads "第 n 节" by its place.
QList<EpubTocItem> flattenToc(const QList<Link> &links, int depth = 0, const QString &path = {});

// The contents sheet's rows.
class EpubTocModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by EpubReaderController")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, DepthRole };

    using QAbstractListModel::QAbstractListModel;

    int count() const { return int(m_items.size()); }
    const QList<EpubTocItem> &items() const { return m_items; }
    void setLinks(const QList<Link> &links);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<EpubTocItem> m_items;
};

} // namespace quillmere

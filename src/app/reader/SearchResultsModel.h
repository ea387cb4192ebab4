#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

// One row of the search sheet, whatever the format.
struct SearchResultRow
{
    // What the reader is handed when the row is chosen.
    qsizetype id = 0;
    // The matched range, in the units of the searched text; 0 where the format has none.
    qsizetype location = 0;
    qsizetype length = 0;
    QString snippet;
    // The section or page the hit lies in; empty when there is none.
    QString label;

    friend bool operator==(const SearchResultRow &, const SearchResultRow &) = default;
};

// The hits a search sheet lists, in the order they were found.
class SearchResultsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by SearchSession")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ResultIdRole = Qt::UserRole + 1,
        LocationRole,
        LengthRole,
        SnippetRole,
        LabelRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<SearchResultRow> &rows() const { return m_rows; }
    void append(const QList<SearchResultRow> &rows);
    void clear();

signals:
    void countChanged();

private:
    QList<SearchResultRow> m_rows;
};

} // namespace quillmere

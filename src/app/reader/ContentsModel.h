#pragma once

#include "ContentsEntry.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

// The rows of a reader's contents sheet ("目录") with the sheet's own texts. A reader fills it
// and answers the sheet's choice of a row itself.
class ContentsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by the reader")
    Q_PROPERTY(int count READ count NOTIFY entriesChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY entriesChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY entriesChanged)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(int titleLineLimit READ titleLineLimit CONSTANT)

public:
    // What a reader's sheet shows besides its rows.
    struct Sheet
    {
        // Filled with the number of rows ("%1 个章节"); no header when empty or without rows.
        QString headerFormat;
        // Shown in place of the rows when there are none; nothing when empty.
        QString emptyText;
        // The most lines of a row's title; 0: no limit.
        int titleLineLimit = 0;
    };

    enum Role { IdRole = Qt::UserRole + 1, TitleRole, DepthRole, SelectableRole, DetailRole };
    Q_ENUM(Role)

    explicit ContentsModel(Sheet sheet, QObject *parent = nullptr);

    void setEntries(QList<ContentsEntry> entries);
    const QList<ContentsEntry> &entries() const { return m_entries; }

    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QString headerText() const;
    QString emptyText() const { return m_sheet.emptyText; }
    static QString title();
    int titleLineLimit() const { return m_sheet.titleLineLimit; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void entriesChanged();

private:
    Sheet m_sheet;
    QList<ContentsEntry> m_entries;
};

} // namespace quillmere

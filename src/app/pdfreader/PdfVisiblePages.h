#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

class PdfViewLayout;

// The pages near the reading view, as a list model: the rows that meet the view's content
// heights, plus a view height above and below. Only these pages get a delegate; as the view
// scrolls, pages enter and leave at the ends and the others keep theirs.
class PdfVisiblePages : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        quillmere::PdfViewLayout *layout READ layout WRITE setLayout NOTIFY viewLayoutChanged)
    // The view's top in the layout's content coordinates.
    Q_PROPERTY(double viewTop READ viewTop WRITE setViewTop NOTIFY viewChanged)
    Q_PROPERTY(int firstPage READ firstPage NOTIFY rangeChanged)
    Q_PROPERTY(int lastPage READ lastPage NOTIFY rangeChanged)

public:
    enum Role { PageRole = Qt::UserRole + 1 };

    explicit PdfVisiblePages(QObject *parent = nullptr);

    PdfViewLayout *layout() const { return m_layout; }
    void setLayout(PdfViewLayout *layout);
    double viewTop() const { return m_viewTop; }
    void setViewTop(double top);
    int firstPage() const { return m_first; }
    int lastPage() const { return m_last; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void viewLayoutChanged();
    void viewChanged();
    void rangeChanged();

private:
    void update();

    QPointer<PdfViewLayout> m_layout;
    double m_viewTop = 0;
    int m_first = 0;
    int m_last = -1;
};

} // namespace quillmere

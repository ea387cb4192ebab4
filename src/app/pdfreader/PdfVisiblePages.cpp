/*
 * Keeps a contiguous range of pages as list rows, where row r stands for page m_first + r.
 * Scrolling and layout changes both lead to update(), which asks the layout for the pages around
 * the view and edits the range at its ends. An empty range is stored with the last page before the
 * first, which gives a row count of zero.
 */
#include "PdfVisiblePages.h"

#include "PdfViewLayout.h"

namespace quillmere {

PdfVisiblePages::PdfVisiblePages(QObject *parent)
    : QAbstractListModel(parent)
{
}

void PdfVisiblePages::setLayout(PdfViewLayout *layout)
{
    if (layout == m_layout)
        return;
    // Without this, changes of the previous layout would go on triggering updates here.
    if (m_layout)
        disconnect(m_layout, nullptr, this, nullptr);
    m_layout = layout;
    if (m_layout)
        connect(m_layout, &PdfViewLayout::changed, this, &PdfVisiblePages::update);
    emit viewLayoutChanged();
    update();
}

void PdfVisiblePages::setViewTop(double top)
{
    if (top == m_viewTop)
        return;
    m_viewTop = top;
    emit viewChanged();
    update();
}

int PdfVisiblePages::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children. The initial range 0 to -1 counts as 0 rows.
    return parent.isValid() ? 0 : m_last - m_first + 1;
}

QVariant PdfVisiblePages::data(const QModelIndex &index, int role) const
{
    if (role != PageRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return m_first + index.row();
}

QHash<int, QByteArray> PdfVisiblePages::roleNames() const
{
    return { { PageRole, "page" } };
}

void PdfVisiblePages::update()
{
    int first = 0;
    int last = -1;
    if (m_layout && m_layout->pageCount() > 0) {
        const PdfPageLayout &layout = m_layout->layout();
        const double height = layout.viewportSize().height();
        // With the view's top at 1000 and a height of 800, this asks for pages between 200 and
        // 2600.
        std::tie(first, last) = layout.pagesBetween(m_viewTop - height, m_viewTop + 2 * height);
    }
    // An unchanged range leaves the delegates alone even if the layout moved its pages; the model
    // carries page numbers, not positions.
    if (first == m_first && last == m_last)
        return;
    if (last < first || m_last < m_first || last < m_first || first > m_last) {
        // Nothing kept: one reset instead of a removal and an insertion.
        beginResetModel();
        m_first = first;
        m_last = last;
        endResetModel();
        emit rangeChanged();
        return;
    }
    // The pages both ranges share keep their delegates.
    if (first > m_first) {
        // Going from pages 2–5 to 4–8 removes rows 0 and 1 here, then inserts rows 2 to 4 at the
        // end. Each step updates its bound between the begin and end calls, so rowCount() matches
        // what views have been told.
        beginRemoveRows({}, 0, first - m_first - 1);
        m_first = first;
        endRemoveRows();
    }
    if (last < m_last) {
        // Row numbers count from the current m_first, which the step above may just have moved, so
        // the order of these steps matters.
        beginRemoveRows({}, last - m_first + 1, m_last - m_first);
        m_last = last;
        endRemoveRows();
    }
    if (first < m_first) {
        beginInsertRows({}, 0, m_first - first - 1);
        m_first = first;
        endInsertRows();
    }
    if (last > m_last) {
        beginInsertRows({}, m_last - m_first + 1, last - m_first);
        m_last = last;
        endInsertRows();
    }
    // Emitted once, after both ends have settled, so readers of firstPage and lastPage see the
    // final range.
    emit rangeChanged();
}

} // namespace quillmere

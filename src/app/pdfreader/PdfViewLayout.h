#pragma once

#include "PdfPageLayout.h"

#include <QObject>
#include <QRectF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

// The page layout as the reading view sees it: the view sets its size, the reader sets the
// pages, the mode and the zoom, and the view places every page where this says.
class PdfViewLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by PdfReaderController")
    Q_PROPERTY(double viewportWidth READ viewportWidth WRITE setViewportWidth NOTIFY changed)
    Q_PROPERTY(double viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    Q_PROPERTY(int mode READ modeValue NOTIFY changed)
    Q_PROPERTY(bool continuous READ continuous NOTIFY changed)
    Q_PROPERTY(double zoom READ zoom NOTIFY changed)
    Q_PROPERTY(double effectiveZoom READ effectiveZoom NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(double fitScale READ fitScale NOTIFY changed)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY changed)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY changed)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
    Q_PROPERTY(double scrollLimit READ scrollLimit NOTIFY changed)
    // Counts the changes, so a view can tell positions taken before the last one.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit PdfViewLayout(QObject *parent = nullptr);

    const PdfPageLayout &layout() const { return m_layout; }
    void setPageSizes(QList<QSizeF> sizes);
    void setMode(PdfPageLayout::Mode mode);
    void setZoom(double ratio);

    double viewportWidth() const { return m_layout.viewportSize().width(); }
    void setViewportWidth(double width);
    double viewportHeight() const { return m_layout.viewportSize().height(); }
    void setViewportHeight(double height);
    int pageCount() const { return m_layout.pageCount(); }
    int modeValue() const { return int(m_layout.mode()); }
    bool continuous() const { return m_layout.isContinuous(); }
    double zoom() const { return m_layout.zoom(); }
    double effectiveZoom() const { return m_layout.effectiveZoom(); }
    double scale() const { return m_layout.scale(); }
    double fitScale() const { return m_layout.fitScale(); }
    double contentWidth() const { return m_layout.contentSize().width(); }
    double contentHeight() const { return m_layout.contentSize().height(); }
    int rowCount() const { return m_layout.rowCount(); }
    double scrollLimit() const { return m_layout.scrollLimit(); }
    int revision() const { return m_revision; }

    Q_INVOKABLE QRectF pageRect(int page) const { return m_layout.pageRect(page); }
    Q_INVOKABLE double rowTop(int row) const { return m_layout.rowTop(row); }
    Q_INVOKABLE double rowHeight(int row) const { return m_layout.rowHeight(row); }
    Q_INVOKABLE int rowAt(double y) const { return m_layout.rowAt(y); }
    Q_INVOKABLE int rowOfPage(int page) const { return m_layout.rowOfPage(page); }
    Q_INVOKABLE int currentPage(double contentY, int movedTo = -1, bool stillThere = false) const
    {
        return m_layout.currentPage(contentY, movedTo, stillThere);
    }
    Q_INVOKABLE double clampScroll(double y) const { return m_layout.clampScroll(y); }
    Q_INVOKABLE double scrolledBy(double y, double delta) const
    {
        return m_layout.scrolledBy(y, delta);
    }
    // The offset that shows `page` with `offset` points of it above the view's top.
    Q_INVOKABLE double contentYForOffset(int page, double offset) const
    {
        return m_layout.contentYFor(page, QPointF(0, m_layout.pageSize(page).height() - offset));
    }
    Q_INVOKABLE double contentYFor(int page) const { return m_layout.contentYFor(page); }
    Q_INVOKABLE double contentYForPoint(int page, double x, double y) const
    {
        return m_layout.contentYFor(page, QPointF(x, y));
    }
    // {page, x, y} in page space, or an empty map between pages.
    Q_INVOKABLE QVariantMap pageAt(double x, double y) const;
    // The same for the nearest page, also from the margins.
    Q_INVOKABLE QVariantMap pageNear(double x, double y) const;
    // A rectangle of page space on the page, in content coordinates.
    Q_INVOKABLE QRectF contentRect(int page, double x, double y, double width, double height) const;

signals:
    void changed();

private:
    void notify();

    PdfPageLayout m_layout;
    int m_revision = 0;
};

} // namespace quillmere

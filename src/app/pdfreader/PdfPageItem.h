#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

class PdfRenderSource;

// One page of the reading view: draws the page image of its source, stretched to the item,
// and asks for a sharper one when its size or the screen's pixel ratio changes. The image on
// screen stays until the new one arrives, so a zoom never flashes white.
class PdfPageItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    // Points to pixels of the drawn page (the layout's scale), before the pixel ratio.
    Q_PROPERTY(double renderScale READ renderScale WRITE setRenderScale NOTIFY renderScaleChanged)
    // Off while the page is far from the view: nothing is rendered or kept for it.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    // A sharper image has been asked for and has not arrived yet.
    Q_PROPERTY(bool rendering READ rendering NOTIFY imageChanged)

public:
    explicit PdfPageItem(QQuickItem *parent = nullptr);

    QObject *source() const;
    void setSource(QObject *source);
    int page() const { return m_page; }
    void setPage(int page);
    double renderScale() const { return m_renderScale; }
    void setRenderScale(double scale);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool hasImage() const { return !m_image.isNull(); }
    bool rendering() const { return m_rendering; }

signals:
    void sourceChanged();
    void pageChanged();
    void renderScaleChanged();
    void activeChanged();
    void imageChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void updatePolish() override;

private:
    void refresh();

    QPointer<PdfRenderSource> m_source;
    int m_page = -1;
    double m_renderScale = 1;
    bool m_active = true;
    QImage m_image;
    bool m_imageDirty = false;
    bool m_rendering = false;
    double m_requestedScale = 0;
    quint64 m_generation = 0;
};

} // namespace quillmere

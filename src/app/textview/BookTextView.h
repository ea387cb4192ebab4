#pragma once

#include "BookTextHighlight.h"
#include "HighlightColors.h"
#include "TextLinePass.h"
#include "TextLineStyle.h"
#include "TextLineTable.h"
#include "TextPinchZoom.h"
#include "TextSelectionMenu.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QVariantAnimation>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class QTextLayout;

namespace quillmere {

// The text reader's page: one immutable book text in one exact, smooth scroll. Lines come from a
// background pass; only the visible lines are drawn; highlights and the selection are drawn
// over them without touching the layout. The position is a fraction of the scrollable height.
//
// In QML a touch pinch is fed in by a PinchHandler with `target: null`: active → pinchBegan() /
// pinchEnded(), activeScale → pinchChanged(activeScale). Ctrl+wheel runs the same steps inside.
// menuRequested(position) asks the owner to show a Menu built from selectionMenu(); each item's
// action goes back through triggerMenuAction(). `busy` is true until the first table lands.
class BookTextView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY fontFamilyChanged)
    Q_PROPERTY(double lineHeight READ lineHeight WRITE setLineHeight NOTIFY lineHeightChanged)
    Q_PROPERTY(bool paragraphIndent READ paragraphIndent WRITE setParagraphIndent NOTIFY
            paragraphIndentChanged)
    Q_PROPERTY(double horizontalMargin READ horizontalMargin WRITE setHorizontalMargin NOTIFY
            horizontalMarginChanged)
    Q_PROPERTY(double paragraphSpacing READ paragraphSpacing WRITE setParagraphSpacing NOTIFY
            paragraphSpacingChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY
            backgroundColorChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY textColorChanged)
    Q_PROPERTY(QColor selectionColor READ selectionColor WRITE setSelectionColor NOTIFY
            selectionColorChanged)
    Q_PROPERTY(double initialProgress READ initialProgress WRITE setInitialProgress NOTIFY
            initialProgressChanged)
    Q_PROPERTY(QVariantList highlights READ highlightsVariant WRITE setHighlightsVariant NOTIFY
            highlightsChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(
        double bottomOverlay READ bottomOverlay WRITE setBottomOverlay NOTIFY bottomOverlayChanged)
    Q_PROPERTY(QColor indicatorColor READ indicatorColor WRITE setIndicatorColor NOTIFY
            indicatorColorChanged)
    Q_PROPERTY(double contentY READ contentY WRITE setContentY NOTIFY contentYChanged)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY contentHeightChanged)
    Q_PROPERTY(double currentProgress READ currentProgress NOTIFY progress)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
    Q_PROPERTY(int selectionStart READ selectionStart NOTIFY selectionChanged)
    Q_PROPERTY(int selectionLength READ selectionLength NOTIFY selectionChanged)
    Q_PROPERTY(bool pinching READ isPinching NOTIFY pinchingChanged)
    Q_PROPERTY(quint64 layoutGeneration READ layoutGeneration NOTIFY layoutGenerationChanged)
    Q_PROPERTY(bool exact READ isExact NOTIFY layoutFinished)

public:
    static constexpr qreal kTopInset = 24;
    static constexpr qreal kBottomInset = 96;
    static constexpr qreal kHighlightAlpha = HighlightColors::highlightAlpha;
    // From this many units a pass first shows a preview: the lines around the place to show
    // laid out, the rest estimated, until the whole table lands.
    static constexpr qsizetype kPreviewFrom = 2'000'000;
    static constexpr qreal kIndicatorWidth = 3;
    static constexpr qreal kIndicatorMargin = 3;
    static constexpr qreal kIndicatorMinimumLength = 36;

    explicit BookTextView(QQuickItem *parent = nullptr);
    ~BookTextView() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    QString fontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString &family);
    double lineHeight() const { return m_lineHeight; }
    void setLineHeight(double lineHeight);
    bool paragraphIndent() const { return m_paragraphIndent; }
    void setParagraphIndent(bool indent);
    double horizontalMargin() const { return m_horizontalMargin; }
    void setHorizontalMargin(double margin);
    double paragraphSpacing() const { return m_paragraphSpacing; }
    void setParagraphSpacing(double spacing);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    QColor selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor &color);
    double initialProgress() const { return m_initialProgress; }
    void setInitialProgress(double progress);
    const std::vector<BookTextHighlight> &highlights() const { return m_highlights; }
    void setHighlights(const std::vector<BookTextHighlight> &highlights);
    // Each entry: {location, length, color}.
    QVariantList highlightsVariant() const;
    void setHighlightsVariant(const QVariantList &highlights);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

    // How much of the view's bottom a floating control covers: jumps land above it.
    double bottomOverlay() const { return m_bottomOverlay; }
    void setBottomOverlay(double height);
    // The thin scroll indicator at the right edge.
    QColor indicatorColor() const { return m_indicatorColor; }
    void setIndicatorColor(const QColor &color);
    // The indicator's box in item coordinates; empty when the whole text fits.
    Q_INVOKABLE QRectF indicatorRect() const;

    double contentY() const { return m_contentY; }
    void setContentY(double y);
    double contentHeight() const;
    double currentProgress() const { return m_currentProgress; }
    bool isBusy() const { return !m_shown; }
    int selectionStart() const { return int(m_selectionStart); }
    int selectionLength() const { return int(m_selectionLength); }
    bool isPinching() const { return m_zoom.isActive(); }
    quint64 layoutGeneration() const { return m_generation; }
    // The table on screen is the whole, exact one (not a preview); false before any.
    bool isExact() const { return m_shown && !m_provisional; }
    // The table on screen, or null before the first pass has landed.
    const TextLineTable *lineTable() const { return m_shown ? m_shown->table.get() : nullptr; }

    // Scrolling, as the reader's scroll controller asks for it.
    Q_INVOKABLE void scrollToFraction(double fraction, bool animated);
    Q_INVOKABLE void scrollToRange(qint64 location, qint64 length);
    Q_INVOKABLE void scrollToCharacterRange(qint64 location, qint64 length);
    Q_INVOKABLE QString selectedText() const;

    Q_INVOKABLE void select(qint64 location, qint64 length);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void copy() const;
    // The UTF-16 offset under a point of the item, or -1 before the text is laid out: the
    // nearest gap between characters, or with onCharacter the character under the point.
    Q_INVOKABLE qint64 offsetAt(const QPointF &position, bool onCharacter = false);
    // Top of the line holding offset in content coordinates, -1 when nothing is laid out.
    Q_INVOKABLE double lineTopForOffset(qint64 offset) const;
    // The box of the unit at offset in item coordinates; empty before the text is laid out.
    Q_INVOKABLE QRectF rectForOffset(qint64 offset);

    // The selection menu: a list of {action, title, icon} for the current selection.
    Q_INVOKABLE QVariantList selectionMenu();
    Q_INVOKABLE void triggerMenuAction(const QString &action);

    // Pinch gesture steps (fed by a PinchHandler or Ctrl+wheel).
    Q_INVOKABLE void pinchBegan();
    Q_INVOKABLE void pinchChanged(double scale);
    Q_INVOKABLE void pinchEnded();

signals:
    void textChanged();
    void fontSizeChanged();
    void fontFamilyChanged();
    void lineHeightChanged();
    void paragraphIndentChanged();
    void horizontalMarginChanged();
    void paragraphSpacingChanged();
    void backgroundColorChanged();
    void textColorChanged();
    void selectionColorChanged();
    void initialProgressChanged();
    void highlightsChanged();
    void reduceMotionChanged();
    void bottomOverlayChanged();
    void indicatorColorChanged();
    void contentYChanged();
    void contentHeightChanged();
    void busyChanged();
    void selectionChanged();
    void pinchingChanged();
    void layoutGenerationChanged();
    void layoutFinished();
    // A page was put on screen: a preview or a whole table.
    void pageShown();

    // The reading position, after the first restore and after every scroll outside a restore.
    void progress(double fraction);
    // A pinch asks for a new whole font size; the view never changes its own size.
    void fontSizeChange(double size);
    void quickHighlight(qint64 location, qint64 length, const QString &quote);
    void quickNote(qint64 location, qint64 length, const QString &quote);
    // A right click, a press held or the menu key: the view's owner shows selectionMenu() there.
    void menuRequested(QPointF position);

protected:
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Shown
    {
        QString text;
        TextLineStyle style;
        qreal horizontalMargin = 0;
        std::shared_ptr<const TextLineTable> table;
    };

    TextLineStyle wantedStyle() const;
    qreal wantedMargin() const;
    void scheduleLayout();
    void startPassIfNeeded();
    // The running pass lays out what the view now wants.
    bool passIsWanted() const;
    bool isSuperseded(quint64 generation) const;
    void landPass(quint64 generation, std::shared_ptr<const TextLineTable> table);
    void landPreview(quint64 generation, std::shared_ptr<const TextLineTable> table, qint64 anchor);
    void showTable(std::shared_ptr<const TextLineTable> table);
    // The offset at the top of the view and how far the view's top is below its line's top.
    std::pair<qint64, double> topAnchor() const;
    double yForAnchor(qint64 offset, double delta) const;
    void deferredRestore();
    // Before the first whole table, a move the user makes (not a restore) decides the place.
    void noteMove();
    void pressHeld();
    void handleScroll();
    void setContentYInternal(double y);
    double span() const;
    double lineStep() const;
    void scrollBy(double dy);
    void stopScrollAnimation();
    void setSelection(qint64 start, qint64 length);
    void invalidateTiles();

    QTextLayout *lineLayout(int line);
    qreal lineX(int line) const;
    qint64 lineEnd(int line) const;
    void renderTile(QImage &image, int tile, qreal width, qreal dpr);
    void appendRangeRects(
        qint64 start, qint64 end, int firstLine, int lastLine, const QColor &color);
    void refresh();

    // What the next frame shows, prepared on the GUI thread for the scene graph.
    struct Frame
    {
        bool shown = false;
        qreal scale = 1;
        qreal offsetY = 0;
        quint64 stamp = 0;
        int firstTile = 0;
        int lastTile = -1;
        std::vector<std::pair<QRectF, QColor>> rects;
        QRectF indicator; // item coordinates, over everything
        QHash<int, QImage> newTiles;
    };

    QString m_text;
    bool m_textSet = false;
    double m_fontSize = 20;
    QString m_fontFamily = QStringLiteral("Noto Serif CJK SC");
    double m_lineHeight = 1.7;
    bool m_paragraphIndent = false;
    double m_horizontalMargin = 22;
    double m_paragraphSpacing = 0;
    QColor m_backgroundColor = QColor::fromRgbF(0.992f, 0.984f, 0.965f);
    QColor m_textColor = QColor::fromRgbF(0.11f, 0.11f, 0.12f);
    QColor m_selectionColor = QColor(0, 122, 255, 70);
    double m_initialProgress = 0;
    std::vector<BookTextHighlight> m_highlights;
    bool m_reduceMotion = false;
    double m_bottomOverlay = 0;
    QColor m_indicatorColor = QColor(60, 60, 67, 153);

    double m_contentY = 0;
    double m_currentProgress = 0;
    bool m_hasRestored = false;
    bool m_isRestoreScheduled = false;
    bool m_isRestoring = false;
    // Scrolled or jumped while a preview stood in for the first whole table: the text on screen,
    // not the asked fraction, is then the place to keep.
    bool m_movedInPreview = false;

    QThreadPool m_pool;
    std::shared_ptr<TextLinePass> m_pass;
    TextLineStyle m_passStyle;
    qreal m_passMargin = 0;
    QString m_passText;
    bool m_layoutQueued = false;
    quint64 m_generation = 0;
    std::unique_ptr<Shown> m_shown;
    bool m_provisional = false;
    QFont m_drawFont;
    QHash<int, QTextLayout *> m_lineLayouts;
    quint64 m_tileStamp = 1;
    Frame m_frame;
    QSet<int> m_tilesOnScreen; // written while the scene graph syncs, the GUI thread waiting

    qint64 m_selectionStart = 0;
    qint64 m_selectionLength = 0;
    qint64 m_anchor = 0;
    bool m_selecting = false;
    QPointF m_pressPosition;
    bool m_pressMoved = false;
    bool m_pressInSelection = false;
    QTimer m_holdTimer;
    TextSelectionMenu m_menu;

    TextPinchZoom m_zoom;
    double m_pinchScale = 1;
    double m_wheelScale = 1;
    QTimer m_wheelZoomEnd;
    QVariantAnimation m_scrollAnimation;
};

} // namespace quillmere

#pragma once

#include "BookTextHighlight.h"
#include "HighlightColors.h"
#include "LineTableDriver.h"
#include "TextLinePass.h"
#include "TextLineStyle.h"
#include "TextLineTable.h"
#include "TextPinchZoom.h"
#include "TextSelectionMenu.h"
#include "TextViewInput.h"
#include "TextViewPainter.h"

#include <QColor>
#include <QQuickItem>
#include <QTimer>
#include <QVariantAnimation>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace quillmere {

// The text reader's page: one immutable book text in one exact, smooth scroll. Lines come from a
// background pass; only the visible lines are drawn; highlights and the selection are drawn
// over them without touching the layout. The position is a fraction of the scrollable height.
//
// In QML a touch pinch is fed in by a PinchHandler with `target: null`: active → pinchBegan() /
// pinchEnded(), activeScale → pinchChanged(activeScale). Ctrl+wheel runs the same steps inside.
// menuRequested(position) asks the owner to show a Menu built from selectionMenu(); each item's
// action goes back through triggerMenuAction(). `busy` is true until the first table lands.
//
// The view keeps the properties and the position; LineTableDriver runs the layout passes and
// holds the table on screen, TextViewPainter draws the frames, TextViewInput takes the input and
// holds the selection.
class BookTextView : public QQuickItem, private LineTableDriver::Host, private TextViewInput::Host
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
    static constexpr qreal kHighlightAlpha = HighlightColors::textViewAlpha;
    // From this many units a pass first shows a preview: the lines around the place to show
    // laid out, the rest estimated, until the whole table lands.
    static constexpr qsizetype kPreviewFrom = LineTableDriver::kPreviewFrom;
    static constexpr qreal kIndicatorWidth = TextViewPainter::kIndicatorWidth;
    static constexpr qreal kIndicatorMargin = TextViewPainter::kIndicatorMargin;
    static constexpr qreal kIndicatorMinimumLength = TextViewPainter::kIndicatorMinimumLength;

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
    QVariantList highlightsVariant() const
    {
        return BookTextHighlight::toVariantList(m_highlights);
    }
    void setHighlightsVariant(const QVariantList &highlights)
    {
        setHighlights(BookTextHighlight::fromVariantList(highlights));
    }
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
    bool isBusy() const { return !m_lines.shown(); }
    int selectionStart() const { return int(m_input.selectionStart()); }
    int selectionLength() const { return int(m_input.selectionLength()); }
    bool isPinching() const { return m_zoom.isActive(); }
    quint64 layoutGeneration() const { return m_lines.generation(); }
    // The table on screen is the whole, exact one (not a preview); false before any.
    bool isExact() const { return m_lines.shown() && !m_lines.isProvisional(); }
    // The table on screen, or null before the first pass has landed.
    const TextLineTable *lineTable() const
    {
        return m_lines.shown() ? &m_lines.shown()->table() : nullptr;
    }

    // Scrolling, as the reader's scroll controller asks for it.
    Q_INVOKABLE void scrollToFraction(double fraction, bool animated);
    Q_INVOKABLE void scrollToRange(qint64 location, qint64 length);
    Q_INVOKABLE void scrollToCharacterRange(qint64 location, qint64 length);
    Q_INVOKABLE QString selectedText() const { return m_input.selectedText(); }

    Q_INVOKABLE void select(qint64 location, qint64 length) { m_input.select(location, length); }
    Q_INVOKABLE void selectAll() { m_input.selectAll(); }
    Q_INVOKABLE void copy() const { m_input.copy(); }
    // The UTF-16 offset under a point of the item, or -1 before the text is laid out: the
    // nearest gap between characters, or with onCharacter the character under the point.
    Q_INVOKABLE qint64 offsetAt(const QPointF &position, bool onCharacter = false);
    // Top of the line holding offset in content coordinates, -1 when nothing is laid out.
    Q_INVOKABLE double lineTopForOffset(qint64 offset) const;
    // The box of the unit at offset in item coordinates; empty before the text is laid out.
    Q_INVOKABLE QRectF rectForOffset(qint64 offset);

    // The selection menu: a list of {action, title, icon} for the current selection.
    Q_INVOKABLE QVariantList selectionMenu() { return m_input.selectionMenu(); }
    Q_INVOKABLE void triggerMenuAction(const QString &action) { m_input.triggerMenuAction(action); }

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
    void mouseMoveEvent(QMouseEvent *event) override { m_input.mouseMove(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { m_input.mouseRelease(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { m_input.mouseDoubleClick(event); }
    void wheelEvent(QWheelEvent *event) override { m_input.wheel(event); }
    void keyPressEvent(QKeyEvent *event) override { m_input.keyPress(event); }

private:
    // The line-table driver's host: what to lay out, and the tables as they land.
    LineTableDriver::Request wantedLayout() const override;
    TextLinePass::Preview previewPlace() const override;
    double viewTop() const override { return m_contentY; }
    void passStarted() override { emit layoutGenerationChanged(); }
    void previewLanded(qint64 anchor, bool wasBusy) override;
    void tableLanded(const LineTableDriver::Landing &landing) override;

    // The input's host: the selection as it moves, the menu, scrolling and the pinch steps.
    qint64 offsetUnder(const QPointF &position, bool onCharacter) override
    {
        return offsetAt(position, onCharacter);
    }
    void selectionMoved() override;
    void openMenu(const QPointF &position) override { emit menuRequested(position); }
    void noteChosen(TextSelectionMenu::Action action, const TextSelectionMenu &menu) override;
    QSizeF viewSize() const override { return size(); }
    double scrollPosition() const override { return m_contentY; }
    bool isZooming() const override { return m_zoom.isActive(); }
    void zoomBegan() override { pinchBegan(); }
    void zoomChanged(double scale) override { pinchChanged(scale); }
    void zoomEnded() override { pinchEnded(); }

    TextLineStyle wantedStyle() const;
    qreal wantedMargin() const;
    void scheduleLayout() { m_lines.schedule(); }

    // A new table is on screen: drop what was drawn from the old one.
    void tableShown();
    void deferredRestore();
    // Before the first whole table, a move the user makes (not a restore) decides the place.
    void noteMove();
    void handleScroll();
    void setContentYInternal(double y);
    double span() const override;
    double lineStep() const override;
    void scrollBy(double dy) override;
    void stopScrollAnimation();
    void invalidateTiles();

    void refresh();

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
    // Scrolled or jumped while a preview stood in for a whole table: the text on screen, not the
    // fraction it had, is then the place to keep.
    bool m_movedInPreview = false;

    LineTableDriver m_lines;
    TextViewPainter m_painter;
    TextViewInput m_input;

    TextPinchZoom m_zoom;
    double m_pinchScale = 1;
    QVariantAnimation m_scrollAnimation;
};

} // namespace quillmere

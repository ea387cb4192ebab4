/*
 * Keeps a laid-out text at a stable reading place while its style, size and scroll offset change.
 * Setters store a value and then either schedule a layout pass or just ask for a repaint; the
 * driver answers through previewLanded() and tableLanded(), which choose the new offset. Every
 * change of m_contentY goes through setContentYInternal(), and handleScroll() turns it into the
 * fraction m_currentProgress, which outlives a relayout. m_isRestoring and m_hasRestored decide
 * whether that fraction is reported. Drawing runs from refresh() to updatePolish() and then
 * updatePaintNode().
 */
#include "BookTextView.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

// Both infinities count as unusable input, like NaN: 1.4 gives 1, but +infinity gives 0.
double clampFraction(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return value > 1 ? 1 : value;
}

qreal nonNegative(double value)
{
    return value > 0 ? value : 0; // NaN gives 0 as well
}

} // namespace

BookTextView::BookTextView(QQuickItem *parent)
    : QQuickItem(parent)
    , m_lines(*this, kTopInset)
    , m_painter(*this)
    , m_input(*this, m_text)
{
    // Without this flag Qt Quick does not call updatePaintNode() and the item draws nothing.
    setFlag(ItemHasContents);
    setClip(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setActiveFocusOnTab(true);
    // The default size never passes through setFontSize(), so the pinch is given it here.
    m_zoom.setCurrentFontSize(m_fontSize);
    m_scrollAnimation.setDuration(300);
    m_scrollAnimation.setEasingCurve(QEasingCurve::OutCubic);
    // Animation steps arrive through setContentY(), so they count as moves in a preview. For the
    // same reason setContentY() does not stop the animation itself; callers that jump stop it
    // first.
    connect(&m_scrollAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setContentY(value.toDouble()); });
}

BookTextView::~BookTextView() = default;

// ---- properties -------------------------------------------------------------------------------

void BookTextView::setText(const QString &text)
{
    // m_textSet lets a first, empty text through, although it equals the initial m_text. The
    // sharing test spares a full comparison when both strings use the same data.
    if (m_textSet && (text.isSharedWith(m_text) || text == m_text))
        return;
    m_textSet = true;
    m_text = text;
    // Read before clear(), because busy changes only if a table was on screen until now.
    const bool wasShown = m_lines.shown() != nullptr;
    m_lines.clear();
    invalidateTiles();
    m_input.clear();
    // m_hasRestored and m_currentProgress are kept, so a text set after the first restore opens at
    // the current fraction, not at initialProgress.
    m_movedInPreview = false;
    emit textChanged();
    emit selectionChanged();
    if (wasShown) {
        emit busyChanged();
        emit contentHeightChanged();
    }
    scheduleLayout();
}

void BookTextView::setFontSize(double size)
{
    // The pinch starts from the size the reader last handed in, equal or not.
    m_zoom.setCurrentFontSize(size);
    if (size == m_fontSize)
        return;
    m_fontSize = size;
    emit fontSizeChanged();
    scheduleLayout();
}

void BookTextView::setFontFamily(const QString &family)
{
    if (family == m_fontFamily)
        return;
    m_fontFamily = family;
    emit fontFamilyChanged();
    scheduleLayout();
}

void BookTextView::setLineHeight(double lineHeight)
{
    if (lineHeight == m_lineHeight)
        return;
    m_lineHeight = lineHeight;
    emit lineHeightChanged();
    scheduleLayout();
}

void BookTextView::setParagraphIndent(bool indent)
{
    if (indent == m_paragraphIndent)
        return;
    m_paragraphIndent = indent;
    emit paragraphIndentChanged();
    scheduleLayout();
}

void BookTextView::setHorizontalMargin(double margin)
{
    if (margin == m_horizontalMargin)
        return;
    m_horizontalMargin = margin;
    emit horizontalMarginChanged();
    scheduleLayout();
}

void BookTextView::setParagraphSpacing(double spacing)
{
    if (spacing == m_paragraphSpacing)
        return;
    m_paragraphSpacing = spacing;
    emit paragraphSpacingChanged();
    scheduleLayout();
}

void BookTextView::setBackgroundColor(const QColor &color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    emit backgroundColorChanged();
    refresh();
}

void BookTextView::setTextColor(const QColor &color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    // The text colour is the only one of the view's four colours whose change drops the tiles. The
    // others are handed over with each frame and need just a refresh, which this call includes.
    invalidateTiles();
    emit textColorChanged();
}

void BookTextView::setSelectionColor(const QColor &color)
{
    if (color == m_selectionColor)
        return;
    m_selectionColor = color;
    emit selectionColorChanged();
    refresh();
}

// Moves nothing by itself. The value is read when a preview or table is placed while m_hasRestored
// is still false; after that it has no effect on the position.
void BookTextView::setInitialProgress(double progress)
{
    if (progress == m_initialProgress)
        return;
    m_initialProgress = progress;
    emit initialProgressChanged();
}

void BookTextView::setBottomOverlay(double height)
{
    // Cleaned before the comparison, since NaN is unequal to itself and would signal a change on
    // each call. No repaint follows: only scrollToRange() reads the value, at the time of the
    // jump.
    height = std::isfinite(height) ? std::max(0.0, height) : 0.0;
    if (height == m_bottomOverlay)
        return;
    m_bottomOverlay = height;
    emit bottomOverlayChanged();
}

void BookTextView::setIndicatorColor(const QColor &color)
{
    if (color == m_indicatorColor)
        return;
    m_indicatorColor = color;
    emit indicatorColorChanged();
    refresh();
}

QRectF BookTextView::indicatorRect() const
{
    if (!m_lines.shown())
        return {};
    return TextViewPainter::indicatorRect(size(), m_contentY, contentHeight());
}

void BookTextView::setHighlights(const std::vector<BookTextHighlight> &highlights)
{
    if (highlights == m_highlights)
        return;
    m_highlights = highlights;
    emit highlightsChanged();
    refresh();
}

void BookTextView::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged();
}

// ---- layout passes ----------------------------------------------------------------------------

qreal BookTextView::wantedMargin() const
{
    return nonNegative(m_horizontalMargin);
}

// With the defaults (size 20, line height 1.7, margin 22) a view 400 wide gives a text width of
// 356 and a line spacing of 0.7 * 20 = 14; with the indent on, the first line moves in by 40.
TextLineStyle BookTextView::wantedStyle() const
{
    TextLineStyle style;
    style.fontFamily = m_fontFamily;
    // A size that is not finite or is below 1 falls back to 20.
    const double size = std::isfinite(m_fontSize) && m_fontSize >= 1 ? m_fontSize : 20;
    style.fontPixelSize = int(std::lround(std::min(size, 2000.0)));
    // Margins can exceed a narrow view: 40 - 2 * 22 is -4, which becomes 1 so that the width stays
    // positive.
    style.textWidth = std::max<qreal>(1, width() - 2 * wantedMargin());
    style.firstLineIndent = m_paragraphIndent ? 2 * size : 0;
    style.lineSpacing = nonNegative((m_lineHeight - 1) * m_fontSize);
    style.paragraphSpacing = nonNegative(m_paragraphSpacing * m_fontSize);
    return style;
}

LineTableDriver::Request BookTextView::wantedLayout() const
{
    // The first field stays false until setText() has run and the view has a width. An empty text
    // that was set still counts.
    return { !(width() <= 0) && m_textSet, m_text, wantedStyle(), wantedMargin() };
}

TextLinePass::Preview BookTextView::previewPlace() const
{
    TextLinePass::Preview preview;
    // After a move in the preview the text at the top of the view is the place to keep. Otherwise
    // the place is a fraction, and its offset depends on a total height that is not known yet.
    if (m_lines.shown() && m_movedInPreview) {
        preview.anchor = m_lines.shown()->anchorAt(m_contentY).first;
    } else {
        // A restyle keeps the fraction, like the first opening.
        preview.fraction = clampFraction(m_hasRestored ? m_currentProgress : m_initialProgress);
        // Added to a table's total height this gives the scrollable height, as in span(). In a
        // view 800 high it is 24 + 96 - 800 = -680, so a table of 10000 scrolls over 9320.
        preview.scrollExtra = kTopInset + kBottomInset - height();
        preview.topInset = kTopInset;
    }
    return preview;
}

void BookTextView::tableShown()
{
    invalidateTiles();
    emit contentHeightChanged();
}

// The lines around the place to show are exact, the rest estimated: the page shows now, and
// nothing is reported until the whole table lands.
void BookTextView::previewLanded(qint64 anchor, bool wasBusy)
{
    tableShown();
    stopScrollAnimation();
    m_isRestoring = true;
    // The internal setter is used because setContentY() would record this placement as a move by
    // the user, and the whole table would then keep the estimated place.
    setContentYInternal(m_lines.shown()->yForAnchor(anchor, 0));
    m_isRestoring = false;
    if (wasBusy)
        emit busyChanged();
    emit pageShown();
    refresh();
}

void BookTextView::tableLanded(const LineTableDriver::Landing &landing)
{
    if (landing.replacesPreview) {
        // A book opened or restyled and left alone goes to the exact fraction it had: the
        // estimate's place would be saved and, estimated again, drift. After a move in the
        // preview the same text stays where it is on screen and the fraction it now gives is
        // exact.
        const bool toFraction = !m_movedInPreview;
        // Cleared only after toFraction has taken its value; the next preview starts unmoved.
        m_movedInPreview = false;
        tableShown();
        stopScrollAnimation();
        m_isRestoring = true;
        if (toFraction) {
            setContentYInternal(
                clampFraction(m_hasRestored ? m_currentProgress : m_initialProgress) * span());
        } else {
            setContentYInternal(
                m_lines.shown()->yForAnchor(landing.anchorOffset, landing.anchorDelta));
        }
        m_isRestoring = false;
        // handleScroll() stays silent until m_hasRestored is set and m_isRestoring is cleared, so
        // both come before it. busyChanged is not sent here, because previewLanded() already dealt
        // with it.
        m_hasRestored = true;
        handleScroll();
        emit layoutFinished();
        emit pageShown();
        refresh();
        return;
    }

    tableShown();

    // Put the same fraction back at once; nothing is reported from here.
    const double target = m_hasRestored ? m_currentProgress : m_initialProgress;
    stopScrollAnimation();
    m_isRestoring = true;
    if (std::isfinite(target)) {
        const double clamped = std::clamp(target, 0.0, 1.0);
        setContentYInternal(clamped * span());
        m_currentProgress = clamped;
    } else {
        setContentYInternal(0);
        m_currentProgress = 0;
    }
    m_isRestoring = false;
    // The first progress report waits for the event loop, so it follows the signals sent below.
    // The flag keeps a second table landing before then from queuing another call, and Qt drops
    // the call if the view is destroyed first.
    if (!m_hasRestored && !m_isRestoreScheduled) {
        m_isRestoreScheduled = true;
        QMetaObject::invokeMethod(this, &BookTextView::deferredRestore, Qt::QueuedConnection);
    }
    if (landing.wasBusy)
        emit busyChanged();
    emit layoutFinished();
    emit pageShown();
    refresh();
}

void BookTextView::deferredRestore()
{
    m_isRestoreScheduled = false;
    // A whole table that replaced a preview may have finished the restore while this call was
    // queued.
    if (m_hasRestored)
        return;
    m_isRestoring = true;
    const double target = clampFraction(m_currentProgress);
    // The offset is worked out again from the span as it is now, since the view's height may have
    // changed since the table landed.
    setContentYInternal(target * span());
    m_isRestoring = false;
    m_hasRestored = true;
    handleScroll();
}

// ---- position ---------------------------------------------------------------------------------

double BookTextView::contentHeight() const
{
    if (!m_lines.shown())
        return 0;
    return kTopInset + m_lines.shown()->table().totalHeight() + kBottomInset;
}

double BookTextView::span() const
{
    // Zero when the text fits. A table 1000 high makes a content height of 1120, so a view 800
    // high can scroll by 320.
    const double s = contentHeight() - height();
    return s > 0 ? s : 0;
}

void BookTextView::setContentYInternal(double y)
{
    // std::clamp would let NaN through, so it is replaced first. While no table is shown span() is
    // 0 and any y ends up as 0.
    if (!std::isfinite(y))
        y = 0;
    y = std::clamp(y, 0.0, span());
    if (y == m_contentY)
        return;
    m_contentY = y;
    emit contentYChanged();
    refresh();
    handleScroll();
}

void BookTextView::setContentY(double y)
{
    // Noted before the position is compared, so a request that ends at the same offset still
    // counts as a choice of place.
    noteMove();
    setContentYInternal(y);
}

void BookTextView::noteMove()
{
    if (m_lines.isProvisional())
        m_movedInPreview = true;
}

void BookTextView::handleScroll()
{
    if (!m_hasRestored || m_isRestoring || m_lines.isProvisional())
        return;
    // The raw difference is used rather than span(), because a text that fits, or overflows by at
    // most 1, reports 1 and avoids a division by about zero. Otherwise offset 80 of 320 reports
    // 0.25.
    const double s = contentHeight() - height();
    double fraction = s <= 1 ? 1 : m_contentY / s;
    fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0;
    m_currentProgress = fraction;
    emit progress(fraction);
}

void BookTextView::stopScrollAnimation()
{
    if (m_scrollAnimation.state() != QAbstractAnimation::Stopped)
        m_scrollAnimation.stop();
}

void BookTextView::scrollBy(double dy)
{
    // A running animation would overwrite this step with its next value.
    stopScrollAnimation();
    setContentY(m_contentY + dy);
}

double BookTextView::lineStep() const
{
    const LaidOutText *shown = m_lines.shown();
    // Taken from the style on screen, not the one wanted, so a step matches the visible lines
    // while a new pass is running.
    const double size = shown ? shown->style().fontPixelSize : 20;
    return size + (shown ? shown->style().lineSpacing : 0);
}

void BookTextView::scrollToFraction(double fraction, bool animated)
{
    noteMove();
    if (!m_lines.shown())
        return;
    const double s = span();
    double target;
    // An infinite fraction goes to the top, while a finite one above 1 goes to the end.
    if (!std::isfinite(fraction) || fraction <= 0)
        target = 0;
    else if (fraction > 1)
        target = s;
    else
        target = fraction * s;
    stopScrollAnimation();
    if (animated && !m_reduceMotion && target != m_contentY) {
        m_scrollAnimation.setStartValue(m_contentY);
        m_scrollAnimation.setEndValue(target);
        m_scrollAnimation.start();
    } else {
        setContentY(target);
    }
}

void BookTextView::scrollToRange(qint64 location, qint64 length)
{
    const qint64 textLength = m_text.size();
    if (location < 0 || location > textLength)
        return;
    // Subtracting first avoids overflowing location + length. In a text of 100 units, location 90
    // with length 30 is cut to 10, and a negative length becomes 0.
    const qint64 cutLength = std::max<qint64>(0, std::min(textLength - location, length));
    // The selection is set even when no table is there to scroll.
    m_input.setSelection(location, cutLength);
    if (!m_lines.shown())
        return;
    noteMove(); // the hit stays in view even where no scroll was needed
    const TextLineTable &table = m_lines.shown()->table();
    const int firstLine = table.lineForOffset(location);
    // The last unit is one before the end of the range; the max keeps an empty range on the line
    // of its location.
    const int lastLine = table.lineForOffset(std::max(location, location + cutLength - 1));
    const double top = kTopInset + table.lineY(firstLine);
    const double bottom = kTopInset + table.lineY(lastLine) + table.lineHeight(lastLine);
    // Only the part above the floating controls counts as in view.
    const double visible = std::max(lineStep(), height() - m_bottomOverlay);
    stopScrollAnimation();
    // Scrolls as little as possible. With 700 visible from offset 0, a line from 900 to 934 moves
    // the view to 234. A range taller than the visible part starts at its first line, because top
    // is then less than bottom - visible.
    if (top < m_contentY)
        setContentY(top);
    else if (bottom > m_contentY + visible)
        setContentY(std::min(top, bottom - visible));
}

void BookTextView::scrollToCharacterRange(qint64 location, qint64 length)
{
    noteMove();
    Q_UNUSED(length); // only the location places the line
    const qint64 textLength = m_text.size();
    if (!m_lines.shown() || textLength <= 0)
        return;
    const qint64 index = std::clamp<qint64>(location, 0, textLength - 1);
    const double top = lineTopForOffset(index);
    // Leaves 12 above the line, so a line at 500 is shown from 488, held within the scrollable
    // range.
    const double target = std::min(span(), std::max(0.0, top - 12));
    stopScrollAnimation();
    setContentY(target);
}

double BookTextView::lineTopForOffset(qint64 offset) const
{
    if (!m_lines.shown())
        return -1;
    const TextLineTable &table = m_lines.shown()->table();
    return kTopInset + table.lineY(table.lineForOffset(offset));
}

QRectF BookTextView::rectForOffset(qint64 offset)
{
    LaidOutText *shown = m_lines.shown();
    if (!shown || shown->text().isEmpty())
        return {};
    return shown->unitRect(offset).translated(0, -m_contentY);
}

// ---- selection --------------------------------------------------------------------------------

void BookTextView::selectionMoved()
{
    emit selectionChanged();
    refresh();
}

void BookTextView::noteChosen(TextSelectionMenu::Action action, const TextSelectionMenu &menu)
{
    // Other actions end here without a signal. The range and quote come from the menu object, not
    // from the current selection.
    if (action == TextSelectionMenu::Action::highlight)
        emit quickHighlight(menu.location(), menu.length(), menu.quote());
    else if (action == TextSelectionMenu::Action::note)
        emit quickNote(menu.location(), menu.length(), menu.quote());
}

// ---- pinch ------------------------------------------------------------------------------------

void BookTextView::pinchBegan()
{
    m_zoom.began();
    m_pinchScale = 1;
    emit pinchingChanged();
}

void BookTextView::pinchChanged(double scale)
{
    if (!m_zoom.isActive())
        return;
    m_pinchScale = scale;
    refresh();
    // The view only asks. The size changes when the owner sets fontSize, which schedules the
    // relayout.
    if (const auto size = m_zoom.changed(scale))
        emit fontSizeChange(*size);
}

void BookTextView::pinchEnded()
{
    // Read before ended() so that a stray end sends no pinchingChanged. The scale and the input
    // are reset either way.
    const bool wasActive = m_zoom.isActive();
    m_zoom.ended();
    m_pinchScale = 1;
    m_input.pinchEnded();
    if (wasActive)
        emit pinchingChanged();
    refresh();
}

// ---- input ------------------------------------------------------------------------------------

qint64 BookTextView::offsetAt(const QPointF &position, bool onCharacter)
{
    LaidOutText *shown = m_lines.shown();
    if (!shown)
        return -1;
    // The table works in content coordinates, so the scroll offset is added here and taken off
    // again in rectForOffset().
    return shown->offsetAt(QPointF(position.x(), position.y() + m_contentY), onCharacter);
}

void BookTextView::mousePressEvent(QMouseEvent *event)
{
    forceActiveFocus(Qt::MouseFocusReason);
    // Stopped before the input sees the press, so the text does not slide away under the pointer.
    stopScrollAnimation();
    m_input.mousePress(event);
}

void BookTextView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) {
        invalidateTiles();
        scheduleLayout();
    }
    if (newGeometry.height() != oldGeometry.height()) {
        // A taller view shortens the span: with a content height of 1120, growing from 800 to 1000
        // takes it from 320 to 120, and an offset of 300 must follow. The internal setter keeps
        // this from counting as a user's move.
        if (m_contentY > span())
            setContentYInternal(span());
        // The same offset is another fraction of a new span: tell the owner what is shown now.
        handleScroll();
        refresh();
    }
}

// ---- drawing ----------------------------------------------------------------------------------

void BookTextView::invalidateTiles()
{
    m_painter.invalidate();
    refresh();
}

void BookTextView::refresh()
{
    // polish() leads to updatePolish(), which prepares the frame, and update() leads to
    // updatePaintNode(), which hands it over. Both are needed, and Qt merges repeated requests
    // within a frame.
    polish();
    update();
}

void BookTextView::updatePolish()
{
    // All text work happens here, on the GUI thread; the scene graph only receives the results.
    TextViewPainter::Scene scene;
    scene.text = m_lines.shown();
    scene.indicator = indicatorRect();
    if (scene.text && m_zoom.isActive()) {
        // While a pinch lasts, the page is shown scaled; the new size relays it afterwards.
        const double wanted = std::clamp(m_pinchScale * m_zoom.startFontSize(),
            TextPinchZoom::kMinimumSize, TextPinchZoom::kMaximumSize);
        // Measured against the size on screen, so the page does not jump when a relayout lands
        // during the pinch. If the wanted size is 30, a page laid out at 20 is scaled by 1.5, and
        // one at 24 by 1.25.
        const double s = wanted / scene.text->style().fontPixelSize;
        // A NaN pinch scale passes through the clamp; the scene then keeps its default scale.
        if (std::isfinite(s) && s > 0)
            scene.scale = s;
    }
    scene.contentY = m_contentY;
    scene.textColor = m_textColor;
    scene.highlights = &m_highlights;
    scene.highlightAlpha = kHighlightAlpha;
    scene.selectionStart = m_input.selectionStart();
    scene.selectionLength = m_input.selectionLength();
    scene.selectionColor = m_selectionColor;
    m_painter.prepare(scene);
}

QSGNode *BookTextView::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    // With a threaded render loop this runs on the render thread while the GUI thread is blocked,
    // so the colour members can be read without a lock.
    return m_painter.updateNodes(oldNode, m_backgroundColor, m_indicatorColor);
}

void BookTextView::itemChange(ItemChange change, const ItemChangeData &value)
{
    // Tiles belong to one window and pixel ratio, so moving to another scene or screen scale means
    // drawing them again.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        invalidateTiles();
    QQuickItem::itemChange(change, value);
}

} // namespace quillmere

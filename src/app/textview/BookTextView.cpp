#include "BookTextView.h"

#include "TextWordBoundary.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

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
{
    setFlag(ItemHasContents);
    setClip(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setActiveFocusOnTab(true);
    m_zoom.setCurrentFontSize(m_fontSize);
    m_scrollAnimation.setDuration(300);
    m_scrollAnimation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_scrollAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setContentY(value.toDouble()); });
    m_wheelZoomEnd.setSingleShot(true);
    m_wheelZoomEnd.setInterval(400);
    connect(&m_wheelZoomEnd, &QTimer::timeout, this, [this] { pinchEnded(); });
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_holdTimer, &QTimer::timeout, this, &BookTextView::pressHeld);
}

BookTextView::~BookTextView() = default;

// ---- properties -------------------------------------------------------------------------------

void BookTextView::setText(const QString &text)
{
    if (m_textSet && (text.isSharedWith(m_text) || text == m_text))
        return;
    m_textSet = true;
    m_text = text;
    const bool wasShown = m_lines.shown() != nullptr;
    m_lines.clear();
    invalidateTiles();
    m_selectionStart = m_selectionLength = m_anchor = 0;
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

void BookTextView::setInitialProgress(double progress)
{
    if (progress == m_initialProgress)
        return;
    m_initialProgress = progress;
    emit initialProgressChanged();
}

void BookTextView::setBottomOverlay(double height)
{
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
    const double s = span();
    if (!m_lines.shown() || s <= 0 || height() <= 0)
        return {};
    const double track = height() - 2 * kIndicatorMargin;
    const double length
        = std::clamp(track * height() / contentHeight(), kIndicatorMinimumLength, track);
    const double fraction = std::clamp(m_contentY / s, 0.0, 1.0);
    return QRectF(width() - kIndicatorWidth - kIndicatorMargin,
        kIndicatorMargin + fraction * (track - length), kIndicatorWidth, length);
}

void BookTextView::setHighlights(const std::vector<BookTextHighlight> &highlights)
{
    if (highlights == m_highlights)
        return;
    m_highlights = highlights;
    emit highlightsChanged();
    refresh();
}

QVariantList BookTextView::highlightsVariant() const
{
    QVariantList list;
    for (const auto &highlight : m_highlights)
        list.append(QVariantMap{ { QStringLiteral("location"), highlight.location },
            { QStringLiteral("length"), highlight.length },
            { QStringLiteral("color"), highlight.color } });
    return list;
}

void BookTextView::setHighlightsVariant(const QVariantList &list)
{
    std::vector<BookTextHighlight> highlights;
    highlights.reserve(std::size_t(list.size()));
    for (const QVariant &entry : list) {
        const QVariantMap map = entry.toMap();
        const double location = map.value(QStringLiteral("location")).toDouble();
        const double length = map.value(QStringLiteral("length")).toDouble();
        if (!std::isfinite(location) || !std::isfinite(length))
            continue;
        // Far outside any text either way; the cut below settles the rest.
        const auto bound = [](double v) { return qint64(std::clamp(v, -4e18, 4e18)); };
        highlights.push_back(
            { bound(location), bound(length), map.value(QStringLiteral("color")).value<QColor>() });
    }
    setHighlights(highlights);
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

TextLineStyle BookTextView::wantedStyle() const
{
    TextLineStyle style;
    style.fontFamily = m_fontFamily;
    const double size = std::isfinite(m_fontSize) && m_fontSize >= 1 ? m_fontSize : 20;
    style.fontPixelSize = int(std::lround(std::min(size, 2000.0)));
    style.textWidth = std::max<qreal>(1, width() - 2 * wantedMargin());
    style.firstLineIndent = m_paragraphIndent ? 2 * size : 0;
    style.lineSpacing = nonNegative((m_lineHeight - 1) * m_fontSize);
    style.paragraphSpacing = nonNegative(m_paragraphSpacing * m_fontSize);
    return style;
}

LineTableDriver::Request BookTextView::wantedLayout() const
{
    return { !(width() <= 0) && m_textSet, m_text, wantedStyle(), wantedMargin() };
}

TextLinePass::Preview BookTextView::previewPlace() const
{
    TextLinePass::Preview preview;
    if (m_lines.shown() && (m_hasRestored || m_movedInPreview)) {
        preview.anchor = m_lines.shown()->anchorAt(m_contentY).first;
    } else {
        preview.fraction = std::isfinite(m_initialProgress) ? m_initialProgress : 0;
        preview.scrollExtra = kTopInset + kBottomInset - height();
        preview.topInset = kTopInset;
    }
    return preview;
}

void BookTextView::scheduleLayout()
{
    m_lines.schedule();
}

void BookTextView::passStarted()
{
    emit layoutGenerationChanged();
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
        // A book opened at a fraction and left alone goes to that exact fraction: the estimate's
        // place would be saved and, estimated again on reopening, drift. Otherwise the same text
        // stays where it is on screen and the fraction it now gives is exact.
        const bool toFraction = !m_hasRestored && !m_movedInPreview;
        tableShown();
        stopScrollAnimation();
        m_isRestoring = true;
        if (toFraction) {
            const double target
                = std::isfinite(m_initialProgress) ? std::clamp(m_initialProgress, 0.0, 1.0) : 0;
            setContentYInternal(target * span());
        } else {
            setContentYInternal(
                m_lines.shown()->yForAnchor(landing.anchorOffset, landing.anchorDelta));
        }
        m_isRestoring = false;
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
    if (m_hasRestored)
        return;
    m_isRestoring = true;
    const double target = clampFraction(m_currentProgress);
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
    const double s = contentHeight() - height();
    return s > 0 ? s : 0;
}

void BookTextView::setContentYInternal(double y)
{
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
    noteMove();
    setContentYInternal(y);
}

void BookTextView::noteMove()
{
    if (m_lines.isProvisional() && !m_hasRestored)
        m_movedInPreview = true;
}

void BookTextView::handleScroll()
{
    if (!m_hasRestored || m_isRestoring || m_lines.isProvisional())
        return;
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
    stopScrollAnimation();
    setContentY(m_contentY + dy);
}

double BookTextView::lineStep() const
{
    const LaidOutText *shown = m_lines.shown();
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
    const qint64 cutLength = std::max<qint64>(0, std::min(textLength - location, length));
    setSelection(location, cutLength);
    if (!m_lines.shown())
        return;
    noteMove(); // the hit stays in view even where no scroll was needed
    const TextLineTable &table = m_lines.shown()->table();
    const int firstLine = table.lineForOffset(location);
    const int lastLine = table.lineForOffset(std::max(location, location + cutLength - 1));
    const double top = kTopInset + table.lineY(firstLine);
    const double bottom = kTopInset + table.lineY(lastLine) + table.lineHeight(lastLine);
    // Only the part above the floating controls counts as in view.
    const double visible = std::max(lineStep(), height() - m_bottomOverlay);
    stopScrollAnimation();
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

void BookTextView::setSelection(qint64 start, qint64 length)
{
    if (start == m_selectionStart && length == m_selectionLength)
        return;
    m_selectionStart = start;
    m_selectionLength = length;
    emit selectionChanged();
    refresh();
}

void BookTextView::select(qint64 location, qint64 length)
{
    const qint64 textLength = m_text.size();
    const qint64 start = std::clamp<qint64>(location, 0, textLength);
    setSelection(start, std::clamp<qint64>(length, 0, textLength - start));
    m_anchor = start;
}

void BookTextView::selectAll()
{
    m_anchor = 0;
    setSelection(0, m_text.size());
}

QString BookTextView::selectedText() const
{
    if (m_selectionLength <= 0)
        return {};
    return m_text.mid(m_selectionStart, m_selectionLength).trimmed();
}

void BookTextView::copy() const
{
    if (m_selectionLength <= 0)
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_text.mid(m_selectionStart, m_selectionLength));
}

QVariantList BookTextView::selectionMenu()
{
    m_menu = TextSelectionMenu::build(m_text, m_selectionStart, m_selectionLength);
    QVariantList items;
    for (const auto &item : m_menu.items())
        items.append(
            QVariantMap{ { QStringLiteral("action"), TextSelectionMenu::actionName(item.action) },
                { QStringLiteral("title"), item.title }, { QStringLiteral("icon"), item.icon } });
    return items;
}

void BookTextView::triggerMenuAction(const QString &action)
{
    // The range and quote are those the menu was built with; the selection stays.
    if (action == TextSelectionMenu::actionName(TextSelectionMenu::Action::highlight)) {
        if (m_menu.hasNoteActions())
            emit quickHighlight(m_menu.location(), m_menu.length(), m_menu.quote());
    } else if (action == TextSelectionMenu::actionName(TextSelectionMenu::Action::note)) {
        if (m_menu.hasNoteActions())
            emit quickNote(m_menu.location(), m_menu.length(), m_menu.quote());
    } else if (action == TextSelectionMenu::actionName(TextSelectionMenu::Action::copy)) {
        copy();
    } else if (action == TextSelectionMenu::actionName(TextSelectionMenu::Action::selectAll)) {
        selectAll();
    }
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
    if (const auto size = m_zoom.changed(scale))
        emit fontSizeChange(*size);
}

void BookTextView::pinchEnded()
{
    const bool wasActive = m_zoom.isActive();
    m_zoom.ended();
    m_pinchScale = 1;
    m_wheelScale = 1;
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
    return shown->offsetAt(QPointF(position.x(), position.y() + m_contentY), onCharacter);
}

void BookTextView::mousePressEvent(QMouseEvent *event)
{
    forceActiveFocus(Qt::MouseFocusReason);
    stopScrollAnimation();
    const QPointF position = event->position();
    if (event->button() == Qt::RightButton) {
        emit menuRequested(position);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const qint64 offset = offsetAt(position);
    if (offset < 0) {
        event->accept();
        return;
    }
    m_pressPosition = position;
    m_pressMoved = false;
    m_pressInSelection = false;
    if (event->modifiers() & Qt::ShiftModifier) {
        setSelection(std::min(m_anchor, offset), std::abs(offset - m_anchor));
    } else if (m_selectionLength > 0 && offset >= m_selectionStart
        && offset < m_selectionStart + m_selectionLength) {
        // Held, this opens the menu for the selection; clicked, it clears it on release.
        m_pressInSelection = true;
    } else {
        m_anchor = offset;
        setSelection(offset, 0);
    }
    m_selecting = true;
    m_holdTimer.start();
    event->accept();
}

void BookTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting)
        return;
    const QPointF position = event->position();
    if (!m_pressMoved) {
        if ((position - m_pressPosition).manhattanLength()
            < QGuiApplication::styleHints()->startDragDistance())
            return;
        m_pressMoved = true;
        m_holdTimer.stop();
        if (m_pressInSelection) {
            m_pressInSelection = false;
            m_anchor = std::max<qint64>(0, offsetAt(m_pressPosition));
        }
    }
    // Dragging past an edge scrolls the text on.
    if (position.y() < 0)
        scrollBy(position.y());
    else if (position.y() > height())
        scrollBy(position.y() - height());
    const qint64 offset = offsetAt(position);
    if (offset >= 0)
        setSelection(std::min(m_anchor, offset), std::abs(offset - m_anchor));
    event->accept();
}

void BookTextView::mouseReleaseEvent(QMouseEvent *event)
{
    m_holdTimer.stop();
    if (m_selecting && m_pressInSelection && !m_pressMoved) {
        const qint64 offset = std::max<qint64>(0, offsetAt(m_pressPosition));
        m_anchor = offset;
        setSelection(offset, 0);
    }
    m_pressInSelection = false;
    m_selecting = false;
    event->accept();
}

void BookTextView::pressHeld()
{
    m_selecting = false;
    m_pressInSelection = false;
    emit menuRequested(m_pressPosition);
}

void BookTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const qint64 offset = offsetAt(event->position(), true);
    if (offset >= 0) {
        const auto [start, end] = TextWordBoundary::wordAt(m_text, offset);
        m_anchor = start;
        setSelection(start, end - start);
    }
    m_selecting = false;
    m_holdTimer.stop();
    event->accept();
}

void BookTextView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const double steps = event->angleDelta().y() / 120.0;
        if (steps == 0) {
            event->accept();
            return;
        }
        if (!m_zoom.isActive()) {
            pinchBegan();
            m_wheelScale = 1;
        }
        m_wheelScale *= std::pow(1.05, steps);
        pinchChanged(m_wheelScale);
        m_wheelZoomEnd.start();
        event->accept();
        return;
    }
    double dy;
    if (!event->pixelDelta().isNull())
        dy = -event->pixelDelta().y();
    else
        dy = -event->angleDelta().y() / 120.0 * 3 * lineStep();
    scrollBy(dy);
    event->accept();
}

void BookTextView::keyPressEvent(QKeyEvent *event)
{
    const double page = std::max(lineStep(), height() - 2 * lineStep());
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else {
        switch (event->key()) {
        case Qt::Key_Up:
            scrollBy(-lineStep());
            break;
        case Qt::Key_Down:
            scrollBy(lineStep());
            break;
        case Qt::Key_PageUp:
            scrollBy(-page);
            break;
        case Qt::Key_PageDown:
            scrollBy(page);
            break;
        case Qt::Key_Space:
            scrollBy(event->modifiers() & Qt::ShiftModifier ? -page : page);
            break;
        case Qt::Key_Home:
            scrollBy(-m_contentY);
            break;
        case Qt::Key_End:
            scrollBy(span() - m_contentY);
            break;
        case Qt::Key_Menu:
            emit menuRequested(QPointF(width() / 2, height() / 3));
            break;
        default:
            event->ignore();
            return;
        }
    }
    event->accept();
}

void BookTextView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) {
        invalidateTiles();
        scheduleLayout();
    }
    if (newGeometry.height() != oldGeometry.height()) {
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
        const double s = wanted / scene.text->style().fontPixelSize;
        if (std::isfinite(s) && s > 0)
            scene.scale = s;
    }
    scene.contentY = m_contentY;
    scene.textColor = m_textColor;
    scene.highlights = &m_highlights;
    scene.highlightAlpha = kHighlightAlpha;
    scene.selectionStart = m_selectionStart;
    scene.selectionLength = m_selectionLength;
    scene.selectionColor = m_selectionColor;
    m_painter.prepare(scene);
}

QSGNode *BookTextView::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    return m_painter.updateNodes(oldNode, m_backgroundColor, m_indicatorColor);
}

void BookTextView::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        invalidateTiles();
    QQuickItem::itemChange(change, value);
}

} // namespace quillmere

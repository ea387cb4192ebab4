/*
 * Turns mouse, wheel and key events into selection changes, scrolling, zooming and menu requests,
 * which it passes to the host. A selection runs between a fixed anchor and the offset under the
 * pointer, stored as a start and a length that is never negative when set here. A left press
 * begins it, moves extend it, and a release or a long hold ends it. Two single-shot timers supply
 * what events do not: the hold that opens the menu and the pause that ends a wheel zoom.
 */
#include "TextViewInput.h"

#include "TextWordBoundary.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quillmere {

TextViewInput::TextViewInput(Host &host, const QString &text)
    : m_host(host)
    , m_text(text)
{
    // A wheel has no event for the end of a gesture. Each zoom step restarts this timer, so
    // zoomEnded comes 400 ms after the last one.
    m_wheelZoomEnd.setSingleShot(true);
    m_wheelZoomEnd.setInterval(400);
    QObject::connect(
        &m_wheelZoomEnd, &QTimer::timeout, &m_wheelZoomEnd, [this] { m_host.zoomEnded(); });
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    QObject::connect(&m_holdTimer, &QTimer::timeout, &m_holdTimer, [this] { pressHeld(); });
}

// ---- selection --------------------------------------------------------------------------------

void TextViewInput::setSelection(qint64 start, qint64 length)
{
    // The host hears only of real changes, so a drag within the same character causes no notice.
    if (start == m_selectionStart && length == m_selectionLength)
        return;
    m_selectionStart = start;
    m_selectionLength = length;
    m_host.selectionMoved();
}

void TextViewInput::select(qint64 location, qint64 length)
{
    const qint64 textLength = m_text.size();
    const qint64 start = std::clamp<qint64>(location, 0, textLength);
    // The length is cut to what remains after the start: in a text of 100 units, location 90 with
    // length 30 selects 90 to 100.
    setSelection(start, std::clamp<qint64>(length, 0, textLength - start));
    m_anchor = start;
}

void TextViewInput::selectAll()
{
    m_anchor = 0;
    setSelection(0, m_text.size());
}

void TextViewInput::clear()
{
    // Resets the state directly, without the selectionMoved notice that setSelection gives.
    m_selectionStart = m_selectionLength = m_anchor = 0;
}

QString TextViewInput::selectedText() const
{
    if (m_selectionLength <= 0)
        return {};
    return m_text.mid(m_selectionStart, m_selectionLength).trimmed();
}

void TextViewInput::copy() const
{
    if (m_selectionLength <= 0)
        return;
    // Copies the range exactly as selected, whereas selectedText trims white space at both ends.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_text.mid(m_selectionStart, m_selectionLength));
}

QVariantList TextViewInput::selectionMenu()
{
    // The menu is kept because triggerMenuAction later reads its range and quote, even if the
    // selection has moved by then.
    m_menu = TextSelectionMenu::build(m_text, m_selectionStart, m_selectionLength);
    QVariantList items;
    for (const auto &item : m_menu.items())
        items.append(
            QVariantMap{ { QStringLiteral("action"), TextSelectionMenu::actionName(item.action) },
                { QStringLiteral("title"), item.title }, { QStringLiteral("icon"), item.icon } });
    return items;
}

void TextViewInput::triggerMenuAction(const QString &action)
{
    // The range and quote are those the menu was built with; the selection stays.
    if (action == TextSelectionMenu::actionName(TextSelectionMenu::Action::highlight)) {
        if (m_menu.hasNoteActions())
            m_host.noteChosen(TextSelectionMenu::Action::highlight, m_menu);
    } else if (action == TextSelectionMenu::actionName(TextSelectionMenu::Action::note)) {
        if (m_menu.hasNoteActions())
            m_host.noteChosen(TextSelectionMenu::Action::note, m_menu);
    } else if (action == TextSelectionMenu::actionName(TextSelectionMenu::Action::copy)) {
        copy();
    } else if (action == TextSelectionMenu::actionName(TextSelectionMenu::Action::selectAll)) {
        selectAll();
    }
}

// ---- mouse ------------------------------------------------------------------------------------

void TextViewInput::mousePress(QMouseEvent *event)
{
    const QPointF position = event->position();
    if (event->button() == Qt::RightButton) {
        m_host.openMenu(position);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A negative offset means there is no text position to use, so the press is consumed without
    // starting a selection.
    const qint64 offset = m_host.offsetUnder(position, false);
    if (offset < 0) {
        event->accept();
        return;
    }
    m_pressPosition = position;
    m_pressMoved = false;
    m_pressInSelection = false;
    if (event->modifiers() & Qt::ShiftModifier) {
        // The anchor stays put while the selection grows either way: anchor 50 and a press at 20
        // select start 20, length 30.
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

void TextViewInput::mouseMove(QMouseEvent *event)
{
    if (!m_selecting)
        return;
    const QPointF position = event->position();
    if (!m_pressMoved) {
        // Small movements below the platform's drag distance still count as a click or a hold, so
        // the hold timer keeps running.
        if ((position - m_pressPosition).manhattanLength()
            < QGuiApplication::styleHints()->startDragDistance())
            return;
        m_pressMoved = true;
        m_holdTimer.stop();
        // A drag that starts inside the old selection begins a new one, anchored where the button
        // went down and not where the threshold was crossed.
        if (m_pressInSelection) {
            m_pressInSelection = false;
            m_anchor = std::max<qint64>(0, m_host.offsetUnder(m_pressPosition, false));
        }
    }
    // Dragging past an edge scrolls the text on.
    const double height = m_host.viewSize().height();
    if (position.y() < 0)
        m_host.scrollBy(position.y());
    else if (position.y() > height)
        m_host.scrollBy(position.y() - height);
    // Asked for after the scroll, so the selection reaches the text now under the pointer.
    const qint64 offset = m_host.offsetUnder(position, false);
    if (offset >= 0)
        setSelection(std::min(m_anchor, offset), std::abs(offset - m_anchor));
    event->accept();
}

void TextViewInput::mouseRelease(QMouseEvent *event)
{
    m_holdTimer.stop();
    // A plain click inside the selection collapses it only now, because at press time it could
    // still have become a hold or a drag.
    if (m_selecting && m_pressInSelection && !m_pressMoved) {
        const qint64 offset = std::max<qint64>(0, m_host.offsetUnder(m_pressPosition, false));
        m_anchor = offset;
        setSelection(offset, 0);
    }
    m_pressInSelection = false;
    m_selecting = false;
    event->accept();
}

void TextViewInput::pressHeld()
{
    // Ending the drag here keeps later moves and the release from changing the selection the menu
    // is for.
    m_selecting = false;
    m_pressInSelection = false;
    m_host.openMenu(m_pressPosition);
}

void TextViewInput::mouseDoubleClick(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const qint64 offset = m_host.offsetUnder(event->position(), true);
    if (offset >= 0) {
        const auto [start, end] = TextWordBoundary::wordAt(m_text, offset);
        // Anchoring at the word's start lets a later Shift press extend from there.
        m_anchor = start;
        setSelection(start, end - start);
    }
    m_selecting = false;
    m_holdTimer.stop();
    event->accept();
}

// ---- wheel and keys ---------------------------------------------------------------------------

void TextViewInput::wheel(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Qt reports 120 units for one notch of a common wheel; finer devices give fractions of a
        // step.
        const double steps = event->angleDelta().y() / 120.0;
        if (steps == 0) {
            event->accept();
            return;
        }
        if (!m_host.isZooming()) {
            m_host.zoomBegan();
            m_wheelScale = 1;
        }
        // The scale is relative to the start of the zoom and grows by multiplying: two notches
        // give 1.05 * 1.05 = 1.1025, and one notch back undoes one.
        m_wheelScale *= std::pow(1.05, steps);
        m_host.zoomChanged(m_wheelScale);
        m_wheelZoomEnd.start();
        event->accept();
        return;
    }
    double dy;
    // Exact pixel distances are preferred where the device gives them; otherwise a notch scrolls
    // three line steps. The sign is flipped because a positive delta means scrolling back towards
    // the start.
    if (!event->pixelDelta().isNull())
        dy = -event->pixelDelta().y();
    else
        dy = -event->angleDelta().y() / 120.0 * 3 * m_host.lineStep();
    m_host.scrollBy(dy);
    event->accept();
}

void TextViewInput::keyPress(QKeyEvent *event)
{
    const double lineStep = m_host.lineStep();
    const QSizeF size = m_host.viewSize();
    // A page leaves two line steps of overlap: a height of 600 with a step of 30 moves 540. In a
    // very low view it still moves one line step.
    const double page = std::max(lineStep, size.height() - 2 * lineStep);
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else {
        switch (event->key()) {
        case Qt::Key_Up:
            m_host.scrollBy(-lineStep);
            break;
        case Qt::Key_Down:
            m_host.scrollBy(lineStep);
            break;
        case Qt::Key_PageUp:
            m_host.scrollBy(-page);
            break;
        case Qt::Key_PageDown:
            m_host.scrollBy(page);
            break;
        case Qt::Key_Space:
            m_host.scrollBy(event->modifiers() & Qt::ShiftModifier ? -page : page);
            break;
        case Qt::Key_Home:
            m_host.scrollBy(-m_host.scrollPosition());
            break;
        case Qt::Key_End:
            // The distance still left to the end of the scroll range, as Home uses the distance
            // back to zero.
            m_host.scrollBy(m_host.span() - m_host.scrollPosition());
            break;
        case Qt::Key_Menu:
            m_host.openMenu(QPointF(size.width() / 2, size.height() / 3));
            break;
        default:
            // Returning with the event ignored lets Qt offer the key to a parent; the handled keys
            // are accepted below.
            event->ignore();
            return;
        }
    }
    event->accept();
}

} // namespace quillmere

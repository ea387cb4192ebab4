/*
 * Turns key presses into reading moves, and moves into a script that scrolls a web page. moveFor()
 * picks the move, and webScript() derives a scroll amount and a direction from it. Run in the
 * page, the script returns 0 once it has handled the key, or 1 or -1 when a screen or line move
 * finds the page already at its end or start.
 */
#include "PageKeys.h"

namespace quillmere {

PageKeys::Move PageKeys::moveFor(int key, Qt::KeyboardModifiers modifiers)
{
    // Keypad and Shift don't disqualify a key, but Ctrl, Alt or Meta does; Shift changes only what
    // Space does.
    const Qt::KeyboardModifiers others = modifiers & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (others != Qt::NoModifier)
        return Move::none;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_PageDown:
        return Move::screenForward;
    case Qt::Key_PageUp:
        return Move::screenBack;
    case Qt::Key_Space:
        return shift ? Move::screenBack : Move::screenForward;
    case Qt::Key_Down:
        return Move::lineForward;
    case Qt::Key_Up:
        return Move::lineBack;
    case Qt::Key_Home:
        return Move::start;
    case Qt::Key_End:
        return Move::end;
    default:
        return Move::none;
    }
}

QString PageKeys::webScript(int key, int modifiers) const
{
    const Move move = moveFor(key, Qt::KeyboardModifiers(modifiers));
    if (move == Move::none)
        return {};
    // Screens leave a line of the last one in view; a line is what a wheel notch moves.
    QString amount;
    // The sign of the move, which picks the edge to test and is the script's answer there.
    int direction = 1;
    switch (move) {
    case Move::screenForward:
        amount = QStringLiteral("size * 0.9");
        break;
    case Move::screenBack:
        amount = QStringLiteral("-size * 0.9");
        direction = -1;
        break;
    case Move::lineForward:
        amount = QStringLiteral("40");
        break;
    case Move::lineBack:
        amount = QStringLiteral("-40");
        direction = -1;
        break;
    case Move::start:
        amount = QStringLiteral("-max");
        direction = -1;
        break;
    // `none` has already returned above; it is listed only to complete the switch.
    case Move::end:
    case Move::none:
        amount = QStringLiteral("max");
        break;
    }
    // Home and End never report an edge. With size 800, max 2000 and position 1500, Page Down aims
    // at 2220 and is clamped to 2000; the next press returns 1. The end test allows one pixel, as
    // scroll positions can be fractional.
    const bool leaves = move != Move::start && move != Move::end;
    // Vertical writing scrolls sideways; right to left with negative offsets.
    return QStringLiteral(
        "(function () {"
        " var s = document.scrollingElement || document.documentElement;"
        " var mode = getComputedStyle(document.documentElement).writingMode || '';"
        " var vertical = mode.indexOf('vertical') === 0;"
        " var rtl = mode === 'vertical-rl';"
        " var size = vertical ? s.clientWidth : s.clientHeight;"
        " var max = Math.max(0, vertical ? s.scrollWidth - s.clientWidth"
        " : s.scrollHeight - s.clientHeight);"
        " var at = vertical ? Math.abs(s.scrollLeft) : s.scrollTop;"
        " var direction = %1;"
        " if (%2 && (direction > 0 ? at >= max - 1 : at <= 0)) return direction;"
        " var to = Math.max(0, Math.min(max, at + (%3)));"
        " if (vertical) s.scrollLeft = rtl ? -to : to; else s.scrollTop = to;"
        " return 0; })()")
        .arg(direction)
        .arg(leaves ? QStringLiteral("true") : QStringLiteral("false"), amount);
}

} // namespace quillmere

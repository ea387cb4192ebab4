/*
 * Brings the keyboard focus back to a reader's page by listening for events that can move it and
 * deciding afterwards in one place. Signals about visibility, the window's focus item and the
 * popup layer lead to settle, which queues a single check on the event loop. That check renews the
 * popup watch, asks pageShouldTakeFocus and only then forces the focus. Items and window are held
 * by QPointer, so one deleted elsewhere reads as null and nothing is forced.
 */
#include "ReaderPageFocus.h"

#include <QQuickWindow>
#include <QTimer>

namespace quillmere {

namespace {

bool within(const QQuickItem *outer, const QQuickItem *item)
{
    return outer && item && (outer == item || outer->isAncestorOf(item));
}

} // namespace

void ReaderPageFocus::setReader(QQuickItem *reader)
{
    if (reader == m_reader)
        return;
    if (m_reader)
        disconnect(m_reader, nullptr, this, nullptr);
    m_reader = reader;
    if (reader) {
        connect(reader, &QQuickItem::windowChanged, this, &ReaderPageFocus::watchWindow);
        connect(reader, &QQuickItem::visibleChanged, this, &ReaderPageFocus::settle);
    }
    watchWindow();
    emit readerChanged();
}

void ReaderPageFocus::setPage(QQuickItem *page)
{
    if (page == m_page)
        return;
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    // A new page may take the focus even from an item outside the reader; once it has held the
    // focus, check clears this and such an item keeps it.
    m_fresh = page != nullptr;
    if (page)
        connect(page, &QQuickItem::visibleChanged, this, &ReaderPageFocus::settle);
    settle();
    emit pageChanged();
}

void ReaderPageFocus::watchWindow()
{
    QQuickWindow *window = m_reader ? m_reader->window() : nullptr;
    if (window == m_window)
        return;
    // The stored handle is enough to disconnect, even when the old window is gone and m_window
    // already reads null.
    disconnect(m_windowFocus);
    m_window = window;
    if (window) {
        m_windowFocus = connect(
            window, &QQuickWindow::activeFocusItemChanged, this, &ReaderPageFocus::settle);
    }
    watchOverlay();
    settle();
}

QQuickItem *ReaderPageFocus::findOverlay() const
{
    if (!m_window)
        return nullptr;
    const auto layers = m_window->contentItem()->parentItem()
        ? m_window->contentItem()->parentItem()->childItems()
        : QList<QQuickItem *>();
    for (QQuickItem *layer : layers) {
        if (layer->inherits("QQuickOverlay"))
            return layer;
    }
    return nullptr;
}

// A popup shows and hides its item in the layer; each change is a moment to look again.
void ReaderPageFocus::watchOverlay(bool again)
{
    QQuickItem *overlay = findOverlay();
    // When the layer's children change, the layer itself is still the same, so that caller passes
    // again to get past this return; otherwise a popup item added later would have no visibility
    // connection.
    if (overlay == m_overlay && !again)
        return;
    if (m_overlay)
        disconnect(m_overlay, nullptr, this, nullptr);
    for (const auto &connection : std::as_const(m_overlayWatch))
        disconnect(connection);
    m_overlayWatch.clear();
    m_overlay = overlay;
    if (!overlay)
        return;
    connect(overlay, &QQuickItem::childrenChanged, this, [this] {
        watchOverlay(true);
        settle();
    });
    const auto children = overlay->childItems();
    for (QQuickItem *child : children) {
        m_overlayWatch.append(
            connect(child, &QQuickItem::visibleChanged, this, &ReaderPageFocus::settle));
    }
}

bool ReaderPageFocus::popupShown() const
{
    const QQuickItem *overlay = findOverlay();
    if (!overlay)
        return false;
    const auto children = overlay->childItems();
    return std::any_of(
        children.begin(), children.end(), [](const QQuickItem *item) { return item->isVisible(); });
}

bool ReaderPageFocus::pageShouldTakeFocus() const
{
    if (!m_page || !m_reader || !m_window || !m_page->isVisible() || !m_reader->isVisible())
        return false;
    if (popupShown())
        return false;
    const QQuickItem *focus = m_window->activeFocusItem();
    if (within(m_page, focus))
        return false;
    if (m_fresh || !focus)
        return true;
    // Inside the reader, or on what holds it (the window's own item after a popup closed).
    return within(m_reader, focus) || focus->isAncestorOf(m_reader);
}

void ReaderPageFocus::settle()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the check, so that a focus change caused by forceActiveFocus can queue
        // another look instead of being dropped.
        m_pending = false;
        check();
    });
}

void ReaderPageFocus::check()
{
    watchOverlay();
    if (m_page && m_window && within(m_page, m_window->activeFocusItem()))
        m_fresh = false;
    if (!pageShouldTakeFocus())
        return;
    m_page->forceActiveFocus(Qt::OtherFocusReason);
    // The request may leave the page without active focus; it then stays fresh and tries again at
    // the next settle.
    if (m_page->hasActiveFocus())
        m_fresh = false;
}

} // namespace quillmere

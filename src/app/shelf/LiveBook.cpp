/*
 * Looks a book up by identifier each time it is read, so a page follows edits to the library and
 * falls back to the opening record once the book is gone. Nothing is cached: a newly published
 * list only emits changed(), which makes QML read book() and isLive() again.
 */
#include "LiveBook.h"

#include "LibraryController.h"
#include "UuidText.h"

namespace quillmere {

LiveBook::LiveBook(QObject *parent)
    : QObject(parent)
{
}

void LiveBook::setAppState(AppState *appState)
{
    if (m_appState == appState)
        return;
    // Without this the former state's lists would go on triggering changed() here.
    if (m_appState)
        disconnect(m_appState->bookModel(), nullptr, this, nullptr);
    m_appState = appState;
    if (appState)
        connect(appState->bookModel(), &BookListModel::published, this, &LiveBook::changed);
    emit changed();
}

void LiveBook::setFallback(const QVariantMap &fallback)
{
    if (fallback == m_fallback)
        return;
    m_fallback = fallback;
    emit changed();
}

std::optional<Book> LiveBook::live() const
{
    if (!m_appState)
        return std::nullopt;
    // A missing or malformed identifier parses to nothing, and book() then returns the fallback.
    const auto id = parseUuidText(m_fallback.value(QStringLiteral("bookId")).toString());
    return id ? m_appState->book(*id) : std::nullopt;
}

QVariantMap LiveBook::book() const
{
    const auto b = live();
    return b ? LibraryController::bookMap(*b) : m_fallback;
}

bool LiveBook::isLive() const
{
    return live().has_value();
}

void LiveBook::markOpened()
{
    const auto id = parseUuidText(m_fallback.value(QStringLiteral("bookId")).toString());
    if (m_appState && id)
        m_appState->markOpened(*id);
}

} // namespace quillmere

/*
 * Presents the stored reader preferences as properties without caching their values: getters read
 * the UserDefaults store and setters write to it. Setters of stored values emit nothing
 * themselves; the store's valueChanged signal comes back to onValueChanged, which turns the key
 * into the matching property signal. The one piece of local state is the theme key, which picks
 * the entry that theme() and setTheme() work on. The resolved getters pass the stored text through
 * the case types, so their result names a known case.
 */
#include "ReaderSettings.h"

#include "HighlightColor.h"
#include "ReaderFontFace.h"
#include "ReaderTheme.h"
#include "UserDefaults.h"

#include <QCoreApplication>

namespace quillmere {

namespace {

// Instances bind to the store when they are made, so replacing this pointer affects only later
// ones.
UserDefaults *g_sharedStore = nullptr;

} // namespace

ReaderSettings::ReaderSettings(QObject *parent)
    : ReaderSettings(sharedStore(), parent)
{
}

ReaderSettings::ReaderSettings(UserDefaults &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    connect(&m_store, &UserDefaults::valueChanged, this, &ReaderSettings::onValueChanged);
}

void ReaderSettings::useSharedStore(UserDefaults *store)
{
    // Only the pointer is kept and no ownership is taken. After null, the next sharedStore() call
    // creates a new store.
    g_sharedStore = store;
}

UserDefaults &ReaderSettings::sharedStore()
{
    // Created on first use, when the application object can already exist to own it.
    if (!g_sharedStore)
        g_sharedStore = new UserDefaults(QCoreApplication::instance());
    return *g_sharedStore;
}

double ReaderSettings::number(const char *key, double fallback) const
{
    // The fallback is only returned, so the key stays absent until a setter writes it.
    return m_store.doubleValue(QLatin1String(key)).value_or(fallback);
}

QString ReaderSettings::text(const char *key, const QString &fallback) const
{
    return m_store.string(QLatin1String(key)).value_or(fallback);
}

double ReaderSettings::fontSize() const
{
    return number(fontSizeKey, defaultFontSize);
}

void ReaderSettings::setFontSize(double value)
{
    m_store.setDouble(QLatin1String(fontSizeKey), value);
}

double ReaderSettings::lineHeight() const
{
    return number(lineHeightKey, defaultLineHeight);
}

void ReaderSettings::setLineHeight(double value)
{
    m_store.setDouble(QLatin1String(lineHeightKey), value);
}

void ReaderSettings::setThemeKey(const QString &key)
{
    if (key == m_themeKey)
        return;
    m_themeKey = key;
    emit themeKeyChanged();
    // The theme now comes from another entry, and since the store itself did not change, no
    // valueChanged would announce it.
    emit themeChanged();
}

QString ReaderSettings::theme() const
{
    const QString fallback = ReaderTheme(ReaderTheme::paper).rawValue();
    if (m_themeKey.isEmpty())
        return fallback;
    return m_store.string(m_themeKey).value_or(fallback);
}

void ReaderSettings::setTheme(const QString &rawValue)
{
    if (!m_themeKey.isEmpty())
        m_store.setString(m_themeKey, rawValue);
}

QString ReaderSettings::resolvedTheme() const
{
    return ReaderTheme::fromStoredValue(theme()).rawValue();
}

QString ReaderSettings::fontFace() const
{
    return text(fontFaceKey, ReaderFontFace(ReaderFontFace::system).rawValue());
}

void ReaderSettings::setFontFace(const QString &rawValue)
{
    m_store.setString(QLatin1String(fontFaceKey), rawValue);
}

QString ReaderSettings::resolvedFontFace() const
{
    return ReaderFontFace::fromStoredValue(fontFace()).rawValue();
}

bool ReaderSettings::paragraphIndent() const
{
    return m_store.boolean(QLatin1String(paragraphIndentKey)).value_or(false);
}

void ReaderSettings::setParagraphIndent(bool value)
{
    m_store.setBool(QLatin1String(paragraphIndentKey), value);
}

double ReaderSettings::horizontalMargin() const
{
    return number(horizontalMarginKey, defaultHorizontalMargin);
}

void ReaderSettings::setHorizontalMargin(double value)
{
    m_store.setDouble(QLatin1String(horizontalMarginKey), value);
}

double ReaderSettings::paragraphSpacing() const
{
    return number(paragraphSpacingKey, defaultParagraphSpacing);
}

void ReaderSettings::setParagraphSpacing(double value)
{
    m_store.setDouble(QLatin1String(paragraphSpacingKey), value);
}

QString ReaderSettings::highlightColor() const
{
    return text(highlightColorKey, HighlightColor(HighlightColor::yellow).rawValue());
}

QString ReaderSettings::resolvedHighlightColor() const
{
    // Text that names no colour resolves to yellow here, while highlightColor() still returns it
    // unchanged.
    return HighlightColor::fromRawValue(highlightColor())
        .value_or(HighlightColor::yellow)
        .rawValue();
}

std::optional<qint64> ReaderSettings::pdfDisplayMode(const QString &bookId) const
{
    // The id is appended to the prefix, so book "abc" uses "pdf.displayMode.abc"; the setter must
    // build the same key. No default is applied, which lets the caller tell an unset mode from a
    // chosen one.
    return m_store.integer(QStringLiteral("pdf.displayMode.") + bookId);
}

void ReaderSettings::setPdfDisplayMode(const QString &bookId, qint64 rawValue)
{
    m_store.setInteger(QStringLiteral("pdf.displayMode.") + bookId, rawValue);
}

std::optional<double> ReaderSettings::pdfScale(const QString &bookId) const
{
    return m_store.doubleValue(QStringLiteral("pdf.scale.") + bookId);
}

void ReaderSettings::setPdfScale(const QString &bookId, double ratio)
{
    m_store.setDouble(QStringLiteral("pdf.scale.") + bookId, ratio);
}

void ReaderSettings::onValueChanged(const QString &key)
{
    // Only the active theme key counts: with "reader.theme.txt" set, a write to
    // "reader.theme.epub" emits nothing. Keys without a property, such as the per-book PDF ones,
    // fall through silently.
    if (key == QLatin1String(fontSizeKey))
        emit fontSizeChanged();
    else if (key == QLatin1String(lineHeightKey))
        emit lineHeightChanged();
    else if (!m_themeKey.isEmpty() && key == m_themeKey)
        emit themeChanged();
    else if (key == QLatin1String(fontFaceKey))
        emit fontFaceChanged();
    else if (key == QLatin1String(paragraphIndentKey))
        emit paragraphIndentChanged();
    else if (key == QLatin1String(horizontalMarginKey))
        emit horizontalMarginChanged();
    else if (key == QLatin1String(paragraphSpacingKey))
        emit paragraphSpacingChanged();
    else if (key == QLatin1String(highlightColorKey))
        emit highlightColorChanged();
}

} // namespace quillmere

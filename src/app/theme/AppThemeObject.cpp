/*
 * Serves the views' bindings from AppTheme and the live Appearance. The getters cache nothing, so
 * a binding picks up a new appearance when a change signal makes it read again. The Appearance is
 * held by reference and must outlive this object.
 */
#include "AppThemeObject.h"

#include "AppTheme.h"
#include "Appearance.h"
#include "UuidText.h"

#include <QUrl>

namespace quillmere {

AppThemeObject::AppThemeObject(Appearance &appearance, QObject *parent)
    : QObject(parent)
    , m_appearance(appearance)
{
    // One signal covers accentText, background, card and dark, since all four are worked out from
    // isDark().
    connect(&appearance, &Appearance::darkChanged, this, &AppThemeObject::appearanceChanged);
    connect(
        &appearance, &Appearance::reduceMotionChanged, this, &AppThemeObject::reduceMotionChanged);
}

QColor AppThemeObject::accent() const
{
    return AppTheme::accent();
}

QColor AppThemeObject::accentText() const
{
    return AppTheme::accentText(m_appearance.isDark());
}

QColor AppThemeObject::background() const
{
    return AppTheme::background(m_appearance.isDark());
}

QColor AppThemeObject::card() const
{
    return AppTheme::card(m_appearance.isDark());
}

QUrl AppThemeObject::logo() const
{
    return QUrl(QStringLiteral("qrc:/resources/AppLogo.png"));
}

bool AppThemeObject::isDark() const
{
    return m_appearance.isDark();
}

bool AppThemeObject::reduceMotion() const
{
    return m_appearance.reduceMotion();
}

QVariantList AppThemeObject::coverPalette(const QString &bookID) const
{
    const auto id = parseUuidText(bookID);
    // Callers have to allow for an empty list before taking the two colours.
    if (!id)
        return {};
    const auto [first, second] = AppTheme::coverPalette(*id);
    return { first, second };
}

} // namespace quillmere

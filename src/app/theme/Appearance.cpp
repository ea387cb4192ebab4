/*
 * Settles two booleans, dark and reduce motion, from environment overrides first, then the
 * desktop's answers, then false. The constructor works both out at once, and every later change
 * signal from the portal object runs the same update(), which emits only for a value that really
 * moved. The shared instance is built on first use and handed out by reference.
 */
#include "Appearance.h"

#include "DesktopPortalSettings.h"

#include <QCoreApplication>
#include <QPointer>

namespace quillmere {

Appearance &Appearance::instance()
{
    // Owned by the application object, so it goes before the bus connection does.
    static QPointer<Appearance> shared;
    // The pointer turns null by itself when the application object deletes the instance, so the
    // test never sees a dangling address.
    if (!shared)
        shared = new Appearance(overridesFromEnvironment(), true, QCoreApplication::instance());
    return *shared;
}

Appearance::Appearance(Overrides overrides, bool askDesktop, QObject *parent)
    : QObject(parent)
    , m_overrides(overrides)
{
    // With both overrides set, no desktop answer could change the result, so the portal object is
    // not even created. One missing override is enough to need it.
    const bool needsDesktop = !m_overrides.dark || !m_overrides.reduceMotion;
    if (askDesktop && needsDesktop) {
        m_desktop = new DesktopPortalSettings(this);
        connect(m_desktop, &DesktopPortalSettings::changed, this, &Appearance::update);
    }
    update();
}

Appearance::~Appearance() = default;

Appearance::Overrides Appearance::overridesFromEnvironment()
{
    return { parseColorScheme(qEnvironmentVariable("QUILLMERE_COLOR_SCHEME")),
        parseReduceMotion(qEnvironmentVariable("QUILLMERE_REDUCE_MOTION")) };
}

std::optional<bool> Appearance::parseColorScheme(const QString &value)
{
    const QString word = value.trimmed().toLower();
    if (word == QLatin1String("dark"))
        return true;
    if (word == QLatin1String("light"))
        return false;
    return std::nullopt;
}

std::optional<bool> Appearance::parseReduceMotion(const QString &value)
{
    const QString word = value.trimmed();
    if (word == QLatin1String("1"))
        return true;
    if (word == QLatin1String("0"))
        return false;
    return std::nullopt;
}

void Appearance::update()
{
    std::optional<bool> desktopDark;
    std::optional<bool> desktopReduceMotion;
    if (m_desktop) {
        desktopDark = m_desktop->prefersDark();
        desktopReduceMotion = m_desktop->prefersReducedMotion();
    }
    // Each value falls through on its own: with dark overridden to false on a desktop that prefers
    // dark, dark stays false, while an unset reduceMotion still follows the desktop.
    const bool dark = m_overrides.dark.value_or(desktopDark.value_or(false));
    const bool reduceMotion
        = m_overrides.reduceMotion.value_or(desktopReduceMotion.value_or(false));
    if (dark != m_dark) {
        // Stored before the signal, so a slot that calls isDark() reads the new value.
        m_dark = dark;
        emit darkChanged();
    }
    if (reduceMotion != m_reduceMotion) {
        m_reduceMotion = reduceMotion;
        emit reduceMotionChanged();
    }
}

} // namespace quillmere

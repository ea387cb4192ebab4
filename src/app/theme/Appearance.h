#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace quillmere {

class DesktopPortalSettings;

// Dark appearance and Reduce Motion. The environment overrides QUILLMERE_COLOR_SCHEME
// (light, dark) and QUILLMERE_REDUCE_MOTION (1, 0) win; otherwise the desktop portal decides when
// one runs; otherwise light with motion.
class Appearance : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    struct Overrides
    {
        std::optional<bool> dark;
        std::optional<bool> reduceMotion;
    };

    // The process's appearance, made on first use from the environment and the desktop.
    static Appearance &instance();

    // With askDesktop false the portal is never asked (tests and tools).
    explicit Appearance(Overrides overrides, bool askDesktop, QObject *parent = nullptr);
    ~Appearance() override;

    bool isDark() const { return m_dark; }
    bool reduceMotion() const { return m_reduceMotion; }

    static Overrides overridesFromEnvironment();
    // "dark" → dark, "light" → light, anything else → no override.
    static std::optional<bool> parseColorScheme(const QString &value);
    // "1" → on, "0" → off, anything else → no override.
    static std::optional<bool> parseReduceMotion(const QString &value);

signals:
    void darkChanged();
    void reduceMotionChanged();

private:
    void update();

    Overrides m_overrides;
    DesktopPortalSettings *m_desktop = nullptr;
    bool m_dark = false;
    bool m_reduceMotion = false;
};

} // namespace quillmere

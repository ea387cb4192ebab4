#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class QDBusVariant;

namespace quillmere {

// The desktop's appearance settings as the freedesktop settings portal publishes them on the
// session bus. Asks only a portal that is already running (never starts one), with a short
// timeout, so start-up cannot hang on the bus.
class DesktopPortalSettings : public QObject
{
    Q_OBJECT

public:
    explicit DesktopPortalSettings(QObject *parent = nullptr);

    bool isAvailable() const { return m_available; }
    // Dark when the desktop prefers dark; absent when the desktop says nothing.
    std::optional<bool> prefersDark() const { return m_prefersDark; }
    // True when the desktop asks for less motion.
    std::optional<bool> prefersReducedMotion() const { return m_prefersReducedMotion; }

    // The portal's values: color-scheme 1 is dark, 2 is light, 0 no preference.
    static std::optional<bool> darkFromColorScheme(const QVariant &value);

signals:
    void changed();

private slots:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    std::optional<QVariant> read(const QString &nameSpace, const QString &key) const;
    bool apply(const QString &nameSpace, const QString &key, const QVariant &value);

    bool m_available = false;
    std::optional<bool> m_prefersDark;
    std::optional<bool> m_reducedMotionSetting;
    std::optional<bool> m_animationsEnabled;
    std::optional<bool> m_prefersReducedMotion;
};

} // namespace quillmere

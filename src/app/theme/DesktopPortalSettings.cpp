/*
 * Reads the desktop's colour scheme and motion preference over the session bus and keeps them
 * current. The constructor subscribes to the change signal and then reads three keys; the first
 * answers and the later signals both pass through apply(), which stores the parsed value and
 * derives the motion preference from two sources. A value that is missing or of an unexpected type
 * is kept as absent, so callers can tell a "no" from no answer.
 */
#include "DesktopPortalSettings.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

namespace quillmere {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
// The limit for one blocking read. The constructor makes three in a row, so a silent portal can
// hold them up for about 1.5 seconds together.
constexpr int callTimeoutMs = 500;

// The portal's Read wraps the value in one or two variants.
QVariant unwrap(QVariant value)
{
    // A plain value passes through untouched, and the depth limit ends the loop for a value nested
    // more deeply than expected.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>(); ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

std::optional<uint> unsignedValue(const QVariant &value)
{
    // toUInt() alone would also accept the string "1" or a bool true, so the type is checked first
    // and only integers get through.
    switch (value.typeId()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
        return value.toUInt();
    default:
        return std::nullopt;
    }
}

} // namespace

DesktopPortalSettings::DesktopPortalSettings(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return;
    // A method call to a name nobody owns can make the bus start that service, so ownership is
    // asked first. A failed query yields false and counts as not running.
    if (!bus.interface()->isServiceRegistered(portalService).value())
        return;
    m_available = true;
    // Subscribed before the reads, so a change made while they run still arrives as a signal
    // afterwards.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
        this, SLOT(onSettingChanged(QString,QString,QDBusVariant)));
    const std::pair<QString, QString> keys[] = {
        { appearanceNamespace, QStringLiteral("color-scheme") },
        { appearanceNamespace, QStringLiteral("reduced-motion") },
        { gnomeInterfaceNamespace, QStringLiteral("enable-animations") },
    };
    for (const auto &[nameSpace, key] : keys) {
        if (const auto value = read(nameSpace, key))
            apply(nameSpace, key, *value);
    }
}

std::optional<bool> DesktopPortalSettings::darkFromColorScheme(const QVariant &value)
{
    const auto scheme = unsignedValue(unwrap(value));
    // An absent optional equals neither number, so an unreadable value ends up absent just like 0.
    if (scheme == 1u)
        return true;
    if (scheme == 2u)
        return false;
    return std::nullopt;
}

std::optional<QVariant> DesktopPortalSettings::read(
    const QString &nameSpace, const QString &key) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << nameSpace << key;
    const QDBusMessage reply
        = QDBusConnection::sessionBus().call(call, QDBus::Block, callTimeoutMs);
    // Errors and timeouts come back as a message of another type, so they end here too and the key
    // stays absent.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrap(reply.arguments().constFirst());
}

bool DesktopPortalSettings::apply(
    const QString &nameSpace, const QString &key, const QVariant &value)
{
    // Only the two public results are compared. If reduced-motion already gave true,
    // enable-animations turning false changes a source but not the result, and false is returned.
    const auto before = std::make_pair(m_prefersDark, m_prefersReducedMotion);
    if (nameSpace == appearanceNamespace && key == QLatin1String("color-scheme")) {
        m_prefersDark = darkFromColorScheme(value);
    } else if (nameSpace == appearanceNamespace && key == QLatin1String("reduced-motion")) {
        const auto setting = unsignedValue(value);
        m_reducedMotionSetting = setting ? std::optional<bool>(*setting == 1u) : std::nullopt;
    } else if (nameSpace == gnomeInterfaceNamespace && key == QLatin1String("enable-animations")) {
        m_animationsEnabled = value.typeId() == QMetaType::Bool
            ? std::optional<bool>(value.toBool())
            : std::nullopt;
    } else {
        return false;
    }
    // Either source can ask for less motion: reduced-motion 0 with animations off gives true, and
    // 0 with no animations value gives false. The result is absent only when both sources are.
    if (m_reducedMotionSetting.value_or(false) || m_animationsEnabled == false)
        m_prefersReducedMotion = true;
    else if (m_reducedMotionSetting || m_animationsEnabled)
        m_prefersReducedMotion = false;
    else
        m_prefersReducedMotion = std::nullopt;
    return before != std::make_pair(m_prefersDark, m_prefersReducedMotion);
}

void DesktopPortalSettings::onSettingChanged(
    const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    if (apply(nameSpace, key, unwrap(value.variant())))
        emit changed();
}

} // namespace quillmere

#include "PasscodeMarker.h"

#include <QSettings>

namespace quillmere {

PasscodeMarker::PasscodeMarker()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
        QStringLiteral("Quillmere"), QStringLiteral("Quillmere")))
{
}

PasscodeMarker::PasscodeMarker(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

PasscodeMarker::~PasscodeMarker() = default;

bool PasscodeMarker::isSet() const
{
    // Read through the text form: a fresh process sees every INI value as a string.
    return m_settings->value(settingsKey()).toString() == QLatin1String("true");
}

void PasscodeMarker::set(bool passcodeSet)
{
    if (passcodeSet)
        m_settings->setValue(settingsKey(), QStringLiteral("true"));
    else
        m_settings->remove(settingsKey());
    m_settings->sync();
}

} // namespace quillmere

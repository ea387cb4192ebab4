#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace quillmere {

// A non-secret note in the settings that a passcode is set, so an unreadable keychain locks
// the application instead of opening it.
class PasscodeMarker
{
public:
    static QString settingsKey() { return QStringLiteral("lock.passcodeSet"); }

    // The application's settings file.
    PasscodeMarker();
    // An INI file of the caller's (tests).
    explicit PasscodeMarker(const QString &iniFile);
    ~PasscodeMarker();

    // Only a stored "true" counts: anything unreadable is absent.
    bool isSet() const;
    void set(bool passcodeSet);

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace quillmere

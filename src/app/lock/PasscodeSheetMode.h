#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillmere {

// What the passcode sheet is opened for.
class PasscodeSheetMode
{
public:
    enum Value : quint8 { enable, change, disable };

    constexpr PasscodeSheetMode(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static std::optional<PasscodeSheetMode> fromRawValue(const QString &rawValue);
    static QList<PasscodeSheetMode> allCases() { return { enable, change, disable }; }

    QString rawValue() const;
    // The sheet's title and its confirm button, looked up as their own translation keys.
    QString title() const;
    QString actionTitle() const;

private:
    Value m_value;
};

} // namespace quillmere

/*
 * Converts between a sheet mode and its stored text, and supplies the translated labels for each
 * mode. Parsing walks allCases() and compares each rawValue(), so a new mode has to be added to
 * that list as well as to the three switches below.
 */
#include "PasscodeSheetMode.h"

#include <QCoreApplication>

namespace quillmere {

std::optional<PasscodeSheetMode> PasscodeSheetMode::fromRawValue(const QString &rawValue)
{
    for (PasscodeSheetMode m : allCases()) {
        if (m.rawValue() == rawValue)
            return m;
    }
    // Unknown text gives no mode; the comparison is case-sensitive, so "Enable" is not accepted
    // for "enable".
    return std::nullopt;
}

QString PasscodeSheetMode::rawValue() const
{
    switch (m_value) {
    case enable:
        return QStringLiteral("enable");
    case change:
        return QStringLiteral("change");
    case disable:
        return QStringLiteral("disable");
    }
    // Reached only when m_value holds none of the three enumerators.
    return {};
}

QString PasscodeSheetMode::title() const
{
    switch (m_value) {
    case enable:
        return QCoreApplication::translate("PasscodeSheetMode", "设置打开密码");
    case change:
        return QCoreApplication::translate("PasscodeSheetMode", "修改打开密码");
    case disable:
        return QCoreApplication::translate("PasscodeSheetMode", "关闭打开密码");
    }
    return {};
}

QString PasscodeSheetMode::actionTitle() const
{
    switch (m_value) {
    case enable:
        return QCoreApplication::translate("PasscodeSheetMode", "保存");
    case change:
        return QCoreApplication::translate("PasscodeSheetMode", "修改");
    case disable:
        return QCoreApplication::translate("PasscodeSheetMode", "关闭");
    }
    return {};
}

} // namespace quillmere

#pragma once

#include "PasscodeSheetMode.h"

#include <QString>

namespace quillmere {

class AppLockController;

// The passcode sheet's rules, so the view only shows their answers.
namespace PasscodeValidation {

inline constexpr qsizetype minimumCharacters = 4;

// User-perceived characters: an emoji sequence or a flag counts once.
qsizetype characterCount(const QString &text);

// Every field the mode shows holds something; spaces count, nothing is trimmed.
bool canSubmit(PasscodeSheetMode mode, const QString &currentPassword, const QString &newPassword,
    const QString &confirmPassword);

// The first problem of a new passcode pair, length before agreement; empty when it is fine.
// The two entries agree when they are canonically equivalent.
QString newPasscodeProblem(const QString &newPassword, const QString &confirmPassword);

// The sheet's confirm action: checks the new pair (enable, change), then asks the app lock.
// Returns the sheet's error line, empty on success (the sheet then closes).
QString submit(AppLockController &appLock, PasscodeSheetMode mode, const QString &currentPassword,
    const QString &newPassword, const QString &confirmPassword);

} // namespace PasscodeValidation

} // namespace quillmere

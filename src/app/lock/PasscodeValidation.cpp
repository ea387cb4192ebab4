/*
 * Decides when the passcode sheet may be confirmed and carries the confirmation out. canSubmit()
 * only looks for filled fields; the length and agreement rules run later, when submit() calls
 * newPasscodeProblem(). Only a pair that passes them reaches the app lock controller, and failures
 * come back as text to show.
 */
#include "PasscodeValidation.h"

#include "AppLockController.h"
#include "AppLockError.h"
#include "RecordEquality.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

namespace quillmere::PasscodeValidation {

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder returns -1 past the end, which stops the loop: "ab" has boundaries 1 and 2 and
    // counts 2, while empty text counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool canSubmit(PasscodeSheetMode mode, const QString &currentPassword, const QString &newPassword,
    const QString &confirmPassword)
{
    switch (mode) {
    case PasscodeSheetMode::enable:
        return !newPassword.isEmpty() && !confirmPassword.isEmpty();
    case PasscodeSheetMode::change:
        return !currentPassword.isEmpty() && !newPassword.isEmpty() && !confirmPassword.isEmpty();
    case PasscodeSheetMode::disable:
        return !currentPassword.isEmpty();
    }
    return false;
}

QString newPasscodeProblem(const QString &newPassword, const QString &confirmPassword)
{
    if (characterCount(newPassword) < minimumCharacters)
        return QCoreApplication::translate("PasscodeSheet", "密码至少需要 4 个字符。");
    if (!textEquals(newPassword, confirmPassword))
        return QCoreApplication::translate("PasscodeSheet", "两次输入的新密码不一致。");
    return {};
}

QString submit(AppLockController &appLock, PasscodeSheetMode mode, const QString &currentPassword,
    const QString &newPassword, const QString &confirmPassword)
{
    // Disabling has no new pair to check, so newPassword and confirmPassword are ignored in that
    // mode.
    if (mode != PasscodeSheetMode::disable) {
        const QString problem = newPasscodeProblem(newPassword, confirmPassword);
        if (!problem.isEmpty())
            return problem;
    }
    // Only exceptions caught as Error become the sheet's text; any other type passes on to the
    // caller.
    try {
        switch (mode) {
        case PasscodeSheetMode::enable:
            appLock.enable(newPassword);
            break;
        case PasscodeSheetMode::change:
            appLock.changePassword(currentPassword, newPassword);
            break;
        case PasscodeSheetMode::disable:
            appLock.disable(currentPassword);
            break;
        }
    } catch (const Error &error) {
        return error.localizedDescription();
    }
    return {};
}

} // namespace quillmere::PasscodeValidation

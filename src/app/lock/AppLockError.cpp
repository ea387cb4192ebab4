/*
 * Maps each kind of failed passcode operation to its translated text; only the keychain text
 * includes the status number.
 */
#include "AppLockError.h"

#include <QCoreApplication>

namespace quillmere {

QString AppLockError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::keychain:
        return QCoreApplication::translate("AppLockError", "无法保存打开密码（钥匙串错误 %1）。")
            .arg(qint64(m_status));
    case Kind::wrongPasscode:
        return QCoreApplication::translate("AppLockError", "当前密码不正确。");
    }
    return {};
}

} // namespace quillmere

#include "ThemeQmlTypes.h"

#include "AppThemeObject.h"
#include "Appearance.h"
#include "ReaderThemesObject.h"

#include <QCoreApplication>
#include <QQmlEngine>

namespace quillmere {

void registerThemeQmlTypes()
{
    Appearance &appearance = Appearance::instance();
    auto *appTheme = new AppThemeObject(appearance, QCoreApplication::instance());
    auto *readerThemes = new ReaderThemesObject(QCoreApplication::instance());
    const char *uri = "Quillmere";
    qmlRegisterSingletonInstance(uri, 1, 0, "Appearance", &appearance);
    qmlRegisterSingletonInstance(uri, 1, 0, "AppTheme", appTheme);
    qmlRegisterSingletonInstance(uri, 1, 0, "ReaderThemes", readerThemes);
}

} // namespace quillmere

#include "ThemeQmlTypes.h"

#include "AppThemeObject.h"
#include "Appearance.h"
#include "ReaderThemesObject.h"

#include <QQmlEngine>

namespace quillmere {

void registerThemeQmlTypes()
{
    const char *uri = "Quillmere";
    qmlRegisterSingletonType<AppThemeObject>(
        uri, 1, 0, "AppTheme", [](QQmlEngine *, QJSEngine *) -> QObject * {
            return new AppThemeObject(Appearance::instance());
        });
    qmlRegisterSingletonType<ReaderThemesObject>(uri, 1, 0, "ReaderThemes",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new ReaderThemesObject; });
}

} // namespace quillmere

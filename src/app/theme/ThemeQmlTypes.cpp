/*
 * Registers three QML singletons under one module and version, each with a factory that the engine
 * runs on first use. Two factories make a new object per engine; the third hands out the shared
 * Appearance.
 */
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
    // The one process-wide appearance, shared by every engine and never owned by one.
    qmlRegisterSingletonType<Appearance>(
        uri, 1, 0, "Appearance", [](QQmlEngine *, QJSEngine *) -> QObject * {
            Appearance *appearance = &Appearance::instance();
            // An engine otherwise takes ownership of what a singleton factory returns, and would
            // delete the shared object along with itself.
            QJSEngine::setObjectOwnership(appearance, QJSEngine::CppOwnership);
            return appearance;
        });
    qmlRegisterSingletonType<ReaderThemesObject>(uri, 1, 0, "ReaderThemes",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new ReaderThemesObject; });
}

} // namespace quillmere

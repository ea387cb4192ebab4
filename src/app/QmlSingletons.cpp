/*
 * Hands C++ objects to QML engines through the create functions the engines call. The state
 * objects come from outside: provideQmlSingleton stores a weak pointer, and create later returns
 * it, or null if nothing was provided or the object is gone. The other objects are made or looked
 * up here on request.
 */
#include "QmlSingletons.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPointer>

namespace quillmere {

namespace {

QPointer<AppState> providedAppState;
QPointer<AppLockController> providedAppLock;
QPointer<SceneMonitor> providedScene;

// An object the engine must not delete: it outlives every engine.
template <typename T> T *shared(T *object)
{
    // Without this the engine could take ownership of an object returned by a factory and delete
    // it with itself.
    if (object)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

} // namespace

void provideQmlSingleton(AppState *appState)
{
    providedAppState = appState;
}

void provideQmlSingleton(AppLockController *appLock)
{
    providedAppLock = appLock;
}

void provideQmlSingleton(SceneMonitor *scene)
{
    providedScene = scene;
}

AppState *AppStateSingleton::create(QQmlEngine *, QJSEngine *)
{
    return shared(providedAppState.data());
}

AppLockController *AppLockSingleton::create(QQmlEngine *, QJSEngine *)
{
    return shared(providedAppLock.data());
}

SceneMonitor *SceneSingleton::create(QQmlEngine *, QJSEngine *)
{
    return shared(providedScene.data());
}

AppThemeObject *AppThemeSingleton::create(QQmlEngine *, QJSEngine *)
{
    // Not passed through shared: each call makes a new object, left to the engine that asked.
    return new AppThemeObject(Appearance::instance());
}

Appearance *AppearanceSingleton::create(QQmlEngine *, QJSEngine *)
{
    return shared(&Appearance::instance());
}

HighlightColors *HighlightColorsSingleton::create(QQmlEngine *, QJSEngine *)
{
    // Made on the first call and parented to the application object, so that must exist by then.
    static HighlightColors *const colors = new HighlightColors(QCoreApplication::instance());
    return shared(colors);
}

ReaderFontFacesObject *ReaderFontFacesSingleton::create(QQmlEngine *, QJSEngine *)
{
    static ReaderFontFacesObject *const faces
        = new ReaderFontFacesObject(QCoreApplication::instance());
    return shared(faces);
}

} // namespace quillmere

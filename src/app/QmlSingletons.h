#pragma once

#include "AppLockController.h"
#include "AppState.h"
#include "AppThemeObject.h"
#include "Appearance.h"
#include "HighlightColors.h"
#include "ReaderFontFacesObject.h"
#include "SceneMonitor.h"

#include <QObject>
#include <QtQml/qqml.h>

class QJSEngine;
class QQmlEngine;

namespace quillmere {

// The singletons of the "Quillmere" module whose objects the module cannot make itself.

// The process's state objects. The program (or a test) provides each before the first engine
// that uses it loads and keeps it alive; every engine then shares that one object.
void provideQmlSingleton(AppState *appState);
void provideQmlSingleton(AppLockController *appLock);
void provideQmlSingleton(SceneMonitor *scene);

struct AppStateSingleton
{
    Q_GADGET
    QML_FOREIGN(quillmere::AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_SINGLETON

public:
    static AppState *create(QQmlEngine *, QJSEngine *);
};

struct AppLockSingleton
{
    Q_GADGET
    QML_FOREIGN(quillmere::AppLockController)
    QML_NAMED_ELEMENT(AppLock)
    QML_SINGLETON

public:
    static AppLockController *create(QQmlEngine *, QJSEngine *);
};

struct SceneSingleton
{
    Q_GADGET
    QML_FOREIGN(quillmere::SceneMonitor)
    QML_NAMED_ELEMENT(Scene)
    QML_SINGLETON

public:
    static SceneMonitor *create(QQmlEngine *, QJSEngine *);
};

// Colours, logo, dark appearance and Reduce Motion: one per engine, over the one appearance of
// the process.
struct AppThemeSingleton
{
    Q_GADGET
    QML_FOREIGN(quillmere::AppThemeObject)
    QML_NAMED_ELEMENT(AppTheme)
    QML_SINGLETON

public:
    static AppThemeObject *create(QQmlEngine *, QJSEngine *);
};

// The one process-wide appearance, shared by every engine and never owned by one.
struct AppearanceSingleton
{
    Q_GADGET
    QML_FOREIGN(quillmere::Appearance)
    QML_NAMED_ELEMENT(Appearance)
    QML_SINGLETON

public:
    static Appearance *create(QQmlEngine *, QJSEngine *);
};

// One for the process, shared by every engine.
struct HighlightColorsSingleton
{
    Q_GADGET
    QML_FOREIGN(quillmere::HighlightColors)
    QML_NAMED_ELEMENT(HighlightColors)
    QML_SINGLETON

public:
    static HighlightColors *create(QQmlEngine *, QJSEngine *);
};

// One for the process, shared by every engine.
struct ReaderFontFacesSingleton
{
    Q_GADGET
    QML_FOREIGN(quillmere::ReaderFontFacesObject)
    QML_NAMED_ELEMENT(ReaderFontFaces)
    QML_SINGLETON

public:
    static ReaderFontFacesObject *create(QQmlEngine *, QJSEngine *);
};

} // namespace quillmere

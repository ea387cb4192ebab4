#include "SceneMonitor.h"

#include "AppLockController.h"
#include "OwnDialogs.h"

#include <QGuiApplication>
#include <QWindow>

namespace quillmere {

SceneMonitor::SceneMonitor(AppLockController *lock, QObject *parent)
    : QObject(parent)
    , m_lock(lock)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](
                Qt::ApplicationState state) { handleScenePhase(state == Qt::ApplicationActive); });
        // The application state does not change reliably on quit: save then too.
        connect(app, &QCoreApplication::aboutToQuit, this, &SceneMonitor::resigningActive);
    }
}

void SceneMonitor::watch(QWindow *window)
{
    if (!window)
        return;
    connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
        if (visibility == QWindow::Minimized || visibility == QWindow::Hidden)
            handleScenePhase(false);
    });
}

void SceneMonitor::handleScenePhase(bool active)
{
    if (active)
        return;
    // The desktop's file chooser we opened is part of the application, not a way out of it.
    if (OwnDialogs::anyOpen())
        return;
    emit resigningActive();
    if (m_lock && m_lock->isEnabled())
        m_lock->setLocked(true);
}

} // namespace quillmere

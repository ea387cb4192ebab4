#pragma once

#include <QObject>
#include <QPointer>

class QWindow;

namespace quillmere {

class AppLockController;

// Turns the desktop's notion of "this window left the foreground" into one signal readers save
// on, followed by locking when a passcode is set. Returning to the foreground never unlocks.
class SceneMonitor : public QObject
{
    Q_OBJECT

public:
    explicit SceneMonitor(AppLockController *lock, QObject *parent = nullptr);

    // Minimising or hiding this window counts as leaving the foreground too.
    void watch(QWindow *window);
    void handleScenePhase(bool active);

signals:
    // Emitted before the lock swaps the window's content, so readers can save first.
    void resigningActive();

private:
    QPointer<AppLockController> m_lock;
};

} // namespace quillmere

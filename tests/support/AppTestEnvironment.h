#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

class QQmlEngine;

namespace quillmere {

class AppLockController;
class AppState;
class MemoryPasscodeStore;
class SceneMonitor;
class UserDefaults;

// The application's state objects over a temporary library, an in-memory keychain and a
// settings file of their own, registered as the QML singletons the views use.
// One per test process: QML singletons are registered once.
class AppTestEnvironment
{
public:
    AppTestEnvironment();
    ~AppTestEnvironment();

    static AppTestEnvironment &instance();

    QString root() const { return m_dir.path(); }
    QString libraryFolder() const;
    QString booksFolder() const;
    QString indexFile() const;

    AppState &appState() { return *m_appState; }
    AppLockController &appLock() { return *m_appLock; }
    MemoryPasscodeStore &passcodeStore() { return *m_store; }
    SceneMonitor &scene() { return *m_scene; }
    UserDefaults &defaults() { return *m_defaults; }

    // Imports the file; the id of the book it added, null when it added none.
    QUuid importFile(const QString &path);

    // Style, types and singletons; call before the first engine loads.
    void registerWith(QQmlEngine &engine);

private:
    QTemporaryDir m_dir;
    MemoryPasscodeStore *m_store = nullptr;
    std::unique_ptr<AppLockController> m_appLock;
    std::unique_ptr<AppState> m_appState;
    std::unique_ptr<SceneMonitor> m_scene;
    std::unique_ptr<UserDefaults> m_defaults;
    bool m_registered = false;
};

// One engine for the whole test process, registered with the environment: the registered
// singleton instances may only be used by one engine.
QQmlEngine &sharedEngine();

} // namespace quillmere

/*
 * Builds the application's state objects over a temporary folder and hands them to QML engines as
 * singletons. The constructor wires the objects together, instance() keeps one set for the
 * process, and sharedEngine() creates the one engine on first use and registers it. importFile
 * drives the real import and finds the new book by comparing ids.
 */
#include "AppTestEnvironment.h"

#include "AppLockController.h"
#include "AppState.h"
#include "Application.h"
#include "BookLibrary.h"
#include "MemoryPasscodeStore.h"
#include "PasscodeMarker.h"
#include "QmlSingletons.h"
#include "SceneMonitor.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QSet>

namespace quillmere {

AppTestEnvironment::AppTestEnvironment()
{
    auto store = std::make_unique<MemoryPasscodeStore>();
    // The raw pointer is taken before the move; the lock controller owns the store from then on.
    m_store = store.get();
    m_appLock = std::make_unique<AppLockController>(
        std::move(store), std::make_unique<PasscodeMarker>(m_dir.filePath("lock.ini")));
    m_scene = std::make_unique<SceneMonitor>(m_appLock.get());
    m_defaults = std::make_unique<UserDefaults>(m_dir.filePath("settings.ini"));
    m_appState = std::make_unique<AppState>(
        std::make_unique<BookLibrary>(booksFolder(), indexFile()), AppState::Options{});
}

// Defined here, where the types held by unique_ptr are complete; the header only declares them.
AppTestEnvironment::~AppTestEnvironment() = default;

AppTestEnvironment &AppTestEnvironment::instance()
{
    static AppTestEnvironment environment;
    return environment;
}

QQmlEngine &sharedEngine()
{
    static QQmlEngine *engine = [] {
        auto *e = new QQmlEngine(QCoreApplication::instance());
        AppTestEnvironment::instance().registerWith(*e);
        return e;
    }();
    return *engine;
}

QUuid AppTestEnvironment::importFile(const QString &path)
{
    // Ids present beforehand; the first book outside this set is the imported one.
    QSet<QUuid> before;
    for (const Book &book : m_appState->books())
        before << book.id();
    m_appState->importFiles({ path });
    for (const Book &book : m_appState->books()) {
        if (!before.contains(book.id()))
            return book.id();
    }
    return {};
}

QString AppTestEnvironment::libraryFolder() const
{
    return m_dir.filePath("Quillmere");
}

QString AppTestEnvironment::booksFolder() const
{
    return libraryFolder() + "/Books";
}

QString AppTestEnvironment::indexFile() const
{
    return libraryFolder() + "/library.json";
}

void AppTestEnvironment::registerWith(QQmlEngine &engine)
{
    // Style and singletons are set once per process, while each engine passed in is prepared.
    if (!m_registered) {
        m_registered = true;
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        provideQmlSingleton(m_appState.get());
        provideQmlSingleton(m_appLock.get());
        provideQmlSingleton(m_scene.get());
    }
    prepareEngine(engine);
}

} // namespace quillmere

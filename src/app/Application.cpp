#include "Application.h"

#include "AppLockController.h"
#include "AppState.h"
#include "BookLibrary.h"
#include "CoverImageCache.h"
#include "CoverImageProvider.h"
#include "EpubWebEngine.h"
#include "QmlSingletons.h"
#include "ReaderMemory.h"
#include "ReaderSettingsMigration.h"
#include "SceneMonitor.h"
#include "SingleInstance.h"
#include "StoreBaseFolders.h"
#include "StoreLocation.h"
#include "UserDefaults.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QWindow>

#include <cstdio>

namespace quillmere {

void prepareEngine(QQmlEngine &engine)
{
    // Where the "Quillmere" module's qmldir is; Qt 6.4 doesn't look there by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (!engine.imageProvider(CoverImageProvider::providerName())) {
        engine.addImageProvider(
            CoverImageProvider::providerName(), new CoverImageProvider(CoverImageCache::shared()));
    }
}

// Files named on the command line, as absolute local paths (file: URLs accepted).
static QStringList filesFromArguments(const QStringList &arguments)
{
    QStringList paths;
    for (const QString &argument : arguments) {
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        if (!path.isEmpty())
            paths << QFileInfo(path).absoluteFilePath();
    }
    return paths;
}

int runApplication(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLMERE_VERSION));
    // Qt's own dialogs stay in the window. File dialogs ask the desktop portal themselves
    // (FileChooser), and the scene monitor counts those as part of the application.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Before any thread allocates.
    useReaderHeapPolicy();
    // The EPUB navigator's engine and its "epub" scheme must exist before the application.
    prepareEpubWebEngine();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("墨舟"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));
    // Qt's own controls (the file dialog's buttons) speak the interface's language too.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("墨舟：TXT、PDF 和 EPUB 阅读器"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("files"), QStringLiteral("要导入的书籍文件"), QStringLiteral("[文件…]"));
    parser.process(app);
    const QStringList files = filesFromArguments(parser.positionalArguments());

    // One process per library, whatever runtime folder each session has: the lock lies
    // beside the library. Files handed over from the moment it listens are kept until the
    // library is open, so none is acknowledged and then lost during the keychain's wait.
    const StoreBaseFolders bases = StoreBaseFolders::standard();
    SingleInstance instance(bases.applicationSupport, SingleInstance::defaultSocketFolder());
    QStringList handedOver;
    const QMetaObject::Connection keepHandedOver
        = QObject::connect(&instance, &SingleInstance::filesReceived, &app,
            [&handedOver](const QStringList &paths) { handedOver << paths; });
    if (!instance.claim()) {
        if (instance.sendToPrimary(files))
            return 0;
        std::fputs(qPrintable(QStringLiteral("墨舟的书库已在另一处打开，但无法把文件交给它。"
                                             "这次启动没有改动书库。\n")),
            stderr);
        return 1;
    }

    UserDefaults defaults;
    ReaderSettingsMigration::run(defaults);

    // Reads the keychain before any window exists: with a passcode the first frame is locked.
    const std::unique_ptr<AppLockController> appLock = AppLockController::createDefault();
    SceneMonitor scene(appLock.get());

    const LibraryLocation location = StoreLocation::choose(bases);
    AppState::Options options;
    options.allowOrphanCleanup = location.allowsOrphanCleanup();
    options.backgroundWork = true;
    AppState appState(
        std::make_unique<BookLibrary>(location.booksFolder, location.indexFile), options);
    QObject::disconnect(keepHandedOver);
    QObject::connect(&instance, &SingleInstance::filesReceived, &appState,
        [&appState](const QStringList &paths) { appState.importFiles(paths); });

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    provideQmlSingleton(&appState);
    provideQmlSingleton(appLock.get());
    provideQmlSingleton(&scene);

    QQmlApplicationEngine engine;
    prepareEngine(engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    scene.watch(qobject_cast<QWindow *>(engine.rootObjects().constFirst()));
    const QStringList toImport = files + handedOver;
    if (!toImport.isEmpty())
        QTimer::singleShot(0, &appState, [&appState, toImport] { appState.importFiles(toImport); });
    return app.exec();
}

} // namespace quillmere

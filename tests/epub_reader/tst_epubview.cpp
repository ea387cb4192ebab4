#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "EpubReaderController.h"
#include "EpubWebEngine.h"
#include "Locator.h"
#include "ReaderSettings.h"
#include "UserDefaults.h"
#include "UuidText.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace quillmere;

namespace {

QString screenshotPath(const QString &name)
{
    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR "/../../screenshots");
    QDir().mkpath(folder);
    return QDir(folder).filePath(name + QStringLiteral(".png"));
}

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

// The reader in a window over the bundled sample book, with the real navigator.
class EpubViewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensTheFirstChapterInTheTheme();
    void cleanupTestCase();

private:
    void openReader();
    QVariant evaluate(const QString &script);

    AppTestEnvironment *m_env = nullptr;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_window;
    QUuid m_bookID;
};

void EpubViewTest::initTestCase()
{
    m_env = &AppTestEnvironment::instance();
    ReaderSettings::useSharedStore(&m_env->defaults());
    m_env->appState().importBundledSamples();
    for (const Book &book : m_env->appState().books()) {
        if (book.format == BookFormat::epub)
            m_bookID = book.id();
    }
    QVERIFY(!m_bookID.isNull());
    m_engine = std::make_unique<QQmlEngine>();
    m_env->registerWith(*m_engine);
}

void EpubViewTest::cleanupTestCase()
{
    m_window.reset();
    m_engine.reset();
}

void EpubViewTest::openReader()
{
    m_window.reset();
    QQmlComponent component(m_engine.get());
    component.setData(
        QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls\n"
                          "ApplicationWindow { width: 900; height: 700; visible: true\n"
                          "  property alias loader: loader\n"
                          "  function open(id) { loader.setSource('qrc:/qml/EPUBReaderView.qml',"
                          " { book: { bookId: id } }) }\n"
                          "  Loader { id: loader; anchors.fill: parent } }"),
        QUrl(QStringLiteral("qrc:/qml/EpubViewTestHost.qml")));
    m_window.reset(component.create());
    QVERIFY2(m_window, qPrintable(component.errorString()));
    QObject *loader = m_window->property("loader").value<QObject *>();
    QMetaObject::invokeMethod(
        m_window.get(), "open", Q_ARG(QVariant, QVariant(uuidText(m_bookID))));
    QTRY_VERIFY(loader->property("item").value<QObject *>());
}

void EpubViewTest::opensTheFirstChapterInTheTheme()
{
    openReader();
    auto *window = qobject_cast<QQuickWindow *>(m_window.get());
    QVERIFY(window);
    QObject *reader
        = m_window->property("loader").value<QObject *>()->property("item").value<QObject *>();
    auto *controller = reader->property("controller").value<EpubReaderController *>();
    QVERIFY(controller);
    QTRY_COMPARE(controller->contentState(), EpubReaderController::Reading);
    QTRY_VERIFY_WITH_TIMEOUT(controller->currentLocator().has_value(), 15000);
    QTest::qWait(500);
    window->grabWindow().save(screenshotPath(QStringLiteral("epub-paper")));
}

int main(int argc, char *argv[])
{
    // As the program does: the engine and the scheme before the application object.
    prepareEpubWebEngine();
    QGuiApplication app(argc, argv);
    EpubViewTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_epubview.moc"

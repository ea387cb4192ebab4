// Opens a generated 200 MB GB18030 novel in the text reader's screen five times in one window,
// each time until the whole text is laid out, and closes it again; prints the resident memory
// after each close and the ratio of the fifth to the first. Prints only; never fails on a figure.
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "ReaderMemory.h"
#include "ReaderSettings.h"
#include "UuidText.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "../support/BenchMeasures.h"
#include "../support/GeneratedNovel.h"

#include <cstdio>
#include <memory>

using namespace quillmere;

namespace {

const QString pool = QStringLiteral(
    "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过"
    "天去能对小多然于心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些所"
    "同日手又行意动方期它头经长儿回位分爱老因很给名法间斯知世什两次使身者被高已亲其进此话常与活正感"
    "见明问力理尔点文几定本公特做外孩相西果走将月十实向声车全信重三机工物气每并别真打太新比才便夫"
    "再");

const char *hostQml = R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 1100; height: 760; visible: true
    property alias loader: loader
    function open(id) {
        loader.setSource("qrc:/qt/qml/Quillmere/txtreader/TXTReaderView.qml", { book: { bookId: id } })
    }
    function close() { loader.source = "" }
    Loader { id: loader; anchors.fill: parent; focus: true }
}
)";

QQuickItem *find(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = find(child, name))
            return found;
    }
    return nullptr;
}

double megabytes(qint64 kilobytes)
{
    return kilobytes / 1024.0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QUICK_BACKEND").isEmpty())
        qputenv("QT_QUICK_BACKEND", "software");
    // As the program does, before any thread allocates.
    useReaderHeapPolicy();
    QGuiApplication app(argc, argv);

    AppTestEnvironment &env = AppTestEnvironment::instance();
    ReaderSettings::useSharedStore(&env.defaults());
    QQmlEngine engine;
    env.registerWith(engine);

    QTemporaryDir sources;
    const QString source = sources.filePath(QStringLiteral("novel.txt"));
    {
        const QByteArray novel = benchsupport::toGb18030(benchsupport::generateNovel(pool));
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write the novel\n");
            return 1;
        }
        // The novel over and over, the last copy cut at a line break, to 200 MB.
        qint64 left = 200LL * 1000 * 1000;
        while (left > 0) {
            QByteArray part = novel.left(left);
            if (part.size() < novel.size())
                part.truncate(part.lastIndexOf('\n') + 1);
            if (part.isEmpty() || file.write(part) != part.size())
                break;
            left -= part.size();
        }
    }
    const QUuid id = env.importFile(source);
    if (id.isNull()) {
        std::fprintf(stderr, "cannot import the novel\n");
        return 1;
    }
    const QString copy = *env.appState().library().fileURL(*env.appState().book(id));
    QFile::remove(source);
    std::printf("novel: %.1f MB GB18030\n", QFile(copy).size() / 1e6);

    QQmlComponent component(&engine);
    component.setData(hostQml, QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/MemoryBenchHost.qml")));
    std::unique_ptr<QObject> window(component.create());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
    benchsupport::waitFor([&] { return quickWindow->isExposed(); });
    QCoreApplication::processEvents();
    std::printf("before the first open: %.1f MB resident\n",
        megabytes(benchsupport::statusKilobytes("VmRSS:")));

    constexpr int cycles = 5;
    double first = 0;
    double last = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        QElapsedTimer opening;
        opening.start();
        QMetaObject::invokeMethod(window.get(), "open", Q_ARG(QVariant, QVariant(uuidText(id))));
        // Open until the whole text is laid out: the view is there and busy no more.
        const bool ready = benchsupport::waitFor([&] {
            QQuickItem *view = find(quickWindow->contentItem(), QStringLiteral("bookTextView"));
            return view && !view->property("busy").toBool() && view->property("exact").toBool();
        });
        const double openMs = benchsupport::ms(opening);
        const double open = megabytes(benchsupport::statusKilobytes("VmRSS:"));
        QMetaObject::invokeMethod(window.get(), "close");
        benchsupport::waitFor(
            [&] { return !find(quickWindow->contentItem(), QStringLiteral("TXTReaderView")); });
        // What closing hands back lands once pending deletions and the frame after have run.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        const double closed = megabytes(benchsupport::statusKilobytes("VmRSS:"));
        if (cycle == 1)
            first = closed;
        last = closed;
        std::printf(
            "open %d%s: laid out in %.0f ms, %.1f MB resident open, %.1f MB after closing\n", cycle,
            ready ? "" : " (not laid out in time)", openMs, open, closed);
    }
    std::printf("after the fifth close / after the first: %.3f\n", first > 0 ? last / first : 0);
    return 0;
}

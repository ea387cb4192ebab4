// Opens a generated 20 MB GB18030 novel in the text reader's real screen, from the tap (the
// screen made, as the shelf makes it) to the first page drawn, and prints the split between the
// loading pipeline and the text view next to each of them run alone. Prints only; never fails on
// a figure.
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "BookTextView.h"
#include "LibraryController.h"
#include "TextDecoder.h"
#include "TxtLoadPass.h"
#include "TxtReaderController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QThread>

#include "../support/GeneratedNovel.h"

#include <atomic>
#include <cstdio>
#include <functional>

using namespace quillmere;

namespace {

// Common characters of narrative prose.
const QString pool = QStringLiteral(
    "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过"
    "天去能对小多然于心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些所"
    "同日手又行意动方期它头经长儿回位分爱老因很给名法间斯知世什两次使身者被高已亲其进此话常与活正感"
    "见明问力理尔点文几定本公特做外孩相西果走将月十实向声车全信重三机工物气每并别真打太新比才便夫"
    "再");

double ms(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

struct Split
{
    double textReady = 0; // the controller's load ended with the text
    double laidOut = 0; // the text view's line table landed
    double drawn = 0; // the first frame after that was on screen
};

} // namespace

int main(int argc, char *argv[])
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QUICK_BACKEND").isEmpty())
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);

    AppTestEnvironment &env = AppTestEnvironment::instance();
    QTemporaryDir sources;
    const QString source = sources.filePath("novel.txt");
    {
        const QByteArray bytes = benchsupport::toGb18030(benchsupport::generateNovel(pool));
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write the novel\n");
            return 1;
        }
    }
    const Book book = env.appState().library().importBook(source, true, std::nullopt);
    env.appState().reload();
    const QString copy = *env.appState().library().fileURL(book);
    std::printf("novel: %.1f MB GB18030, %d threads, window 1100 x 760\n", QFile(copy).size() / 1e6,
        QThread::idealThreadCount());

    QQmlEngine engine;
    env.registerWith(engine);

    constexpr int runs = 5;
    Split best{ 0, 0, 1e300 };
    for (int run = 0; run < runs; ++run) {
        QQuickView view(&engine, nullptr);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1100, 760);
        std::atomic<qint64> lastSwap{ 0 };
        std::atomic<int> swaps{ 0 };
        QElapsedTimer timer;
        QObject::connect(
            &view, &QQuickWindow::frameSwapped, &view,
            [&] {
                lastSwap = timer.nsecsElapsed();
                ++swaps;
            },
            Qt::DirectConnection);

        // The tap: the shelf makes the reader's screen with the book's map and shows it.
        timer.start();
        view.setInitialProperties({ { "book", LibraryController::bookMap(book) } });
        view.setSource(QUrl(QStringLiteral("qrc:/qml/TXTReaderView.qml")));
        if (view.status() != QQuickView::Ready) {
            std::fprintf(stderr, "the reader's screen did not load\n");
            return 1;
        }
        view.show();
        auto *txt = qobject_cast<TxtReaderController *>(
            view.rootObject()->property("controller").value<QObject *>());
        Split split;
        if (!waitFor([&] { return !txt->isLoading(); })) {
            std::fprintf(stderr, "the novel did not load in time\n");
            return 1;
        }
        split.textReady = ms(timer);
        if (txt->contentState() != TxtReaderController::Reading) {
            std::fprintf(
                stderr, "the novel did not open: %s\n", qPrintable(txt->errorMessageText()));
            return 1;
        }
        BookTextView *page = nullptr;
        waitFor([&] {
            page = qobject_cast<BookTextView *>(
                view.rootObject()->property("textView").value<QObject *>());
            return page && !page->isBusy();
        });
        split.laidOut = ms(timer);
        const int before = swaps;
        waitFor([&] { return swaps > before; });
        split.drawn = lastSwap / 1e6;
        if (split.drawn < best.drawn)
            best = split;
        std::printf("run %d: tap to first page %.0f ms\n", run + 1, split.drawn);
    }
    std::printf("tap to first page drawn (best of %d): %.0f ms\n", runs, best.drawn);
    std::printf("  text ready from the controller (decode, normalise, chapters) at %.0f ms\n",
        best.textReady);
    std::printf("  text view's line table landed at %.0f ms (+%.0f ms)\n", best.laidOut,
        best.laidOut - best.textReady);
    std::printf("  first frame with the page at %.0f ms (+%.0f ms)\n", best.drawn,
        best.drawn - best.laidOut);

    // The pipeline alone, on this thread.
    QElapsedTimer timer;
    timer.start();
    const TxtLoadOutcome outcome
        = TxtLoadPass::run(copy, std::nullopt, TxtLoadPass::fileDecoder(), {});
    std::printf("pipeline alone (decode, normalise, chapters): %.0f ms, %lld UTF-16 units, "
                "%lld chapters\n",
        ms(timer), qlonglong(outcome.text.size()), qlonglong(outcome.chapters.size()));

    // The text view alone: the same text handed to a bare view in a window of the same size.
    QQuickView bare(&engine, nullptr);
    bare.resize(1100, 760 - 52);
    auto *alone = new BookTextView(bare.contentItem());
    alone->setSize(QSizeF(1100, 760 - 52));
    bare.show();
    waitFor([&] { return bare.isExposed(); });
    std::atomic<int> bareSwaps{ 0 };
    std::atomic<qint64> bareSwap{ 0 };
    QObject::connect(
        &bare, &QQuickWindow::frameSwapped, &bare,
        [&] {
            bareSwap = timer.nsecsElapsed();
            ++bareSwaps;
        },
        Qt::DirectConnection);
    timer.restart();
    alone->setText(outcome.text);
    waitFor([&] { return !alone->isBusy(); });
    const double aloneLaid = ms(timer);
    const int before = bareSwaps;
    waitFor([&] { return bareSwaps > before; });
    std::printf(
        "text view alone: line table %.0f ms, first frame %.0f ms\n", aloneLaid, bareSwap / 1e6);
    return 0;
}

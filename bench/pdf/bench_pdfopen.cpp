// Opening a PDF in the reader's real screen (offscreen, software renderer) at 100, 1,000 and
// 10,000 pages, each book with an outline entry every ten pages: the time from the tap to the
// first page drawn; the longest GUI step (one event taken from the event loop), the tap's own
// step included, until the first page is drawn and from then until the reader has settled
// (page sizes and outline read); and over the same spans the longest wait of a 1 ms timer.
// Prints only; never fails on a figure.
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "GeneratedPdf.h"
#include "LibraryController.h"
#include "PdfDocument.h"
#include "PdfPageItem.h"
#include "PdfReaderController.h"
#include "ReaderSettings.h"
#include "ShownPdfPages.h"

#include "../support/BenchMeasures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

using namespace quillmere;
using benchsupport::StallWatch;
using benchsupport::waitFor;

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Times each event the GUI thread takes from its event loop (the outermost delivery there): a
// step is what runs between two returns to the loop, and input waits for a step to end.
class SteppedApplication : public QGuiApplication
{
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_inStep || QThread::currentThread() != thread())
            return QGuiApplication::notify(receiver, event);
        m_inStep = true;
        QElapsedTimer step;
        step.start();
        const auto ended = qScopeGuard([&] {
            m_inStep = false;
            m_longest = std::max(m_longest, step.nsecsElapsed() / 1e6);
        });
        return QGuiApplication::notify(receiver, event);
    }

    // The longest step since the last call, in ms.
    double takeLongest() { return std::exchange(m_longest, 0.0); }

private:
    bool m_inStep = false;
    double m_longest = 0;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

struct Opened
{
    double drawnMs = 0;
    // The tap's own GUI step, which makes the screen: wall time and the GUI thread's own CPU
    // time (the machine's other load left out).
    double screenMs = 0;
    double screenCpuMs = 0;
    // The longest GUI step from the tap until the first page is drawn (the tap's own step
    // included), and from then until the reader has settled.
    double stepToDrawnMs = 0;
    double stepAfterMs = 0;
    // The same spans' longest wait of a 1 ms timer. Qt serves timers only once the posted
    // events are done, so this counts a run of posted steps as one.
    double stallToDrawnMs = 0;
    double stallAfterMs = 0;
    qsizetype outlineRows = 0;
};

Opened open(SteppedApplication &app, QQmlEngine &engine, const Book &book, QSize size)
{
    Opened opened;
    QQuickView view(&engine, nullptr);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(size);
    QElapsedTimer timer;
    qint64 lastSwap = 0;
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view, [&] { lastSwap = timer.nsecsElapsed(); },
        Qt::DirectConnection);
    bool made = false;
    // The tap arrives as an event, as a click on the shelf does, so the watch below sees the
    // step it makes.
    QTimer::singleShot(0, &view, [&] {
        const double cpuStart = threadCpuMs();
        timer.start();
        view.setInitialProperties({ { "book", LibraryController::bookMap(book) } });
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/pdfreader/PDFReaderView.qml")));
        view.show();
        opened.screenMs = timer.nsecsElapsed() / 1e6;
        opened.screenCpuMs = threadCpuMs() - cpuStart;
        made = true;
    });
    StallWatch stalls;
    stalls.start();
    app.takeLongest();
    waitFor([&] { return made; });
    if (view.status() != QQuickView::Ready)
        return opened;
    auto *controller = view.rootObject()->findChild<PdfReaderController *>();
    waitFor([&] { return shownPagesDrawn(view); });
    const qint64 drawnAt = timer.nsecsElapsed();
    waitFor([&] { return lastSwap > drawnAt; });
    opened.drawnMs = lastSwap / 1e6;
    opened.stepToDrawnMs = app.takeLongest();
    opened.stallToDrawnMs = stalls.longest();
    stalls.reset();
    // Whatever the reader reads after the first page arrives well within this.
    waitFor([&] { return timer.elapsed() > 1500; });
    opened.stepAfterMs = app.takeLongest();
    opened.stallAfterMs = stalls.longest();
    opened.outlineRows = controller ? controller->outline().size() : 0;
    return opened;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QUICK_BACKEND").isEmpty())
        qputenv("QT_QUICK_BACKEND", "software");
    SteppedApplication app(argc, argv);
    AppTestEnvironment &env = AppTestEnvironment::instance();
    ReaderSettings::useSharedStore(&env.defaults());
    QQmlEngine engine;
    env.registerWith(engine);
    QTemporaryDir sources;
    const QSize window(1100, 800);
    std::printf("window %d x %d, offscreen, software renderer, %d threads\n", window.width(),
        window.height(), QThread::idealThreadCount());

    const auto addBook = [&](int count) -> Book {
        const QString path = sources.filePath(QStringLiteral("book-%1.pdf").arg(count));
        QList<generatedpdf::OutlineEntry> outline;
        for (int page = 0; page < count; page += 10)
            outline.append({ QStringLiteral("Section %1").arg(page / 10 + 1), page, 700 });
        if (!generatedpdf::write(path, generatedpdf::textPages(count, { 612, 792 }, 30), outline))
            qFatal("cannot write %s", qPrintable(path));
        const Book book = env.appState().library().importBook(path, true, std::nullopt);
        env.appState().reload();
        return book;
    };

    // The screen's QML compiled once, as after the first book of a session.
    open(app, engine, addBook(5), window);
    const Opened small = open(app, engine, addBook(6), window);
    std::printf("    6 pages: open -> first page drawn %.0f ms; screen made %.1f ms, %.1f ms of "
                "GUI CPU; longest GUI step until the first page is drawn %.1f ms, after it "
                "%.1f ms; longest 1 ms timer wait %.1f / %.1f ms\n",
        small.drawnMs, small.screenMs, small.screenCpuMs, small.stepToDrawnMs, small.stepAfterMs,
        small.stallToDrawnMs, small.stallAfterMs);

    QList<int> counts{ 100, 1000, 10000 };
    if (qEnvironmentVariableIsSet("BENCH_ONLY"))
        counts = { qEnvironmentVariableIntValue("BENCH_ONLY") };
    for (const int count : counts) {
        const Book book = addBook(count);
        const QString path = *env.appState().library().fileURL(book);
        const int runs = 7;
        QList<double> drawn;
        QList<double> screen;
        QList<double> screenCpu;
        double stepToDrawn = 0;
        double stepAfter = 0;
        double stallToDrawn = 0;
        double stallAfter = 0;
        qsizetype rows = 0;
        for (int run = 0; run < runs; ++run) {
            const Opened opened = open(app, engine, book, window);
            drawn << opened.drawnMs;
            if (qEnvironmentVariableIsSet("BENCH_EACH"))
                std::printf("    open %d: first page drawn %.1f ms, screen made %.1f ms (%.1f ms "
                            "of GUI CPU), longest step %.1f ms until drawn, %.1f ms after; "
                            "timer wait %.1f / %.1f ms\n",
                    run + 1, opened.drawnMs, opened.screenMs, opened.screenCpuMs,
                    opened.stepToDrawnMs, opened.stepAfterMs, opened.stallToDrawnMs,
                    opened.stallAfterMs);
            screen << opened.screenMs;
            screenCpu << opened.screenCpuMs;
            stepToDrawn = std::max(stepToDrawn, opened.stepToDrawnMs);
            stepAfter = std::max(stepAfter, opened.stepAfterMs);
            stallToDrawn = std::max(stallToDrawn, opened.stallToDrawnMs);
            stallAfter = std::max(stallAfter, opened.stallAfterMs);
            rows = opened.outlineRows;
        }
        std::printf("%5d pages (%.1f MB, %lld outline entries), median of %d opens: open -> first "
                    "page drawn %.0f ms (fastest %.0f); screen made (the tap's GUI step) %.1f ms, "
                    "%.1f ms of GUI CPU; longest GUI step (worst of the opens) until the first "
                    "page is drawn %.1f ms, after it %.1f ms; longest 1 ms timer wait %.1f / "
                    "%.1f ms\n",
            count, QFile(path).size() / 1e6, static_cast<long long>(rows), runs, median(drawn),
            *std::min_element(drawn.begin(), drawn.end()), median(screen), median(screenCpu),
            stepToDrawn, stepAfter, stallToDrawn, stallAfter);
    }
    return 0;
}

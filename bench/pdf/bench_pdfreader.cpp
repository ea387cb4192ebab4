// The PDF reader's real screen on generated books of 100, 1,000 and 3,000 text-dense pages
// (offscreen, software renderer): open to first page drawn, and the GUI thread's work per frame
// for a scroll step near the end, a drag-select move, a display-mode change, a zoom step and a
// window resize; then the whole-document search's time and peak memory, and the opening of a
// book of 10,000 tiny pages. Prints only; never fails on a figure.
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "GeneratedPdf.h"
#include "LibraryController.h"
#include "PdfDocument.h"
#include "PdfPageItem.h"
#include "PdfReaderController.h"
#include "PdfTextSearch.h"
#include "ReaderSettings.h"
#include "ShownPdfPages.h"

#include "../support/BenchMeasures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace quillmere;
using benchsupport::ms;
using benchsupport::resetPeak;
using benchsupport::waitFor;

namespace {

// Loads the reader's QML screen on each generated book and drives it with synthetic wheel and
// mouse events, controller calls and resizes. Every such step goes through measure(), which
// charges frames with the CPU time this function reads before and after them, so time spent asleep
// costs nothing. The steps build on each other: the jump near the end comes first, and each later
// step starts from the position and mode the previous one left. Searches run after the view is
// gone, in child processes of this same executable, which report back in one line of text.
double threadCpuMs()
{
    timespec t{};
    // The clock covers the calling thread alone, so render work on other threads is not counted. A
    // reading of 2 s and 500,000,000 ns gives 2500.0 ms.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Resident and peak resident memory of the process, in MB.
double statusMb(const char *field)
{
    const qint64 kilobytes = benchsupport::statusKilobytes(field);
    // A negative reading becomes 0 here; 204,800 kB becomes 200 MB.
    return kilobytes < 0 ? 0 : kilobytes / 1024.0;
}

// Pages of about 6,400 characters; "needle" on every 20th page, so a search goes through all.
QList<generatedpdf::Page> densePages(int count)
{
    static const QStringList words = QStringLiteral(
        "the of and to in is was for on that with as by at from reader page document view "
        "line text layout scale render search memory quill boat river mountain window light "
        "evening morning study garden letter chapter figure table index margin")
                                         .split(u' ');
    // The fixed seed gives the same words on every run, so figures from two runs concern the same
    // pages.
    QRandomGenerator random(20261227);
    QList<generatedpdf::Page> pages;
    pages.reserve(count);
    for (int i = 0; i < count; ++i) {
        generatedpdf::Page page;
        page.fontSize = 8;
        page.left = 40;
        page.top = 60;
        for (int line = 0; line < 64; ++line) {
            QString text = QStringLiteral("%1.%2 ").arg(i + 1).arg(line + 1);
            // Stops at the first word that brings the line to 100 characters. The longest words
            // have 8 letters plus a space, so a line ends up between 100 and 108 characters.
            while (text.size() < 100)
                text += words.at(random.bounded(int(words.size()))) + u' ';
            // "needle" is not in the word list, so the hit count is known beforehand: with 100
            // pages, i is 7, 27, 47, 67 and 87, which makes 5 hits; 3,000 pages make 150.
            if (i % 20 == 7 && line == 30)
                text += QStringLiteral("needle");
            page.lines << text;
        }
        pages.append(page);
    }
    return pages;
}

// The GUI work of one measured action, in ms. If no frame arrives before measure() gives up, all
// three values stay 0.
struct Frames
{
    double first = 0; // GUI work from the action to its first frame
    double worst = 0; // the largest GUI work of any frame until the view settles
    int count = 0;
};

// Runs `action`, then counts the GUI thread's CPU time per frame until the pages shown are
// drawn and no frame came for 150 ms.
Frames measure(QQuickView &view, const std::function<void()> &action)
{
    Frames frames;
    // CPU reading at the end of the previous frame, or just before the action for the first one.
    double mark = 0;
    double own = 0; // the benchmark's own checks, left out of the frames
    QElapsedTimer quiet;
    const QMetaObject::Connection connection = QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            const double now = threadCpuMs();
            // With mark at 100 ms, now at 112 ms and 2 ms spent in checks, the frame is charged 10
            // ms.
            const double work = now - mark - own;
            if (frames.count == 0)
                frames.first = work;
            frames.worst = std::max(frames.worst, work);
            if (qEnvironmentVariableIsSet("BENCH_FRAMES"))
                std::printf("    frame %d: %.1f ms\n", frames.count + 1, work);
            ++frames.count;
            mark = now;
            // The checks' time has just been subtracted; kept, it would be taken off the next
            // frame as well.
            own = 0;
            quiet.restart();
        },
        Qt::DirectConnection);
    // The thread sleeps between events; a check every 10 ms sees when the view has settled.
    QEventLoop loop;
    QTimer check;
    QElapsedTimer limit;
    limit.start();
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        const double start = threadCpuMs();
        // quiet restarts at each frame, so a slow render that delivers its image later still
        // extends the measurement. The page test comes last because it walks the whole item tree.
        const bool settled = frames.count > 0 && quiet.elapsed() > 150 && shownPagesDrawn(view);
        own += threadCpuMs() - start;
        // After 30 s the wait ends even if the view never settles, and the figures gathered so far
        // are returned.
        if (settled || limit.elapsed() > 30000)
            loop.quit();
    });
    // Taken immediately before the action, so the action's own handling is part of the first
    // frame.
    mark = threadCpuMs();
    quiet.start();
    action();
    view.contentItem()->update();
    check.start(10);
    loop.exec();
    // The slot refers to local variables of this function, so it must not outlive the call.
    QObject::disconnect(connection);
    return frames;
}

// Sends one wheel event to the middle of the window; 120 is one notch and a negative delta scrolls
// down. sendEvent delivers before it returns, so the handling falls inside the caller's
// measurement.
void wheel(QQuickView &view, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF at(view.width() / 2.0, view.height() / 2.0);
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &event);
}

// A move names no button as its cause and carries the held ones in `buttons`; a press or release
// names the left button. For a release, pass NoButton as `buttons`, since nothing is held
// afterwards.
void mouse(QQuickView &view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, view.mapToGlobal(at),
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

// The controller belongs to the view's object tree, so the pointer dies with the view. It stays
// null when the screen did not load.
struct Opened
{
    std::unique_ptr<QQuickView> view;
    PdfReaderController *controller = nullptr;
    double drawnMs = 0;
};

// Shows a book in a new window and times it up to the first frame that contains finished pages.
// The engine is shared between calls, which is what lets the warm-up book spare the later ones the
// QML compilation.
Opened open(QQmlEngine &engine, const Book &book, QSize size)
{
    Opened opened;
    opened.view = std::make_unique<QQuickView>(&engine, nullptr);
    QQuickView &view = *opened.view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(size);
    QElapsedTimer timer;
    qint64 lastSwap = 0;
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view, [&] { lastSwap = timer.nsecsElapsed(); },
        Qt::DirectConnection);
    // The tap: the shelf makes the reader's screen with the book's map and shows it.
    timer.start();
    // Has to come before setSource, which creates the root object with these properties.
    view.setInitialProperties({ { "book", LibraryController::bookMap(book) } });
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/pdfreader/PDFReaderView.qml")));
    // The caller recognises this case by the null controller.
    if (view.status() != QQuickView::Ready)
        return opened;
    view.show();
    opened.controller = view.rootObject()->findChild<PdfReaderController *>();
    waitFor([&] { return shownPagesDrawn(view); });
    // The pages can be ready before they have been presented, so the time is taken from the first
    // swap after this moment: ready at 120 ms and swapped at 130 ms gives 130 ms.
    const qint64 drawnAt = timer.nsecsElapsed();
    waitFor([&] { return lastSwap > drawnAt; });
    opened.drawnMs = lastSwap / 1e6;
    return opened;
}

} // namespace

// In a process of its own: open the document, then search it (or, for comparison, read and keep
// every page's text as the search once did), and print the time and the peak above the open
// document.
int searchChild(const QString &mode, const QString &path)
{
    PdfDocument::OpenResult opened = PdfDocument::open(path);
    if (opened.status != PdfDocument::OpenStatus::opened)
        return 1;
    // Read after the document is open, so its own memory is not charged to the search.
    const double before = statusMb("VmRSS:");
    // Without this, the peak could still be one reached while opening the document.
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    qsizetype found = 0;
    if (mode == QLatin1String("--search")) {
        found = PdfTextSearch::find(*opened.document, QStringLiteral("needle")).hits.size();
    } else {
        for (int page = 0; page < opened.document->pageCount(); ++page)
            found += opened.document->pageText(page)->text.count(QStringLiteral("needle"));
    }
    // The parent splits this line at its spaces and expects exactly four fields in this order:
    // time, hits, peak above the baseline, baseline.
    std::printf(
        "%.0f %lld %.1f %.1f\n", ms(timer), qlonglong(found), statusMb("VmHWM:") - before, before);
    return 0;
}

int main(int argc, char *argv[])
{
    // The prefix matches both child modes. This comes before any GUI setup because the child needs
    // no window and its memory is being measured.
    if (argc == 3 && QByteArray(argv[1]).startsWith("--search")) {
        QCoreApplication app(argc, argv);
        return searchChild(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    }
    // Both variables must be set before QGuiApplication is constructed, which picks the platform;
    // values already in the environment win.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QUICK_BACKEND").isEmpty())
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    AppTestEnvironment &env = AppTestEnvironment::instance();
    ReaderSettings::useSharedStore(&env.defaults());
    // Declared before every view, so it is destroyed after them.
    QQmlEngine engine;
    env.registerWith(engine);
    QTemporaryDir sources;
    const QSize window(1100, 800);
    std::printf("window %d x %d, offscreen, software renderer, %d threads\n", window.width(),
        window.height(), QThread::idealThreadCount());

    // Writes the PDF, imports it into the library and reloads the state; a failed write ends the
    // program.
    const auto addBook = [&](const QString &name, const QList<generatedpdf::Page> &pages) {
        const QString path = sources.filePath(name);
        if (!generatedpdf::write(path, pages))
            qFatal("cannot write %s", qPrintable(path));
        const Book book = env.appState().library().importBook(path, true, std::nullopt);
        env.appState().reload();
        return book;
    };

    // The screen's QML compiled once, as after the first book of a session.
    {
        const Book warm = addBook(QStringLiteral("warm.pdf"), generatedpdf::textPages(5));
        Opened opened = open(engine, warm, window);
    }

    QList<int> sizes{ 100, 1000, 3000 };
    if (qEnvironmentVariableIsSet("BENCH_ONLY"))
        sizes = { qEnvironmentVariableIntValue("BENCH_ONLY") };
    for (const int count : sizes) {
        const Book book = addBook(QStringLiteral("dense-%1.pdf").arg(count), densePages(count));
        const QString path = *env.appState().library().fileURL(book);
        std::printf("\n%d pages (%.1f MB):\n", count, QFile(path).size() / 1e6);
        Opened opened = open(engine, book, window);
        if (!opened.controller) {
            std::fprintf(stderr, "the reader's screen did not load\n");
            return 1;
        }
        QQuickView &view = *opened.view;
        PdfReaderController &controller = *opened.controller;
        std::printf("  open -> first page drawn: %.0f ms\n", opened.drawnMs);

        const auto print = [&](const char *what, const Frames &f) {
            std::printf(
                "  %-34s first frame %5.1f ms, worst frame %5.1f ms of GUI work (%d frames)\n",
                what, f.first, f.worst, f.count);
        };
        // The result is dropped: measure() serves here to wait until the pages at the new position
        // are drawn, so the scroll step starts from a settled view.
        measure(view, [&] { controller.jumpToPage(count - 6); });
        print("scroll step near the end:", measure(view, [&] { wheel(view, -120); }));
        const QPointF from(300, 200);
        mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Press and first move stay outside the measurement, so the next move extends a drag
        // already under way.
        mouse(view, QEvent::MouseMove, QPointF(400, 300), Qt::LeftButton);
        print("drag-select move:", measure(view, [&] {
            mouse(view, QEvent::MouseMove, QPointF(700, 500), Qt::LeftButton);
        }));
        mouse(view, QEvent::MouseButtonRelease, QPointF(700, 500), Qt::NoButton);
        print("display mode -> 双页连续:", measure(view, [&] { controller.setDisplayMode(3); }));
        print("display mode -> 单页:", measure(view, [&] { controller.setDisplayMode(0); }));
        print("display mode -> 连续滚动:", measure(view, [&] { controller.setDisplayMode(1); }));
        print("zoom step (Ctrl+wheel):",
            measure(view, [&] { wheel(view, 120, Qt::ControlModifier); }));
        // From 1100 x 800 to 980 x 740.
        print("window resize:", measure(view, [&] { view.resize(window - QSize(120, 60)); }));
        // Shows whether the steps really ran near the end: for 100 pages, an index of 92 or more
        // passes. A miss is only noted in the output.
        const bool atEnd = controller.currentPage() >= count - 8;
        std::printf("  page reported near the end: %d of %d%s\n", controller.currentPage() + 1,
            count, atEnd ? "" : " (not near the end!)");
        if (count == 3000) {
            const QString shot = QStringLiteral(QUILLMERE_SCREENSHOTS "/pdf-bench-3000-pages.png");
            view.grabWindow().save(shot);
            std::printf("  screen grabbed: %s\n", qPrintable(shot));
        }
        // From here on `view` and `controller` refer to destroyed objects.
        opened.view.reset();
        QCoreApplication::processEvents();

        for (const char *mode : { "--search", "--search-kept" }) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), { QLatin1String(mode), path });
            child.waitForFinished(600000);
            const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
            // A child that failed to start or to open the document prints nothing, which splits
            // into a single empty field; the other mode is still tried.
            if (f.size() != 4) {
                std::printf("  search %s failed\n", mode);
                continue;
            }
            std::printf("  %s %s ms, %s hits, peak %s MB above the open document (%s MB)\n",
                QByteArray(mode) == "--search" ? "whole-document search:"
                                               : "for comparison, every page's text kept:",
                f[0].constData(), f[1].constData(), f[2].constData(), f[3].constData());
        }
    }

    QList<generatedpdf::Page> tiny = generatedpdf::textPages(10000, QSizeF(72, 72), 1);
    for (generatedpdf::Page &page : tiny) {
        page.fontSize = 6;
        // The dense pages' left edge of 40 would leave only 32 of this page's 72 points of width.
        page.left = 4;
        page.top = 20;
    }
    const Book many = addBook(QStringLiteral("tiny-10000.pdf"), tiny);
    Opened opened = open(engine, many, window);
    std::printf("\n10000 tiny pages: open -> first page drawn: %.0f ms\n", opened.drawnMs);
    return 0;
}

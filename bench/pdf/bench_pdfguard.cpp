// Pages that would take very long to draw: a tiny file whose image declares 100000 x 100000
// pixels, and a page filled over 20,000 times. Prints how long closing a renderer takes while
// such a page is being drawn, the import scan of the tiny file, and a normal page's render
// beside them. Prints only; never fails on a figure.
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "BookMetadataExtractor.h"
#include "GeneratedPdf.h"
#include "LibraryController.h"
#include "PdfDocument.h"
#include "PdfPageItem.h"
#include "PdfPageRenderer.h"
#include "PdfReaderController.h"
#include "PdfRenderCost.h"
#include "ReaderSettings.h"
#include "ShownPdfPages.h"

#include "../support/BenchMeasures.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

using namespace quillmere;
using benchsupport::ms;

namespace {

// Starts a render of page 1 at 2x, lets it run for a while, then times the renderer's end.
double closeWhileRendering(const QString &path, int runningMs)
{
    // Held by pointer so that reset() below runs the destructor at a chosen moment, right after
    // the timer starts.
    auto renderer = std::make_unique<PdfPageRenderer>(path);
    // The future is kept outside the renderer, so it can still be asked about the render once the
    // renderer is gone.
    QFuture<QImage> render = renderer->render(0, 2.0);
    QThread::msleep(runningMs);
    QElapsedTimer timer;
    timer.start();
    renderer.reset();
    const double closed = ms(timer);
    std::printf("    (the render %s when the renderer closed)\n",
        render.isFinished() ? "had finished" : "was still running");
    return closed;
}

// Opens the book in the reader's real screen, waits until its first page is being drawn, lets
// the render run for a while and times closing the reader: the controller's close and the
// screen's end.
void closeReader(QQmlEngine &engine, const Book &book, const char *what, bool print = true)
{
    auto view = std::make_unique<QQuickView>(&engine, nullptr);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(1100, 800);
    // Must come before setSource, which creates the root object with these properties.
    view->setInitialProperties({ { "book", LibraryController::bookMap(book) } });
    view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/pdfreader/PDFReaderView.qml")));
    view->show();
    auto *controller = view->rootObject()->findChild<PdfReaderController *>();
    // Either state ends the wait: a quick page may have its image before a check ever sees it
    // rendering. The items are collected anew at each check, since the screen makes them as it
    // loads.
    benchsupport::waitFor([&] {
        const QList<PdfPageItem *> pages = pageItems(view->contentItem());
        return std::any_of(pages.begin(), pages.end(),
            [](PdfPageItem *page) { return page->rendering() || page->hasImage(); });
    });
    bool drawn = false;
    QElapsedTimer running;
    running.start();
    benchsupport::waitFor([&] { return running.elapsed() > 300; });
    // Looked up before the close, because the page items go with the view. One page with an image
    // is enough for the "already drawn" label.
    for (PdfPageItem *page : pageItems(view->contentItem()))
        drawn = drawn || page->hasImage();
    QElapsedTimer timer;
    timer.start();
    // The controller belongs to the view's object tree, so it has to be closed first; after
    // view.reset() the pointer dangles.
    controller->close();
    view.reset();
    if (print)
        std::printf("  %s: %.1f ms (first page %s)\n", what, ms(timer),
            drawn ? "already drawn" : "still being drawn");
}

} // namespace

// In a process of its own: starts drawing the page, then leaves main while it is drawn.
int exitWhileRendering(const QString &path)
{
    // Local to this function, so the renderer's end falls between the printed word and the
    // process's exit, within the span timeExit measures.
    PdfPageRenderer renderer(path);
    QFuture<QImage> render = renderer.render(0, 2.0);
    QThread::msleep(300);
    std::printf("leaving\n");
    // Stdout is a pipe here and so buffered; without the flush the word would reach the parent
    // only at exit, and its timer would start too late.
    std::fflush(stdout);
    // Worked out before the locals are destroyed: 0 means the page was still being drawn, 1 that
    // it was done and the exit had no render to cut short.
    return render.isFinished() ? 1 : 0;
}

// Runs this program again with --exit and times it from its first output to its end, which leaves
// out start-up and the 300 ms of drawing. Gives -1 if the child prints nothing within 30 seconds
// or ends without output.
double timeExit(const QString &path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--exit"), path });
    if (!child.waitForReadyRead(30000))
        return -1;
    QElapsedTimer timer;
    timer.start();
    child.waitForFinished(120000);
    return ms(timer);
}

int main(int argc, char *argv[])
{
    // Handled first, so that the child makes no test files and no library. It inherits the
    // environment variables that the parent sets below.
    if (argc == 3 && QByteArray(argv[1]) == "--exit") {
        QGuiApplication app(argc, argv);
        return exitWhileRendering(QString::fromLocal8Bit(argv[2]));
    }
    // Set before the application object, which picks its platform plugin when constructed. A value
    // already given from outside is kept.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QUICK_BACKEND").isEmpty())
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    const QString huge = folder.filePath(QStringLiteral("declared-image.pdf"));
    const QString fills = folder.filePath(QStringLiteral("fills.pdf"));
    const QString text = folder.filePath(QStringLiteral("text.pdf"));
    generatedpdf::writeBytes(huge, generatedpdf::declaredImage(100000, 100000));
    generatedpdf::writeBytes(fills, generatedpdf::repeatedFills(20000));
    generatedpdf::write(text, generatedpdf::textPages(20, { 612, 792 }, 40));
    std::printf("declared-image PDF: %lld bytes, its image 100000 x 100000 pixels\n",
        static_cast<long long>(QFileInfo(huge).size()));

    {
        PdfDocument::OpenResult opened = PdfDocument::open(text);
        QElapsedTimer timer;
        timer.start();
        const QImage image = opened.document->renderPage(0, 2.0);
        std::printf("normal page (40 lines of text) at 2x, %dx%d: %.1f ms\n", image.width(),
            image.height(), ms(timer));
        PdfRenderCost cost(text);
        // One call goes untimed, so what the first may set up stays out of the average. The loop
        // then covers pages 1 to 10, ten calls, hence the division by 10.
        cost.imagePixels(0, 1e9, {});
        timer.restart();
        for (int page = 1; page < 11; ++page)
            cost.imagePixels(page, 1e9, {});
        std::printf(
            "  of which weighing its images before drawing: %.2f ms a page\n", ms(timer) / 10);
        timer.restart();
        const ExtractedBookMetadata scanned = BookMetadataExtractor::extract(text, BookFormat::pdf);
        std::printf("import scan of that book: %.1f ms, %s\n", ms(timer),
            scanned.coverJPEGData ? "its page as the cover" : "default cover");
    }
    {
        PdfDocument::OpenResult opened = PdfDocument::open(huge);
        QElapsedTimer timer;
        timer.start();
        // Any outcome other than blank is printed as drawn.
        const PdfRender render = opened.document->render(0, 2.0, PdfRenderBudget());
        std::printf("declared-image page at 2x: %.1f ms, %s\n", ms(timer),
            render.outcome == PdfRender::Outcome::blank ? "drawn blank" : "drawn");
        timer.restart();
        const ExtractedBookMetadata scanned = BookMetadataExtractor::extract(huge, BookFormat::pdf);
        std::printf("import scan of the declared-image PDF: %.1f ms, %s, title %s\n", ms(timer),
            scanned.coverJPEGData ? "its page as the cover" : "default cover",
            scanned.title ? qPrintable(*scanned.title) : "absent");
    }
    std::printf("closing a renderer 300 ms into a render:\n");
    // The argument is worked out before printf runs, so the note on the render's state appears
    // above the figure it belongs to.
    std::printf("  declared-image page: %.1f ms\n", closeWhileRendering(huge, 300));
    std::printf("  page filled 20,000 times: %.1f ms\n", closeWhileRendering(fills, 300));

    AppTestEnvironment &env = AppTestEnvironment::instance();
    ReaderSettings::useSharedStore(&env.defaults());
    QQmlEngine engine;
    env.registerWith(engine);
    const auto addBook = [&](const QString &path) {
        const Book book = env.appState().library().importBook(path, true, std::nullopt);
        env.appState().reload();
        return book;
    };
    const Book textBook = addBook(text);
    const Book hugeBook = addBook(huge);
    const Book fillsBook = addBook(fills);
    // The engine is shared by all four runs and keeps the screen's compiled QML, so the first-time
    // cost falls on this unprinted one.
    closeReader(engine, textBook, "warm-up", false);
    std::printf("closing the reader's screen 300 ms after its first page began to draw:\n");
    closeReader(engine, textBook, "normal book");
    closeReader(engine, hugeBook, "declared-image PDF");
    closeReader(engine, fillsBook, "page filled 20,000 times");

    std::printf("the program's exit 300 ms into drawing the page filled 20,000 times: %.1f ms\n",
        timeExit(fills));

    {
        // Drawn with no renderer to close, as a measure for the closes above: how long the page
        // takes when left alone.
        PdfDocument::OpenResult opened = PdfDocument::open(fills);
        QElapsedTimer timer;
        timer.start();
        const PdfRender render = opened.document->render(0, 2.0, PdfRenderBudget());
        std::printf("page filled 20,000 times at 2x, left to finish: %.1f ms, %s\n", ms(timer),
            render.outcome == PdfRender::Outcome::blank ? "drawn blank (over time)" : "drawn");
    }
    return 0;
}

// Pages that would take very long to draw: a tiny file whose image declares 100000 x 100000
// pixels, and a page filled over 20,000 times. Prints how long closing a renderer takes while
// such a page is being drawn, the import scan of the tiny file, and a normal page's render
// beside them. Prints only; never fails on a figure.
#include "BookMetadataExtractor.h"
#include "GeneratedPdf.h"
#include "PdfDocument.h"
#include "PdfPageRenderer.h"

#include "../support/BenchMeasures.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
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
    auto renderer = std::make_unique<PdfPageRenderer>(path);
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

} // namespace

int main(int argc, char *argv[])
{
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
        timer.restart();
        const ExtractedBookMetadata scanned = BookMetadataExtractor::extract(text, BookFormat::pdf);
        std::printf("import scan of that book: %.1f ms, %s\n", ms(timer),
            scanned.coverJPEGData ? "its page as the cover" : "default cover");
    }
    {
        PdfDocument::OpenResult opened = PdfDocument::open(huge);
        QElapsedTimer timer;
        timer.start();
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
    std::printf("  declared-image page: %.1f ms\n", closeWhileRendering(huge, 300));
    std::printf("  page filled 20,000 times: %.1f ms\n", closeWhileRendering(fills, 300));
    {
        PdfDocument::OpenResult opened = PdfDocument::open(fills);
        QElapsedTimer timer;
        timer.start();
        const PdfRender render = opened.document->render(0, 2.0, PdfRenderBudget());
        std::printf("page filled 20,000 times at 2x, left to finish: %.1f ms, %s\n", ms(timer),
            render.outcome == PdfRender::Outcome::blank ? "drawn blank (over time)" : "drawn");
    }
    return 0;
}

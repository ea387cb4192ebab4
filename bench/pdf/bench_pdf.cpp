// Opens the bundled sample PDF (or the file named on the command line), renders its first page at
// the sizes the reading view asks for, reads its page text and searches it, and prints the times.
// Prints only; never fails on a figure.
#include "PdfDocument.h"
#include "PdfPageRenderer.h"
#include "PdfTextSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

using namespace quillmere;

namespace {

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString path
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUILLMERE_SAMPLE_PDF);
    QElapsedTimer timer;
    timer.start();
    PdfDocument::OpenResult opened = PdfDocument::open(path);
    if (opened.status != PdfDocument::OpenStatus::opened) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    const PdfDocument &document = *opened.document;
    std::printf("open: %.1f ms, %d pages\n", milliseconds(timer), document.pageCount());

    for (const double scale : { 1.0, 2.0, 4.0 }) {
        timer.restart();
        const QImage image = document.renderPage(0, scale);
        std::printf("render page 1 at %.0fx (%dx%d): %.1f ms\n", scale, image.width(),
            image.height(), milliseconds(timer));
    }

    PdfPageRenderer renderer(path);
    timer.restart();
    QList<QFuture<QImage>> renders;
    for (int page = 0; page < document.pageCount(); ++page)
        renders << renderer.render(page, 2.0);
    for (QFuture<QImage> &render : renders)
        render.waitForFinished();
    std::printf("render every page at 2x on the pool: %.1f ms\n", milliseconds(timer));

    timer.restart();
    qsizetype characters = 0;
    for (int page = 0; page < document.pageCount(); ++page)
        characters += document.pageText(page)->text.size();
    std::printf("page text of every page: %.1f ms, %lld characters\n", milliseconds(timer),
        static_cast<long long>(characters));

    timer.restart();
    const auto outcome = PdfTextSearch::findInFile(path, QStringLiteral("天下"));
    std::printf("search in a document of its own: %.1f ms, %lld hits\n", milliseconds(timer),
        static_cast<long long>(outcome.hits.size()));
    return 0;
}

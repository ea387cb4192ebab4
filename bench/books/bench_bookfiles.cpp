// Open, metadata and cover of a 300-page PDF and a 5 MB EPUB, beside pdftoppm on the same PDF.
// Prints median times; run it by hand: build/bench/books/bench_bookfiles

#include "books/BookMetadataExtractor.h"

#include "EpubFixture.h"
#include "Publication.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace quillmere;

namespace {

// Writes a synthetic PDF and a synthetic EPUB into a temporary directory, then times the project's
// own extractors on them and prints one figure after another. Both books come from formulas and
// fixed seeds, so each run of the program measures the same content. Every figure goes through
// medianMs, which takes the work as a callback. pdftoppm is measured the same way if it is
// installed, and main returns 1 only when a book cannot be written.
constexpr int runs = 15;

// Calls the work sixteen times and times the last fifteen, which keeps first-time set-up out of
// the result. In the sorted list, index 15 / 2 = 7 has seven times on either side, so a single
// stalled run hardly moves it.
double medianMs(const std::function<void()> &work)
{
    work(); // warm caches and plugins
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// Gives a page 48 lines of text and 40 filled bars. The quote operator moves down by the 14 units
// set with TL before it draws, so the first line sits at 780 - 14 = 766 and the last at 780 - 48 *
// 14 = 108.
QByteArray pageContent(int page)
{
    QByteArray content = "BT /F1 11 Tf 14 TL 56 780 Td\n";
    for (int line = 0; line < 48; ++line)
        content += "(Page " + QByteArray::number(page + 1) + ", line " + QByteArray::number(line)
            + ": the quick brown fox jumps over the lazy dog, again and again.) '\n";
    content += "ET\n";
    for (int i = 0; i < 40; ++i)
        content += QByteArray::number(0.02 * i) + " 0.3 0.6 rg " + QByteArray::number(40 + i * 12)
            + " 40 10 " + QByteArray::number(20 + i * 3) + " re f\n";
    return content;
}

bool writePdf(const QString &path, int pages)
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // Notes the offset before appending the body, then uses the new length of offsets as the
    // object's number. Numbers thus follow call order, and the references written below hold only
    // while the calls keep that order.
    auto object = [&](const QByteArray &body) {
        offsets << out.size();
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    // 1 catalog, 2 pages, 3 font, then page and content pairs.
    QByteArray kids;
    // Page i is object 4 + 2 * i and its content is the next number: page 0 is 4 and 5, page 299
    // is 602 and 603.
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i) {
        const QByteArray content = pageContent(i);
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 "
               "3 0 R >> >> /Contents "
            + QByteArray::number(5 + 2 * i) + " 0 R >>");
        // Length counts the content alone, without the line break added before endstream.
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
            + "\nendstream");
    }
    const qsizetype xref = out.size();
    // The table has one entry more than there are objects, for the free object 0. An entry must be
    // exactly 20 bytes, hence the padding to ten digits and the space before the line break.
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1)
        + " /Root 1 0 R /Info << /Title (  Benchmark  ) /Author (Bench) >> >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

// Red and green are ramps that wrap at 256, while blue is random for each pixel. That noise leaves
// JPEG little to compress, so the cover file stays large.
QByteArray noisyJpeg(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, int(random.bounded(256)));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

bool writeEpub(const QString &path)
{
    EpubFixture epub;
    epub.addContainer();
    QByteArray manifest
        = "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
          "properties=\"nav\"/><item id=\"cover\" href=\"cover.jpg\" "
          "media-type=\"image/jpeg\" properties=\"cover-image\"/>";
    QByteArray spine = "<spine>";
    QByteArray toc = "<nav epub:type=\"toc\"><ol>";
    QRandomGenerator random(11);
    for (int chapter = 0; chapter < 22; ++chapter) {
        const QByteArray id = "c" + QByteArray::number(chapter);
        manifest += "<item id=\"" + id + "\" href=\"text/" + id
            + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        toc += "<li><a href=\"text/" + id + ".xhtml\">第" + QByteArray::number(chapter + 1)
            + "章</a></li>";
        QString text;
        // The characters run from U+4E00 to U+59B7 and take three bytes each in UTF-8, so a
        // chapter holds 120,000 bytes of text and the 22 chapters 2.64 MB.
        for (int i = 0; i < 40000; ++i)
            text += QChar(char16_t(0x4e00 + random.bounded(3000)));
        epub.add("OEBPS/text/" + id + ".xhtml", xhtmlPage(text.toUtf8()));
    }
    spine += "</spine>";
    toc += "</ol></nav>";
    epub.add("OEBPS/content.opf",
        packageDocument("3.0",
            "<dc:identifier id=\"uid\">bench</dc:identifier><dc:title>基准</dc:title>"
            "<dc:creator>甲</dc:creator><dc:creator>乙</dc:creator>",
            manifest, spine));
    epub.add("OEBPS/nav.xhtml", navDocument(toc));
    epub.add("OEBPS/cover.jpg", noisyJpeg(QSize(1600, 2400)));
    return epub.write(path);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString pdfPath = dir.filePath(QStringLiteral("book.pdf"));
    const QString epubPath = dir.filePath(QStringLiteral("book.epub"));
    if (!writePdf(pdfPath, 300) || !writeEpub(epubPath)) {
        std::fprintf(stderr, "cannot write the benchmark books\n");
        return 1;
    }
    std::printf("PDF  %d pages, %.1f MB; EPUB %.1f MB; median of %d runs\n", 300,
        QFileInfo(pdfPath).size() / 1e6, QFileInfo(epubPath).size() / 1e6, runs);

    // A missing cover prints a warning on each call of the work, but the timing goes on.
    const double pdfMs = medianMs([&] {
        if (!BookMetadataExtractor::extractPDF(pdfPath).coverJPEGData)
            std::fprintf(stderr, "PDF gave no cover\n");
    });
    std::printf("PDF  open + metadata + cover:       %8.2f ms\n", pdfMs);

    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (!pdftoppm.isEmpty()) {
        const QString prefix = dir.filePath(QStringLiteral("page"));
        // The tool's time includes starting its process, and it renders just the first page. The
        // ratio printed below is above 1 when the extractor is slower: 30 ms against 20 ms gives
        // 1.50.
        const double toolMs = medianMs([&] {
            QProcess::execute(pdftoppm,
                { QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                    QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                    QStringLiteral("-jpeg"), pdfPath, prefix });
        });
        std::printf("pdftoppm -r 72 -f 1 -l 1 -jpeg:     %8.2f ms  (ours / pdftoppm = %.2f)\n",
            toolMs, pdfMs / toolMs);
    } else {
        std::printf("pdftoppm not found\n");
    }

    const double openMs = medianMs([&] { Publication::open(epubPath); });
    std::printf("EPUB open:                          %8.2f ms\n", openMs);
    const double epubMs = medianMs([&] {
        if (!BookMetadataExtractor::extractEPUB(epubPath).coverJPEGData)
            std::fprintf(stderr, "EPUB gave no cover\n");
    });
    std::printf("EPUB open + metadata + cover:       %8.2f ms\n", epubMs);
    return 0;
}

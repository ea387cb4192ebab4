// Opening a large EPUB and searching all of it: a book of 300 chapters of about 20 KB each.
#include "EpubFixture.h"
#include "Publication.h"
#include "PublicationPositions.h"
#include "PublicationSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace quillmere;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    constexpr int chapters = 300;
    QByteArray manifest;
    QByteArray spine;
    EpubFixture epub;
    epub.addContainer();
    const QByteArray paragraph
        = "<p>予独爱莲之出淤泥而不染，濯清涟而不妖，中通外直，不蔓不枝，香远益清。</p>";
    for (int i = 0; i < chapters; ++i) {
        const QByteArray id = "c" + QByteArray::number(i);
        manifest += "<item id=\"" + id + "\" href=\"" + id
            + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        epub.add("OEBPS/" + id + ".xhtml",
            "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>" + paragraph.repeated(200)
                + "</body></html>");
    }
    epub.add("OEBPS/content.opf",
        packageDocument("3.0", "<dc:identifier id=\"uid\">x</dc:identifier><dc:title>书</dc:title>",
            manifest, "<spine>" + spine + "</spine>"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.epub"));
    if (!epub.write(path))
        return 1;

    QElapsedTimer timer;
    timer.start();
    std::shared_ptr<const Publication> publication = Publication::open(path);
    const qint64 opened = timer.nsecsElapsed();
    const PublicationPositions positions = PublicationPositions::of(*publication);
    const qint64 positioned = timer.nsecsElapsed();
    PublicationSearch search(publication, QStringLiteral("清涟"));
    qint64 firstPage = 0;
    qsizetype hits = 0;
    while (const auto page = search.nextPage()) {
        if (!firstPage)
            firstPage = timer.nsecsElapsed();
        hits += page->size();
    }
    const qint64 searched = timer.nsecsElapsed();
    std::printf("open %d chapters: %.1f ms\npositions (%lld units): %.1f ms\n"
                "first search page: %.1f ms\nwhole search (%lld hits): %.1f ms\n",
        chapters, opened / 1e6, static_cast<long long>(positions.totalWeight()),
        (positioned - opened) / 1e6, (firstPage - positioned) / 1e6, static_cast<long long>(hits),
        (searched - positioned) / 1e6);
    return 0;
}

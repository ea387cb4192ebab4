/*
 * Checks what is read from book files for the shelf: the cover scaled to a JPEG, the title and the
 * author, and the errors of opening an EPUB. PDFs are fixtures or generated, while EPUBs are put
 * together in memory and written to a temporary folder. extract() answers a file it can't open
 * with absent fields, whereas openPublication() throws an EPUBServiceError. In the tables an empty
 * string or size means absent, and the test bodies compare presence as well as value, so an empty
 * title that counts as present fails.
 */
#include "books/BookMetadataExtractor.h"
#include "books/EPUBService.h"
#include "books/EPUBServiceError.h"

#include "EpubFixture.h"
#include "GeneratedPdf.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmere;

// Lets the enum be a column of a data table. It has to stand outside any namespace.
Q_DECLARE_METATYPE(EPUBServiceError::Kind)

namespace {

QString pdf(const QString &name)
{
    return QStringLiteral(QUILLMERE_PDF_FIXTURES "/") + name;
}

// Encodes in memory, so a picture can go into an EPUB without a file of its own. The format keeps
// alpha, which the transparent cover needs.
QByteArray png(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// JPEG is lossy and may bring 255 back a little lower, so each channel is given some room.
bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245;
}

// An EPUB 3 book with this metadata, maybe a cover item and a picture at OEBPS/cover.png.
EpubFixture book(const QByteArray &creators, const QByteArray &coverItem = QByteArray(),
    const QByteArray &coverData = QByteArray(),
    const QByteArray &title = "<dc:title>  书名 \n</dc:title>")
{
    // The default title has blanks and a newline around it, so a test that expects 书名 also checks
    // the trimming.
    EpubFixture epub;
    epub.addContainer();
    epub.add("OEBPS/content.opf",
        packageDocument("3.0", "<dc:identifier id=\"uid\">x</dc:identifier>" + title + creators,
            "<item id=\"c1\" href=\"c1.xhtml\" "
            "media-type=\"application/xhtml+xml\"/>"
                + coverItem,
            "<spine><itemref idref=\"c1\"/></spine>"));
    epub.add("OEBPS/c1.xhtml", xhtmlPage("一"));
    // Manifest links are relative to content.opf, so href cover.png means this path. With no data
    // the entry is left out.
    if (!coverData.isEmpty())
        epub.add("OEBPS/cover.png", coverData);
    return epub;
}

// The EPUB 3 way to mark a cover, by a property on the manifest item.
const QByteArray coverImageItem
    = "<item id=\"cv\" href=\"cover.png\" media-type=\"image/png\" properties=\"cover-image\"/>";

} // namespace

class BookMetadataTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The data functions write several books before the first row runs, so each file needs a name
    // of its own.
    int m_serial = 0;

    // Returns a value, so QVERIFY can't be used in it. A fixture that can't be written ends the
    // whole run.
    QString write(const EpubFixture &epub)
    {
        const QString path = m_dir.filePath(QStringLiteral("b%1.epub").arg(++m_serial));
        if (!epub.write(path))
            qFatal("cannot write fixture");
        return path;
    }

private slots:
    void coverSizes_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("cover"); // empty: no cover

        // The longer side is brought to 640 and the other follows: 480 * 640 / 680 = 451.8,
        // rounded to 452.
        QTest::newRow("PDF thumbnail") << QSize(480, 680) << QSize(452, 640);
        // 1600 * 640 / 2400 = 426.7, rounded to 427.
        QTest::newRow("large EPUB cover") << QSize(1600, 2400) << QSize(427, 640);
        QTest::newRow("small: never enlarged") << QSize(300, 400) << QSize(300, 400);
        QTest::newRow("exactly the bound") << QSize(640, 640) << QSize(640, 640);
        QTest::newRow("landscape") << QSize(2000, 1000) << QSize(640, 320);
        // 1 * 640 / 5000 = 0.13 would round to no width at all, so each side is kept at one pixel
        // or more.
        QTest::newRow("thin: raised to one") << QSize(1, 5000) << QSize(1, 640);
        QTest::newRow("flat: raised to one") << QSize(5000, 1) << QSize(640, 1);
        // 1280 * 640 / 1281 is just over 639.5, so the width goes up to 640 and equals the height.
        QTest::newRow("half rounds away from zero") << QSize(1280, 1281) << QSize(640, 640);
        QTest::newRow("no area") << QSize(0, 0) << QSize();
        QTest::newRow("no width") << QSize(0, 10) << QSize();
    }
    void coverSizes()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, cover);
        QImage source;
        // For a size without area the image stays null, and makeCoverJPEG() has to answer that
        // with no cover.
        if (!image.isEmpty()) {
            source = QImage(image, QImage::Format_RGB32);
            source.fill(Qt::darkBlue);
        }
        const std::optional<QByteArray> jpeg = BookMetadataExtractor::makeCoverJPEG(source, 640);
        QCOMPARE(jpeg.has_value(), !cover.isEmpty());
        if (jpeg) {
            // The two bytes every JPEG begins with.
            QVERIFY(jpeg->startsWith("\xff\xd8"));
            // Decoded again, so the size comes from the picture itself and not from the
            // calculation.
            QCOMPARE(QImage::fromData(*jpeg, "jpeg").size(), cover);
        }
        // The calculation alone must agree with the encoded picture. For no area it gives the
        // default QSize(), which is -1 by -1 and not 0 by 0.
        QCOMPARE(BookMetadataExtractor::coverSize(image, 640), cover);
    }

    // JPEG has no alpha, and a transparent pixel has black beneath it, so without a white ground
    // the cover would come out black.
    void transparentImagesBecomeWhite()
    {
        QImage clear(200, 300, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        const auto jpeg = BookMetadataExtractor::makeCoverJPEG(clear, 640);
        QVERIFY(jpeg);
        const QImage decoded = QImage::fromData(*jpeg, "jpeg");
        // The picture is below the bound of 640 and keeps its size, so this is its centre.
        QVERIFY(isWhite(decoded.pixel(100, 150)));
        QVERIFY(isWhite(decoded.pixel(0, 0)));
    }

    void extractsPDF_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title"); // empty: absent
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("cover");

        QTest::newRow("trimmed title and author") << "outline.pdf"
                                                  << "间隔 标题"
                                                  << "Ann Author" << true;
        QTest::newRow("blank title") << "blank-title.pdf" << QString() << QString() << true;
        // The title comes from the document and the cover from its first page, so one can be there
        // without the other.
        QTest::newRow("no pages: no cover") << "no-pages.pdf"
                                            << "Empty" << QString() << false;
        QTest::newRow("locked") << "locked.pdf" << QString() << QString() << false;
        QTest::newRow("truncated") << "truncated.pdf" << QString() << QString() << false;
        QTest::newRow("missing") << "none.pdf" << QString() << QString() << false;
    }
    void extractsPDF()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, author);
        QFETCH(bool, cover);
        const ExtractedBookMetadata metadata
            = BookMetadataExtractor::extract(pdf(file), BookFormat::pdf);
        // value_or() makes an absent title look like an empty one, so the next check tells the two
        // apart.
        QCOMPARE(metadata.title.value_or(QString()), title);
        QCOMPARE(metadata.title.has_value(), !title.isEmpty());
        QCOMPARE(metadata.author.value_or(QString()), author);
        QCOMPARE(metadata.author.has_value(), !author.isEmpty());
        QCOMPARE(metadata.coverJPEGData.has_value(), cover);
        if (cover) {
            // Every PDF cover is the 480 x 680 thumbnail, white around and behind the page.
            const QImage image = QImage::fromData(*metadata.coverJPEGData, "jpeg");
            QCOMPARE(image.size(), QSize(452, 640));
            // x = 226 is the middle of the 452 wide cover. One point lies near the top edge, the
            // other halfway down.
            QVERIFY(isWhite(image.pixel(226, 3)));
            QVERIFY(isWhite(image.pixel(226, 320)));
        }
    }

    // The scan gives up on a first page that would take too long to draw: a file of a few
    // hundred bytes whose image declares 100000 x 100000 pixels gets the default cover, its
    // title and author still read.
    void pdfCoverTooCostlyToDrawIsLeftOut_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("cover");
        QTest::newRow("100000 x 100000 pixels") << 100000 << false;
        // The counterpart of the row above: the same kind of file does get a cover at a modest
        // size, so it is the declared size that costs the other its cover.
        QTest::newRow("3000 x 3000 pixels") << 3000 << true;
    }
    void pdfCoverTooCostlyToDrawIsLeftOut()
    {
        QFETCH(int, side);
        QFETCH(bool, cover);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("declared.pdf"));
        QVERIFY(generatedpdf::writeBytes(path, generatedpdf::declaredImage(side, side)));
        const ExtractedBookMetadata metadata
            = BookMetadataExtractor::extract(path, BookFormat::pdf);
        QCOMPARE(metadata.title, std::optional<QString>(QStringLiteral("Declared Image")));
        QCOMPARE(metadata.author, std::optional<QString>(QStringLiteral("Test")));
        QCOMPARE(metadata.coverJPEGData.has_value(), cover);
    }

    void extractsEPUB_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title"); // empty: absent
        QTest::addColumn<QString>("author");
        QTest::addColumn<QSize>("cover"); // empty: none

        const QByteArray bigCover = png(QSize(1600, 2400), Qt::darkRed);
        // Names are joined with 、 and the whole is trimmed, not each name. The blank before 李四
        // therefore stays, and the one after it goes.
        QTest::newRow("two authors, cover-image")
            << write(book("<dc:creator>张三</dc:creator><dc:creator> 李四 </dc:creator>",
                   coverImageItem, bigCover))
            << "书名"
            << "张三、 李四" << QSize(427, 640);
        // A blank name is dropped before joining, or the result would begin with 、.
        QTest::newRow("blank author dropped")
            << write(book("<dc:creator>  </dc:creator><dc:creator>王五</dc:creator>")) << "书名"
            << "王五" << QSize();
        QTest::newRow("only a blank author")
            << write(book("<dc:creator> \n </dc:creator>")) << "书名" << QString() << QSize();
        // The older way to mark a cover: the meta element names the id of a manifest item. 300 x
        // 400 is within the bound and keeps its size.
        QTest::newRow("meta cover, blank title")
            << write(book("<meta name=\"cover\" content=\"cv\"/>",
                   "<item id=\"cv\" href=\"cover.png\" media-type=\"image/png\"/>",
                   png(QSize(300, 400), Qt::darkGreen), "<dc:title>  </dc:title>"))
            << QString() << QString() << QSize(300, 400);
        // A cover that can't be decoded costs the book its cover and nothing else.
        QTest::newRow("cover not an image")
            << write(book("", coverImageItem, "not a picture")) << "书名" << QString() << QSize();
        QTest::newRow("does not open")
            << m_dir.filePath(QStringLiteral("none.epub")) << QString() << QString() << QSize();
    }
    void extractsEPUB()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, author);
        QFETCH(QSize, cover);
        const ExtractedBookMetadata metadata
            = BookMetadataExtractor::extract(file, BookFormat::epub);
        QCOMPARE(metadata.title.value_or(QString()), title);
        QCOMPARE(metadata.title.has_value(), !title.isEmpty());
        QCOMPARE(metadata.author.value_or(QString()), author);
        QCOMPARE(metadata.author.has_value(), !author.isEmpty());
        QCOMPARE(metadata.coverJPEGData.has_value(), !cover.isEmpty());
        if (metadata.coverJPEGData)
            QCOMPARE(QImage::fromData(*metadata.coverJPEGData, "jpeg").size(), cover);
    }

    void transparentEPUBCoverIsWhite()
    {
        // The centre of a 100 x 150 cover is looked at, which is small enough not to be scaled.
        const QString file = write(book("", coverImageItem, png(QSize(100, 150), Qt::transparent)));
        const ExtractedBookMetadata metadata = BookMetadataExtractor::extractEPUB(file);
        QVERIFY(metadata.coverJPEGData);
        QVERIFY(isWhite(QImage::fromData(*metadata.coverJPEGData, "jpeg").pixel(50, 75)));
    }

    // The file is a PDF that has a title and an author, so an empty result shows that the given
    // format decides and not the content.
    void txtHasNothingToExtract()
    {
        QCOMPARE(BookMetadataExtractor::extract(pdf("outline.pdf"), BookFormat::txt),
            ExtractedBookMetadata{});
    }

    // The error kinds follow the stages of opening: the path, then the archive, then the book
    // inside it.
    void openPublicationFails_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<EPUBServiceError::Kind>("kind");
        QTest::addColumn<QString>("description");

        using K = EPUBServiceError::Kind;
        const QString asset
            = QStringLiteral("无法读取 EPUB 文件。它可能已损坏，或者不是有效的 EPUB。");
        const QString open
            = QStringLiteral("无法打开 EPUB。它可能已损坏、受 DRM 保护，或者格式不受支持。");
        const QString url = QStringLiteral("无法定位这个 EPUB 文件。");

        QTest::newRow("not a zip") << pdf("outline.pdf") << K::assetFailed << asset;
        QTest::newRow("missing file")
            << m_dir.filePath(QStringLiteral("x.epub")) << K::assetFailed << asset;
        // A readable zip that lacks its container.xml, so it gets past the archive stage and fails
        // at the next.
        EpubFixture noContainer;
        noContainer.addStored("mimetype", "application/epub+zip");
        QTest::newRow("no container") << write(noContainer) << K::openFailed << open;
        // Starts from the same kind of book that openPublicationOpens() reads. Declaring one
        // chapter as encrypted is enough to have it refused.
        EpubFixture drm = minimalEpub3();
        drm.add("META-INF/encryption.xml",
            "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
            "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
            "<enc:EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes256-cbc\"/>"
            "<enc:CipherData><enc:CipherReference URI=\"OEBPS/text/c1.xhtml\"/>"
            "</enc:CipherData></enc:EncryptedData></encryption>");
        QTest::newRow("DRM-protected") << write(drm) << K::openFailed << open;
        QTest::newRow("relative path") << "books/a.epub" << K::invalidURL << url;
        QTest::newRow("empty path") << QString() << K::invalidURL << url;
    }
    void openPublicationFails()
    {
        QFETCH(QString, file);
        QFETCH(EPUBServiceError::Kind, kind);
        QFETCH(QString, description);
        try {
            EPUBService::shared().openPublication(file);
            // QFAIL returns and doesn't throw, so the handler below can't swallow it.
            QFAIL("opened");
        } catch (const EPUBServiceError &error) {
            QCOMPARE(error.kind(), kind);
            QCOMPARE(error.localizedDescription(), description);
            // The payload is diagnosis only and never part of the description.
            QCOMPARE(error.payload().isEmpty(), kind == EPUBServiceError::Kind::invalidURL);
        }
    }

    void openPublicationOpens()
    {
        const auto publication = EPUBService::shared().openPublication(write(minimalEpub3()));
        QVERIFY(publication);
        QCOMPARE(publication->metadata().title, QStringLiteral("书名"));

        // A relative path that names an existing book is still refused.
        const QString absolute = write(minimalEpub3());
        // Names a file that does exist as seen from the current folder, so the refusal is due to
        // the form of the path and not to a missing book.
        const QString relative = QDir::current().relativeFilePath(absolute);
        QVERIFY_THROWS_EXCEPTION(EPUBServiceError, EPUBService::shared().openPublication(relative));
    }
};

// QImage works without a display, so no GUI application is needed.
QTEST_GUILESS_MAIN(BookMetadataTest)
#include "tst_bookmetadata.moc"

/*
 * Opens the bundled samples from the program's resources and checks that each has the format and
 * the title its file name gives. One data-driven test looks at the first bytes of all three files.
 * After that each format is examined by its own means: a strict decode for the text, the external
 * pdfinfo for the PDF, and for the EPUB the path a reader takes, from mimetype through
 * container.xml to the package document. The tests share no state.
 */
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <private/qzipreader_p.h>

// The bundled samples are what a new user first opens: they must be what their names promise.
class SamplesTest : public QObject
{
    Q_OBJECT

private slots:
    void samplesAreBundled_data();
    void samplesAreBundled();
    void textIsUtf8();
    void pdfTitleIsExact();
    void epubTitleAndChapters();
    void logoIsBundled();
};

void SamplesTest::samplesAreBundled_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("txt") << ":/resources/Samples/桃花源记.txt" << QByteArray("桃花源记");
    QTest::newRow("pdf") << ":/resources/Samples/岳阳楼记.pdf" << QByteArray("%PDF-");
    // An EPUB is a zip archive, and these four bytes open a zip's first entry. The text row above
    // expects the title as its very first bytes, so even a byte order mark would fail it.
    QTest::newRow("epub") << ":/resources/Samples/古文两篇.epub" << QByteArray("PK\x03\x04", 4);
}

void SamplesTest::samplesAreBundled()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, start);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    QVERIFY(file.readAll().startsWith(start));
}

void SamplesTest::textIsUtf8()
{
    QFile file(QStringLiteral(":/resources/Samples/桃花源记.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Checked on the raw bytes, because the decoder drops a byte order mark by default and the
    // text would no longer show it.
    QVERIFY(!bytes.startsWith("\xef\xbb\xbf"));
    // Stateless makes a character cut off at the end of the file an error; otherwise the decoder
    // would keep the partial bytes and wait for more.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type has to be QString: the decoder's call returns a lazy object, and the bytes are only
    // decoded when it is converted. With auto, hasError below would be asked too early.
    const QString text = decoder(bytes);
    QVERIFY(!decoder.hasError());
    // The opening and closing sentences together show that the text is not cut short.
    QVERIFY(text.contains(QStringLiteral("晋太元中，武陵人捕鱼为业。")));
    QVERIFY(text.contains(QStringLiteral("后遂无问津者。")));
}

void SamplesTest::pdfTitleIsExact()
{
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty())
        QSKIP("pdfinfo (poppler-utils) is not installed");
    QTemporaryDir dir;
    // Another process cannot open a ":/" resource path, so the sample is copied to a real file
    // that goes away with the temporary folder.
    const QString copy = dir.filePath(QStringLiteral("sample.pdf"));
    QVERIFY(QFile::copy(QStringLiteral(":/resources/Samples/岳阳楼记.pdf"), copy));
    QProcess process;
    // Fixes the output encoding, so the title can be decoded as UTF-8 whatever the locale.
    process.start(pdfinfo, { QStringLiteral("-enc"), QStringLiteral("UTF-8"), copy });
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
    // The list is searched for a whole line, padding included, so a title with anything before or
    // after it does not match.
    QVERIFY2(
        lines.contains(QStringLiteral("Title:           岳阳楼记")), qPrintable(lines.join('\n')));
}

void SamplesTest::epubTitleAndChapters()
{
    QZipReader zip(QStringLiteral(":/resources/Samples/古文两篇.epub"));
    QVERIFY(zip.isReadable());
    const auto entries = zip.fileInfoList();
    QVERIFY(!entries.isEmpty());
    // The EPUB container format wants mimetype as the first entry, holding exactly this text
    // without a line break.
    QCOMPARE(entries.first().filePath, QStringLiteral("mimetype"));
    QCOMPARE(zip.fileData(QStringLiteral("mimetype")), QByteArray("application/epub+zip"));

    QXmlStreamReader container(zip.fileData(QStringLiteral("META-INF/container.xml")));
    QString opfPath;
    // If no rootfile is found or the XML breaks off, opfPath stays empty and the comparison below
    // fails.
    while (!container.atEnd()) {
        if (container.readNext() == QXmlStreamReader::StartElement
            && container.name() == QLatin1String("rootfile"))
            opfPath = container.attributes().value(QLatin1String("full-path")).toString();
    }
    QCOMPARE(opfPath, QStringLiteral("OEBPS/content.opf"));

    QXmlStreamReader opf(zip.fileData(opfPath));
    QStringList titles;
    QStringList spine;
    QString navHref;
    while (!opf.atEnd()) {
        if (opf.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The namespace is compared as well, so only a Dublin Core title counts. readElementText
        // moves the reader on to the closing tag, from where the loop goes on as usual.
        if (opf.name() == QLatin1String("title")
            && opf.namespaceUri() == QLatin1String("http://purl.org/dc/elements/1.1/"))
            titles.append(opf.readElementText());
        else if (opf.name() == QLatin1String("itemref"))
            spine.append(opf.attributes().value(QLatin1String("idref")).toString());
        else if (opf.name() == QLatin1String("item")
            && opf.attributes().value(QLatin1String("properties")) == QLatin1String("nav"))
            navHref = opf.attributes().value(QLatin1String("href")).toString();
    }
    // atEnd is also true after a parse error, so without this check a broken file would look like
    // one that simply ended early.
    QVERIFY2(!opf.hasError(), qPrintable(opf.errorString()));
    QCOMPARE(titles, QStringList{ QStringLiteral("古文两篇") });
    QCOMPARE(spine.size(), 2);
    QCOMPARE(navHref, QStringLiteral("nav.xhtml"));

    // The nav href is relative to the package document, so nav.xhtml is found at OEBPS/nav.xhtml
    // in the archive.
    const QString nav = QString::fromUtf8(zip.fileData(QStringLiteral("OEBPS/nav.xhtml")));
    QVERIFY(nav.contains(QStringLiteral("陋室铭")));
    QVERIFY(nav.contains(QStringLiteral("爱莲说")));
    QVERIFY(QString::fromUtf8(zip.fileData(QStringLiteral("OEBPS/text/chapter1.xhtml")))
                .contains(QStringLiteral("山不在高，有仙则名。")));
    QVERIFY(QString::fromUtf8(zip.fileData(QStringLiteral("OEBPS/text/chapter2.xhtml")))
                .contains(QStringLiteral("出淤泥而不染")));
}

void SamplesTest::logoIsBundled()
{
    QVERIFY(QFile::exists(QStringLiteral(":/resources/AppLogo.svg")));
    QFile png(QStringLiteral(":/resources/AppLogo.png"));
    QVERIFY(png.open(QIODevice::ReadOnly));
    // P is not a hex digit, so the escape ends after 89 and the four bytes are the start of the
    // PNG signature.
    QVERIFY(png.readAll().startsWith("\x89PNG"));
}

// Needs only core classes and no display.
QTEST_GUILESS_MAIN(SamplesTest)
#include "tst_samples.moc"

/*
 * Writes small EPUB archives into a temporary folder, opens them with Publication and checks
 * metadata, contents, reading order and resource bytes, or the kind of error that is thrown. Most
 * tables hold the path of a finished book, so those archives are built while the rows are added;
 * where a row changes the content, the test builds the archive itself. Two tests for entrypath
 * need no archive. The expected values are tied to the text of the fixtures, so the two have to be
 * changed together.
 */
#include "EntryPath.h"
#include "EpubFixture.h"
#include "Publication.h"
#include "PublicationError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>

using namespace quillmere;

// Makes the enum usable as a column type in a test table.
Q_DECLARE_METATYPE(PublicationError::Kind)

namespace {

// Contents as "depth|title|href" lines, depth first.
void flatten(const QList<Link> &links, int depth, QStringList &out)
{
    for (const Link &link : links) {
        // Title and href go in through one arg() call, so a "%3" inside a title is not mistaken
        // for a place marker. A heading without a link gives an empty last field, as in "0|附录|".
        out << QStringLiteral("%1|%2|%3").arg(depth).arg(link.title, link.href);
        // The children come straight after their parent, one level deeper, so the order of the
        // lines is the reading order of the table of contents.
        flatten(link.children, depth + 1, out);
    }
}

QStringList flattened(const QList<Link> &links)
{
    QStringList out;
    flatten(links, 0, out);
    return out;
}

// An EPUB 3 book with a choice to make at several points: two titles told apart by title-type,
// creators with different roles, two languages, two images of which one is marked as the cover,
// and a landmarks list ahead of the real table of contents.
EpubFixture epub3Book()
{
    EpubFixture epub;
    epub.addContainer("OPS/package.opf");
    epub.add("OPS/package.opf",
        packageDocument("3.0",
            "<dc:identifier id=\"uid\">urn:isbn:9787000000000</dc:identifier>"
            "<dc:title id=\"t0\">丛书名</dc:title>"
            "<meta refines=\"#t0\" property=\"title-type\">collection</meta>"
            "<dc:title id=\"t1\">主书名</dc:title>"
            "<meta refines=\"#t1\" property=\"title-type\">main</meta>"
            "<dc:creator id=\"a1\">张三</dc:creator>"
            "<meta refines=\"#a1\" property=\"role\" scheme=\"marc:relators\">aut</meta>"
            "<dc:creator id=\"a2\">编者甲</dc:creator>"
            "<meta refines=\"#a2\" property=\"role\" scheme=\"marc:relators\">edt</meta>"
            "<dc:creator>李四</dc:creator><dc:creator>  </dc:creator>"
            "<dc:language>zh-CN</dc:language><dc:language>en</dc:language>",
            "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
            "properties=\"nav\"/>"
            "<item id=\"c1\" href=\"text/%E7%AC%AC1.xhtml\" "
            "media-type=\"application/xhtml+xml\"/>"
            "<item id=\"c2\" href=\"text/c2.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"c3\" href=\"text/c3.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"img\" href=\"images/cover.png\" media-type=\"image/png\" "
            "properties=\"cover-image\"/>"
            "<item id=\"other\" href=\"images/other.png\" media-type=\"image/png\"/>",
            "<spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/><itemref idref=\"c3\"/>"
            "</spine>"));
    // The NCX disagrees on purpose: the navigation document wins.
    epub.add("OPS/nav.xhtml",
        navDocument("<nav epub:type=\"landmarks\"><ol><li><a href=\"text/c2.xhtml\">地标</a>"
                    "</li></ol></nav>"
                    "<nav epub:type=\"toc\"><h1>目录</h1><ol>"
                    "<li><a href=\"text/%E7%AC%AC1.xhtml\">第一章\n  开端</a><ol>"
                    "<li><a href=\"text/%E7%AC%AC1.xhtml#s1\">第一节</a></li></ol></li>"
                    "<li><span>附录</span><ol><li><a href=\"text/c3.xhtml\">后记</a></li>"
                    "</ol></li></ol></nav>"));
    // Entry names are stored decoded, while the manifest and the navigation document write the
    // same name percent-encoded. Reading the first chapter therefore needs the conversion.
    epub.add("OPS/text/第1.xhtml", xhtmlPage("第一章"));
    epub.add("OPS/text/c2.xhtml", xhtmlPage("第二章"));
    epub.add("OPS/text/c3.xhtml", xhtmlPage("后记"));
    epub.add("OPS/images/cover.png", "cover-bytes");
    epub.add("OPS/images/other.png", "other-bytes");
    return epub;
}

// The EPUB 2 counterpart: roles as attributes, the cover named through a meta element that holds a
// manifest id, and an NCX for the contents. The package lies at the top of the archive, so its
// hrefs have no folder. One itemref points to an id that is not in the manifest, and the reading
// order is expected to skip it.
EpubFixture epub2Book()
{
    EpubFixture epub;
    epub.addContainer("content.opf");
    epub.add("content.opf",
        packageDocument("2.0",
            "<dc:identifier id=\"uid\">book-2</dc:identifier><dc:title>旧书</dc:title>"
            "<dc:creator opf:role=\"aut\">王五</dc:creator>"
            "<dc:creator opf:role=\"trl\">译者乙</dc:creator>"
            "<dc:creator opf:role=\"aut\">赵六</dc:creator>"
            "<meta name=\"cover\" content=\"cover-img\"/>",
            "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
            "<item id=\"p1\" href=\"a.html\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"p2\" href=\"b.html\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"cover-img\" href=\"pics/c.jpg\" media-type=\"image/jpeg\"/>",
            "<spine toc=\"ncx\"><itemref idref=\"p1\"/><itemref idref=\"missing\"/>"
            "<itemref idref=\"p2\"/></spine>"));
    epub.add("toc.ncx",
        ncxDocument("<navPoint id=\"n1\"><navLabel><text>上卷</text></navLabel>"
                    "<content src=\"a.html\"/><navPoint id=\"n2\"><navLabel><text>第一回"
                    "</text></navLabel><content src=\"a.html#h1\"/></navPoint></navPoint>"
                    "<navPoint id=\"n3\"><navLabel><text>下卷</text></navLabel>"
                    "<content src=\"b.html\"/></navPoint>"));
    epub.add("a.html", xhtmlPage("上卷"));
    epub.add("b.html", xhtmlPage("下卷"));
    epub.add("pics/c.jpg", "jpeg-bytes");
    return epub;
}

// Describes one encrypted entry. The URI is given from the top of the archive and not relative to
// META-INF. Both arguments are pasted in without escaping, so they must not contain characters
// that are special in XML.
QByteArray encryptionXml(const QByteArray &algorithm, const QByteArray &uri)
{
    return "<?xml version=\"1.0\"?><encryption "
           "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
           "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
           "<enc:EncryptionMethod Algorithm=\""
        + algorithm + "\"/><enc:CipherData><enc:CipherReference URI=\"" + uri
        + "\"/></enc:CipherData></enc:EncryptedData></encryption>";
}

} // namespace

// The temporary folder lives as long as the test object, so a path stored in a row still exists
// when the test for that row runs. The folder is removed together with the object.
class PublicationTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Raised before use, so the first file is book1.epub. A number is not used twice, which keeps
    // a book that is still open from being overwritten.
    int m_serial = 0;

    QString write(const EpubFixture &epub)
    {
        const QString path = m_dir.filePath(QStringLiteral("book%1.epub").arg(++m_serial));
        // The QTest macros return without a value and cannot be used in a function that returns a
        // string. A fixture that cannot be written therefore ends the whole run.
        if (!epub.write(path))
            qFatal("cannot write fixture");
        return path;
    }

private slots:
    void normalizesEntryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // empty: refused

        QTest::newRow("plain") << "OPS/a.xhtml"
                               << "OPS/a.xhtml";
        QTest::newRow("dot") << "OPS/./a.xhtml"
                             << "OPS/a.xhtml";
        // A step up is allowed as long as it cancels a folder within the path: "text" and ".."
        // drop out together.
        QTest::newRow("dot dot inside") << "OPS/text/../a.xhtml"
                                        << "OPS/a.xhtml";
        QTest::newRow("double slash") << "OPS//a.xhtml"
                                      << "OPS/a.xhtml";
        QTest::newRow("leaves the container") << "../../x" << QString();
        // The first step up cancels OPS and the second would leave the archive. Counting from the
        // start of the path finds this, a look at its first characters does not.
        QTest::newRow("leaves after a folder") << "OPS/../../x" << QString();
        QTest::newRow("absolute") << "/etc/passwd" << QString();
        // Nothing is left once the two parts cancel, and an empty name is no entry.
        QTest::newRow("only dots") << "a/.." << QString();
    }
    void normalizesEntryNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // A refused name comes back as an empty optional and is turned into the null string that
        // the table uses for it.
        QCOMPARE(entrypath::normalized(name).value_or(QString()), expected);
    }

    // The references are resolved from OPS/text/c1.xhtml, so one step up leads to OPS and two lead
    // to the top of the archive.
    void resolvesReferences_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("entry"); // empty: not inside the book
        QTest::addColumn<QString>("fragment");

        QTest::newRow("sibling with fragment") << "c2.xhtml#p1"
                                               << "OPS/text/c2.xhtml"
                                               << "p1";
        // The result is the decoded entry name, because that is what the archive stores.
        QTest::newRow("percent-encoded parent") << "../images/%E5%9B%BE.png"
                                                << "OPS/images/图.png" << QString();
        // With no path given, the reference points back into the document it stands in.
        QTest::newRow("fragment only") << "#top"
                                       << "OPS/text/c1.xhtml"
                                       << "top";
        QTest::newRow("query dropped") << "c2.xhtml?x=1"
                                       << "OPS/text/c2.xhtml" << QString();
        // A leading slash means the top of the archive in a reference. normalized() differs and
        // refuses a name that starts with one.
        QTest::newRow("root-relative") << "/OPS/a.xhtml"
                                       << "OPS/a.xhtml" << QString();
        // The slashes are encoded, so the steps up become visible after decoding. The base is two
        // folders deep and the third step leaves the archive, which means the check has to come
        // after the decoding.
        QTest::newRow("encoded slash dots") << "..%2F..%2F..%2Fx" << QString() << QString();
        QTest::newRow("escapes") << "../../../etc/passwd" << QString() << QString();
        // This row and the two below point outside the book by a scheme or a host name and have no
        // entry.
        QTest::newRow("http") << "http://example.com/a" << QString() << QString();
        QTest::newRow("mailto") << "mailto:a@example.com" << QString() << QString();
        QTest::newRow("network path") << "//example.com/a" << QString() << QString();
    }
    void resolvesReferences()
    {
        QFETCH(QString, reference);
        QFETCH(QString, entry);
        QFETCH(QString, fragment);
        const auto resolved = entrypath::resolve(QStringLiteral("OPS/text/c1.xhtml"), reference);
        // Whether a result exists is compared first, so that a wrongly accepted reference fails
        // here, and the fields are read if there is one.
        QCOMPARE(resolved.has_value(), !entry.isEmpty());
        if (resolved) {
            QCOMPARE(resolved->entry, entry);
            QCOMPARE(resolved->fragment, fragment);
        }
    }

    void readsPackage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("authors");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("cover");
        QTest::addColumn<QStringList>("contents");
        QTest::addColumn<QStringList>("readingOrder"); // "href|title"

        // The href keeps the percent-encoding of the manifest and gains the folder of the package
        // in front.
        const QString chapter1 = QStringLiteral("OPS/text/%E7%AC%AC1.xhtml");
        // The line break and the spaces in the first label shrink to one space. The second chapter
        // stays without a title, because it is named in the landmarks but not in the table of
        // contents. The entry with "#s1" does not replace the title of its chapter.
        QTest::newRow("EPUB 3: main title, roles, cover-image, nav")
            << write(epub3Book()) << "主书名" << QStringList{ "张三", "李四", "  " } << "zh-CN"
            << "OPS/images/cover.png"
            << QStringList{ "0|第一章 开端|" + chapter1, "1|第一节|" + chapter1 + "#s1", "0|附录|",
                   "1|后记|OPS/text/c3.xhtml" }
            << QStringList{ chapter1 + "|第一章 开端", "OPS/text/c2.xhtml|",
                   "OPS/text/c3.xhtml|后记" };
        // The first file has two entries in the NCX, and the one without a fragment gives it its
        // title. The book states no language, so the expected value is null.
        QTest::newRow("EPUB 2: opf roles, meta cover, NCX")
            << write(epub2Book()) << "旧书" << QStringList{ "王五", "赵六" } << QString()
            << "pics/c.jpg" << QStringList{ "0|上卷|a.html", "1|第一回|a.html#h1", "0|下卷|b.html" }
            << QStringList{ "a.html|上卷", "b.html|下卷" };
    }
    void readsPackage()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QStringList, authors);
        QFETCH(QString, language);
        QFETCH(QString, cover);
        QFETCH(QStringList, contents);
        QFETCH(QStringList, readingOrder);

        const auto publication = Publication::open(file);
        QCOMPARE(publication->metadata().title.value_or(QString()), title);
        QCOMPARE(publication->metadata().authors, authors);
        QCOMPARE(publication->metadata().language.value_or(QString()), language);
        // Checked before the link is dereferenced in the next line.
        QVERIFY(publication->coverLink());
        QCOMPARE(publication->coverLink()->href, cover);
        QCOMPARE(flattened(publication->contents()), contents);
        QStringList order;
        for (const Link &link : publication->readingOrder())
            order << link.href + u'|' + link.title;
        QCOMPARE(order, readingOrder);
        QVERIFY(publication->coverData().has_value());
        // Reads by the href exactly as the reading order gives it, encoded in the EPUB 3 row.
        QVERIFY(publication->read(publication->readingOrder().first().href).contains("<body>"));
    }

    // The expected kind separates three cases: the file is no readable archive, the archive is no
    // usable book, or the content is protected.
    void refusesToOpen_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<PublicationError::Kind>("kind");

        using K = PublicationError::Kind;
        const QString text = m_dir.filePath(QStringLiteral("plain.epub"));
        QFile plain(text);
        QVERIFY(plain.open(QIODevice::WriteOnly) && plain.write("not a zip at all") > 0);
        plain.close();
        QTest::newRow("not a zip") << text << K::unreadable;
        QTest::newRow("missing file")
            << m_dir.filePath(QStringLiteral("nothing.epub")) << K::unreadable;

        // Starts from a book that opens and takes away one entry, so that the missing container is
        // the sole reason for the refusal.
        EpubFixture noContainer = minimalEpub3();
        noContainer.entries.removeIf(
            [](const EpubFixture::Entry &e) { return e.name == "META-INF/container.xml"; });
        QTest::newRow("no container") << write(noContainer) << K::invalid;

        // The container is fine but leads to a package that is not there. The package under
        // another name must not be picked up in its place.
        EpubFixture missingPackage;
        missingPackage.addContainer("OEBPS/none.opf");
        missingPackage.add("OEBPS/content.opf", "<package/>");
        QTest::newRow("container names a missing package") << write(missingPackage) << K::invalid;

        EpubFixture malformed;
        malformed.addContainer();
        malformed.add("OEBPS/content.opf", "<package><metadata></package>");
        QTest::newRow("malformed package") << write(malformed) << K::invalid;

        EpubFixture emptySpine;
        emptySpine.addContainer();
        emptySpine.add(
            "OEBPS/content.opf", packageDocument("3.0", "<dc:title>空</dc:title>", "", "<spine/>"));
        QTest::newRow("empty reading order") << write(emptySpine) << K::invalid;

        // Adds 11 MiB of spaces to the package. The content is harmless and the size alone has to
        // cause the refusal, so the number must stay above the cap for a package.
        EpubFixture hugePackage = minimalEpub3(QByteArray(11 * 1024 * 1024, ' '));
        QTest::newRow("package over its cap") << write(hugePackage) << K::invalid;

        // Each of the three entries holds four bytes but declares 1 GiB, 3 GiB together. The
        // declared sizes have to be added up when the book is opened, since reading the entries
        // would not reveal the total.
        EpubFixture bomb = minimalEpub3();
        for (int i = 0; i < 3; ++i)
            bomb.entries.append({ "OEBPS/fill" + QByteArray::number(i), "tiny", true, std::nullopt,
                quint64(1) << 30 });
        QTest::newRow("declared sizes over the total") << write(bomb) << K::invalid;

        EpubFixture encrypted = minimalEpub3();
        encrypted.add("META-INF/encryption.xml",
            encryptionXml("http://www.w3.org/2001/04/xmlenc#aes256-cbc", "OEBPS/text/c1.xhtml"));
        QTest::newRow("encrypted chapter") << write(encrypted) << K::protectedContent;

        EpubFixture mixed = minimalEpub3();
        mixed.add("META-INF/encryption.xml",
            encryptionXml("http://www.idpf.org/2008/embedding", "OEBPS/a.otf")
                .replace("</encryption>",
                    "<enc:EncryptedData><enc:EncryptionMethod Algorithm=\""
                    "http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/>"
                    "</enc:EncryptedData></encryption>"));
        QTest::newRow("font obfuscation beside encryption") << write(mixed) << K::protectedContent;

        // If the list of encrypted entries cannot be parsed, there is no telling what is
        // encrypted. The book counts as protected and not as invalid.
        EpubFixture brokenEncryption = minimalEpub3();
        brokenEncryption.add("META-INF/encryption.xml", "<encryption>");
        QTest::newRow("unreadable encryption.xml")
            << write(brokenEncryption) << K::protectedContent;

        // The presence of this entry decides, whatever it contains. The licence row below works
        // the same way.
        EpubFixture rights = minimalEpub3();
        rights.add("META-INF/rights.xml", "<rights/>");
        QTest::newRow("rights document") << write(rights) << K::protectedContent;

        EpubFixture licence = minimalEpub3();
        licence.add("META-INF/license.lcpl.json", "{}");
        QTest::newRow("licence document") << write(licence) << K::protectedContent;
    }
    void refusesToOpen()
    {
        QFETCH(QString, file);
        QFETCH(PublicationError::Kind, kind);
        try {
            Publication::open(file);
            QFAIL("opened");
        } catch (const PublicationError &error) {
            QCOMPARE(error.kind(), kind);
            // An error has to carry some detail besides its kind.
            QVERIFY(!error.detail().isEmpty());
        }
    }

    void removesFontObfuscation_data()
    {
        QTest::addColumn<QByteArray>("algorithm");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("length");

        // The identifier of minimalEpub3().
        const QByteArray identifier = "urn:uuid:0f6e5d3c-1111-4222-8333-944455556666";
        // The key is the 20-byte SHA-1 digest of the identifier, and 1040 bytes are 52 rounds of
        // it. The second row takes the 16 bytes written in the UUID, and 1024 bytes are 64 rounds.
        QTest::newRow("IDPF") << QByteArray("http://www.idpf.org/2008/embedding")
                              << QCryptographicHash::hash(identifier, QCryptographicHash::Sha1)
                              << 1040;
        QTest::newRow("Adobe") << QByteArray("http://ns.adobe.com/pdf/enc#RC")
                               << QByteArray::fromHex("0f6e5d3c111142228333944455556666") << 1024;
    }
    void removesFontObfuscation()
    {
        QFETCH(QByteArray, algorithm);
        QFETCH(QByteArray, key);
        QFETCH(int, length);

        QByteArray font(3000, '\0');
        // Multiples of 7 cut down to one byte run through 256 different values before they repeat,
        // so a shifted or missing stretch shows up in the comparison.
        for (int i = 0; i < font.size(); ++i)
            font[i] = char(i * 7);
        QByteArray obfuscated = font;
        // The key starts over at its end: with the 20-byte key, byte 20 is combined with key[0]
        // again.
        for (int i = 0; i < length; ++i)
            obfuscated[i] = char(obfuscated[i] ^ key[i % key.size()]);

        EpubFixture epub
            = minimalEpub3({}, "<item id=\"f\" href=\"fonts/a.otf\" media-type=\"font/otf\"/>");
        epub.add("META-INF/encryption.xml", encryptionXml(algorithm, "OEBPS/fonts/a.otf"));
        epub.add("OEBPS/fonts/a.otf", obfuscated);
        const auto publication = Publication::open(write(epub));
        QCOMPARE(publication->read(QStringLiteral("OEBPS/fonts/a.otf")), font);
    }

    void refusesHostileEntries_data()
    {
        QTest::addColumn<QString>("href");
        QTest::newRow("entry named ../../x") << "../../x";
        QTest::newRow("same, folder first") << "OEBPS/../../x";
        QTest::newRow("encoded") << "%2E%2E/%2E%2E/x";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("not in the archive") << "OEBPS/none.xhtml";
        QTest::newRow("image over its cap") << "OEBPS/images/big.png";
        QTest::newRow("chapter over the XML cap") << "OEBPS/text/big.xhtml";
        QTest::newRow("wrong CRC") << "OEBPS/text/crc.xhtml";
        QTest::newRow("shorter than declared") << "OEBPS/text/short.xhtml";
    }
    // One archive holds the bad entries for the rows, and it has to open in spite of them. The
    // refusal is expected when the entry is read.
    void refusesHostileEntries()
    {
        QFETCH(QString, href);
        EpubFixture epub = minimalEpub3({},
            "<item id=\"big\" href=\"images/big.png\" media-type=\"image/png\"/>"
            "<item id=\"at\" href=\"images/at.png\" media-type=\"image/png\"/>"
            "<item id=\"bx\" href=\"text/big.xhtml\" media-type=\"application/xhtml+xml\"/>");
        epub.add("../../x", "outside");
        // One byte over the limit must fail, while the entry of exactly the limit below must be
        // readable. Together they pin down the boundary.
        epub.add("OEBPS/images/big.png", QByteArray(Archive::imageLimit + 1, 'x'));
        epub.add("OEBPS/images/at.png", QByteArray(Archive::imageLimit, 'x'));
        epub.add("OEBPS/text/big.xhtml", QByteArray(Archive::xmlLimit + 1, ' '));
        // The stored checksum does not belong to the content. This is noticed when the entry is
        // read and does not stop the book from opening.
        epub.entries.append({ "OEBPS/text/crc.xhtml", xhtmlPage("坏"), true, 0x12345678u });
        const auto publication = Publication::open(write(epub));

        // The entry that points outside must be left out of the list. It must not come back under
        // its last part "x" either, which is what stripping the dots would leave.
        for (const QString &name : Archive::open(publication->filePath())->entryNames())
            QVERIFY2(!name.contains(u"..") && name != u"x", qPrintable(name));
        QVERIFY_THROWS_EXCEPTION(PublicationError, publication->read(href));
        // Entries at their cap still read.
        QCOMPARE(
            publication->read(QStringLiteral("OEBPS/images/at.png")).size(), Archive::imageLimit);
    }

    // The expected bytes are read on the test's own thread first. Then 12 tasks on up to 6 threads
    // repeat the reads, 40 rounds over three chapters for each task, through a shared publication
    // and through one of their own.
    void readsFromSeveralThreads()
    {
        const QString file = write(epub3Book());
        const auto shared = Publication::open(file);
        QList<QByteArray> expected;
        for (const Link &link : shared->readingOrder())
            expected << shared->read(link.href);

        // The workers just count. The comparison is made on the test's thread, where a failing
        // QCOMPARE can end the test.
        std::atomic<int> mismatches = 0;
        QThreadPool pool;
        pool.setMaxThreadCount(6);
        for (int task = 0; task < 12; ++task) {
            // The lambda refers to local variables of this function, so they must outlive the
            // tasks.
            pool.start([&] {
                // Opening on a thread of its own and reading a publication shared by all.
                const auto own = Publication::open(file);
                for (int round = 0; round < 40; ++round) {
                    for (qsizetype i = 0; i < expected.size(); ++i) {
                        const QString href = own->readingOrder().at(i).href;
                        if (shared->read(href) != expected.at(i)
                            || own->read(href) != expected.at(i))
                            ++mismatches;
                    }
                }
            });
        }
        // Needed before the counter is read, as otherwise unfinished tasks could still add to it.
        pool.waitForDone();
        QCOMPARE(mismatches.load(), 0);
    }

    // SECRET and DTD are place markers. The test replaces them with real paths, which are known
    // only once the temporary files exist.
    void neverExpandsExternalEntities_data()
    {
        QTest::addColumn<QByteArray>("doctype");
        QTest::addColumn<QByteArray>("reference");

        QTest::newRow("external general entity")
            << QByteArray("<!DOCTYPE package [<!ENTITY xxe SYSTEM \"file://SECRET\">]>")
            << QByteArray("&xxe;");
        // The leak entity is declared in the external file and nowhere else, so its text can
        // appear in the title only if that file was loaded. The same holds for the next row, which
        // names the file as the DTD itself.
        QTest::newRow("external parameter entity")
            << QByteArray("<!DOCTYPE package [<!ENTITY % ext SYSTEM \"file://DTD\"> %ext;]>")
            << QByteArray("&leak;");
        QTest::newRow("external DTD")
            << QByteArray("<!DOCTYPE package SYSTEM \"file://DTD\">") << QByteArray("&leak;");
        // Each level repeats the one before ten times: a is 10 characters, b is 100, and g would
        // be 10 million. No file is involved, just growth.
        QTest::newRow("exponential internal entities")
            << QByteArray("<!DOCTYPE package [<!ENTITY a \"aaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                          "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                          "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
                          "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>")
            << QByteArray("&g;");
    }
    void neverExpandsExternalEntities()
    {
        QFETCH(QByteArray, doctype);
        QFETCH(QByteArray, reference);

        const QString secretPath = m_dir.filePath(QStringLiteral("secret.txt"));
        QFile secret(secretPath);
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("TOPSECRET");
        secret.close();
        const QString dtdPath = m_dir.filePath(QStringLiteral("secret.dtd"));
        QFile dtd(dtdPath);
        QVERIFY(dtd.open(QIODevice::WriteOnly));
        dtd.write("<!ENTITY leak \"TOPSECRET\">");
        dtd.close();
        doctype.replace("SECRET", QFile::encodeName(secretPath));
        doctype.replace("DTD", QFile::encodeName(dtdPath));

        EpubFixture epub = minimalEpub3();
        // The usual package is taken out and replaced by one with the doctype of the row in front.
        // Adding without removing would leave two entries of the same name.
        epub.entries.removeIf(
            [](const EpubFixture::Entry &e) { return e.name == "OEBPS/content.opf"; });
        epub.add("OEBPS/content.opf",
            packageDocument("3.0",
                "<dc:title>" + reference + "</dc:title><dc:creator>" + reference + "</dc:creator>",
                "<item id=\"c1\" href=\"text/c1.xhtml\" "
                "media-type=\"application/xhtml+xml\"/>",
                "<spine><itemref idref=\"c1\"/></spine>", doctype));
        // Two outcomes are accepted: the book opens without the foreign text, or it is refused as
        // invalid. Other kinds of error fail the test.
        try {
            const auto publication = Publication::open(write(epub));
            const QString title = publication->metadata().title.value_or(QString());
            const QString authors = publication->metadata().authors.join(u',');
            QVERIFY2(!title.contains(u"TOPSECRET") && !authors.contains(u"TOPSECRET"),
                qPrintable(title));
            // Catches partial expansion too: three levels of the entities would already give 1000
            // characters.
            QVERIFY(title.size() < 1000 && authors.size() < 1000);
        } catch (const PublicationError &error) {
            // Refusing the document is just as safe.
            QCOMPARE(error.kind(), PublicationError::Kind::invalid);
        }
    }

    // Writers that leave a wrong count in the end record: the directory itself is read.
    void opensWhenTheEndRecordMiscounts_data()
    {
        // A negative number is a multiple of the real count, since the real count is not known
        // here. With -2 and five entries the record claims ten; other values are written as they
        // are.
        QTest::addColumn<int>("declared");
        QTest::newRow("twice the entries") << -2;
        QTest::newRow("fewer than there are") << 2;
        QTest::newRow("none") << 0;
    }
    void opensWhenTheEndRecordMiscounts()
    {
        QFETCH(int, declared);
        EpubFixture epub = minimalEpub3();
        // Goes in so that the test can show at its end that a wrong checksum is still found in an
        // archive whose count was corrected.
        epub.entries.append({ "OEBPS/text/crc.xhtml", xhtmlPage("坏"), true, 0x12345678u });
        const QString path = write(epub);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The signature of the end record. The search runs from the back because the record closes
        // the archive.
        const qsizetype end = bytes.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
        QVERIFY(end > 0);
        // The total is a 16-bit number, low byte first, at offset 10 of the record. The shift
        // binds tighter than the "|", so the bytes 04 01 give 4 + 256 = 260.
        const int entries = quint8(bytes[end + 10]) | quint8(bytes[end + 11]) << 8;
        const int count = declared < 0 ? entries * -declared : declared;
        // The record holds the count twice: for this disk at offset 8 and in total at offset 10.
        // Both are changed so that they agree with each other and disagree with the directory.
        for (const int at : { 8, 10 }) {
            bytes[end + at] = char(count & 0xFF);
            bytes[end + at + 1] = char(count >> 8);
        }
        // The same number of bytes is written back from the start, so nothing in the archive moves
        // and the offsets in it stay right.
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        const auto publication = Publication::open(path);
        QCOMPARE(publication->metadata().title, QStringLiteral("书名"));
        // The number of names must equal the count from before the change, whether the record
        // claims too many, too few or none.
        QCOMPARE(publication->archive().entryNames().size(), entries);
        QVERIFY(!publication->read(publication->readingOrder().first().href).isEmpty());
        // The checks on the entries themselves stay.
        QVERIFY_THROWS_EXCEPTION(
            PublicationError, publication->read(QStringLiteral("OEBPS/text/crc.xhtml")));
    }

    // One form of an href on every side: encoded or not, with a fragment or "./" or not.
    void findsResourcesByAnyFormOfTheirHref_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<int>("index");
        // The spaces are encoded and the brackets are not. The manifest of the test writes the
        // same name without any encoding.
        QTest::newRow("encoded")
            << "OEBPS/text/%E7%AC%AC%20%E4%B8%80%20%E7%AB%A0%20(%E4%B8%8A).xhtml" << 1;
        QTest::newRow("decoded") << "OEBPS/text/第 一 章 (上).xhtml" << 1;
        QTest::newRow("with a fragment") << "OEBPS/text/第 一 章 (上).xhtml#p2" << 1;
        // Mixes plain and encoded characters with "./" and "../", so decoding and removing the
        // dots have to work together.
        QTest::newRow("dotted") << "OEBPS/./text/../text/第%20一%20章%20(上).xhtml" << 1;
        QTest::newRow("the first") << "OEBPS/a.xhtml" << 0;
        // Differs from the second chapter in its spaces and brackets. Similar is not enough, and
        // -1 stands for not found.
        QTest::newRow("not in the spine") << "OEBPS/text/第一章.xhtml" << -1;
    }
    void findsResourcesByAnyFormOfTheirHref()
    {
        QFETCH(QString, href);
        QFETCH(int, index);
        EpubFixture epub;
        epub.addContainer();
        epub.add("OEBPS/content.opf",
            packageDocument("3.0",
                "<dc:identifier id=\"uid\">x</dc:identifier><dc:title>书</dc:title>",
                "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
                "<item id=\"b\" href=\"text/第 一 章 (上).xhtml\" "
                "media-type=\"application/xhtml+xml\"/>",
                "<spine><itemref idref=\"a\"/><itemref idref=\"b\"/></spine>"));
        epub.add("OEBPS/a.xhtml", xhtmlPage("甲"));
        epub.add("OEBPS/text/第 一 章 (上).xhtml", xhtmlPage("乙"));
        const auto publication = Publication::open(write(epub));
        const auto found = publication->readingOrderIndex(href);
        // Turns the empty optional into the -1 of the table.
        QCOMPARE(found ? int(*found) : -1, index);
        // A form of the href that is found in the reading order must lead to the resource as well.
        if (index >= 0)
            QVERIFY(publication->resource(href));
    }
};

// Runs the slots under a core application, without a window system.
QTEST_GUILESS_MAIN(PublicationTest)
#include "tst_publication.moc"

// Writes the starting corpus of every fuzz target from the same fixtures the tests use:
// fuzz_seeds <folder> fills <folder>/<target>/ (the PDFs are copied from tests/fixtures).
#include "StructuredEpub.h"

#include "Book.h"
#include "IcuFixtures.h"
#include "Locator.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cstdio>

using namespace quillmere;

namespace {

// The output folder, set once by main before any of the seed functions runs. write() builds each
// path from it, so a seed written earlier would land under "/".
QString root;

// Puts one seed at <root>/<target>/<name>. A seed of the same name is replaced, and a file that
// cannot be opened or fully written ends the program through qFatal, so callers have no result to
// check.
void write(const char *target, const QString &name, const QByteArray &bytes)
{
    const QString folder = root + u'/' + QString::fromLatin1(target);
    // mkpath also succeeds when the folder is already there, so each seed can ask for it again. A
    // folder that cannot be made shows up as the failed open below.
    QDir().mkpath(folder);
    QFile file(folder + u'/' + name);
    // Opened without QIODevice::Text, so the bytes go out unchanged: the seeds' mix of "\r\n" and
    // "\n", their NULs and their invalid UTF-8 must survive on every platform.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the seed %s", qPrintable(file.fileName()));
}

// One novel goes out in several encodings, with and without a byte order mark, followed by small
// texts for cases that the novel does not hold.
void textSeeds()
{
    // Mixes "\n" and "\r\n" line ends, blank lines, a trailing tab, and both Chinese and English
    // chapter headings, so one text touches many line and heading cases.
    const QString novel
        = QStringLiteral("序言\n\n  这是一本书。\r\n第一章 开始\n他说：“你好。”\t \n\n\n"
                         "第二章 结束\r\n一、其一\nChapter 3\nThe END, Straße.\n");
    // Rows that share a converter differ only in the mark. The mark is put in front by hand,
    // because these converter names stand for the plain encoding without one.
    const struct
    {
        const char *name;
        const char *converter;
        QByteArray mark;
    } encodings[] = {
        { "utf8", "UTF-8", QByteArray() },
        { "utf8-bom", "UTF-8", QByteArray("\xEF\xBB\xBF") },
        { "utf16le-bom", "UTF-16LE", QByteArray("\xFF\xFE") },
        { "utf16be-bom", "UTF-16BE", QByteArray("\xFE\xFF") },
        { "utf16le", "UTF-16LE", QByteArray() },
        { "utf16be", "UTF-16BE", QByteArray() },
        { "gb18030", "gb18030", QByteArray() },
    };
    // For example, "utf16le-bom" gives txt/utf16le-bom.txt, which starts with FF FE and goes on
    // with the novel in UTF-16LE.
    for (const auto &encoding : encodings)
        write("txt", QString::fromLatin1(encoding.name) + QStringLiteral(".txt"),
            encoding.mark + encoded(novel, encoding.converter));
    // Needs a text of its own in traditional characters: the novel has simplified ones, such as 书,
    // that Big5 cannot encode.
    write("txt", QStringLiteral("big5.txt"),
        encoded(QStringLiteral("第一章 開始\r\n他說：「你好。」\n\n第二章\n"), "windows-950-2000"));
    // Twelve bytes, four UTF-8 marks in a row and no text. A reader that drops one leading mark
    // still has three left.
    write("txt", QStringLiteral("marks.txt"), QByteArray("\xEF\xBB\xBF").repeated(4));
    // These characters lie outside the basic plane: four bytes each in UTF-8 and a surrogate pair
    // each in a QString, so offsets counted in characters and in UTF-16 units differ.
    write("txt", QStringLiteral("emoji.txt"),
        encoded(QStringLiteral("👨‍👩‍👧 𠀀\n第1章\n"), "UTF-8"));
    // The first character takes four bytes in GB18030 and the Chinese ones after it take two, so
    // the reader has to change width in the middle of the text.
    write("txt", QStringLiteral("gb18030-four-byte.txt"),
        encoded(QStringLiteral("𠀀€第三章"), "gb18030"));
}

// Two books that complement each other: the text book fills most optional fields, the PDF leaves
// most of them null. jsonSeeds() also writes the first one alone, so the fuller book should stay
// in front.
QList<Book> sampleBooks()
{
    // Fixed ids rather than fresh ones, so another run describes the same books. The dates below
    // are constants for the same reason.
    const QUuid first = QUuid::fromString(QStringLiteral("0f6e5d3c-1111-4222-8333-944455556666"));
    const QUuid second = QUuid::fromString(QStringLiteral("1a2b3c4d-5555-4666-8777-988899990000"));
    const QUuid textNote
        = QUuid::fromString(QStringLiteral("33333333-3333-4333-8333-333333333333"));
    const QUuid pdfNote = QUuid::fromString(QStringLiteral("44444444-4444-4444-8444-444444444444"));
    Book text(first, QStringLiteral("三体"), QStringLiteral("刘慈欣"), BookFormat::txt,
        QStringLiteral("a.txt"), Date(700000000.25), Date(700000100), 0.5, 1234, 5000, std::nullopt,
        { Bookmark(QUuid::fromString(QStringLiteral("22222222-2222-4222-8222-222222222222")),
            Date(700000050), QStringLiteral("书签"), 0.25, 300, std::nullopt) },
        { ReadingNote({ .id = textNote,
            .createdAt = Date(700000060),
            .quote = QStringLiteral("引文"),
            .note = QStringLiteral("笔记"),
            .progress = 0.3,
            .location = 400,
            .textRangeLocation = 400,
            .textRangeLength = 12,
            .color = HighlightColor::red }) },
        QStringLiteral("a.jpg"), QStringLiteral("abc123"), Date(700000070), TextEncoding::gb18030);
    // Holds the edge values: progress at its full 1, location 0, no bookmarks, a note dated below
    // zero and one without a quote, whose text range is left at its default too.
    Book pdf(second, QStringLiteral("围城"), std::nullopt, BookFormat::pdf, QStringLiteral("b.pdf"),
        Date(1e9), std::nullopt, 1, 0, std::nullopt, std::nullopt, {},
        { ReadingNote({ .id = pdfNote,
            .createdAt = Date(-5),
            .note = QStringLiteral("高亮"),
            .progress = 0.9,
            .location = 7,
            .pdfHighlights = QList<PDFHighlightLine>{ PDFHighlightLine(3, 0.1, 0.2, 0.5, 0.05) },
            .color = HighlightColor::green }) },
        std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    return { text, pdf };
}

// The first two seeds come from Book::encodeList itself, so the fuzzer starts from lists that get
// through to the round trip. The others are written by hand to reach forms the encoder need not
// produce.
void jsonSeeds()
{
    const QList<Book> books = sampleBooks();
    write("json", QStringLiteral("two-books.json"), Book::encodeList(books));
    write("json", QStringLiteral("one-book.json"), Book::encodeList({ books.first() }));
    write("json", QStringLiteral("empty.json"), "[]");
    // Once read as an unpaired UTF-16 unit but saved as U+FFFD.
    write("json", QStringLiteral("lone-surrogate.json"),
        R"([{"id":"0F6E5D3C-1111-4222-8333-944455556666","title":"三体\ude00","format":"pdf",)"
        R"("fileName":"b.pdf","addedAt":705000,"progress":0,"location":0,"bookmarks":[]}])");
    write("json", QStringLiteral("values.json"),
        "[null,true,false,0,-0,1.5e-3,9007199254740993,\"\\u4e2d\\ud83d\\ude00\\n\",{\"a\":[{}]}]");
}

// Two ends of the range: a locator with its optional parts filled in, and one with nothing but an
// address and a type.
void locatorSeeds()
{
    Locator full;
    // Percent-encoded on purpose: %E7%AC%AC is 第 in UTF-8 and %20 a space, so the file name
    // decodes to "第 1.xhtml".
    full.href = QStringLiteral("OEBPS/text/%E7%AC%AC%201.xhtml");
    full.type = QStringLiteral("application/xhtml+xml");
    full.title = QStringLiteral("第一章");
    full.fragments = { QStringLiteral("p12") };
    // 0.25 and 0.125 are exact in binary, so writing them as decimal text and reading them back
    // loses nothing.
    full.progression = 0.25;
    full.totalProgression = 0.125;
    full.position = 42;
    full.otherLocations.insert(QStringLiteral("cssSelector"), QStringLiteral("#p12"));
    full.textBefore = QStringLiteral("前文");
    full.textHighlight = QStringLiteral("选中");
    full.textAfter = QStringLiteral("后文");
    Locator bare;
    bare.href = QStringLiteral("c1.xhtml");
    bare.type = QStringLiteral("text/html");
    write("locator", QStringLiteral("full.json"), full.toJson()->toUtf8());
    write("locator", QStringLiteral("bare.json"), bare.toJson()->toUtf8());
}

// The full-path must stay the name under which structuredEpub() stores the package, or the book's
// other documents are not reached.
const QByteArray container
    = "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
      "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
      "<rootfile full-path=\"OEBPS/content.opf\" "
      "media-type=\"application/oebps-package+xml\"/></rootfiles></container>";

// The hrefs are relative to the package in OEBPS/. The nav item must stay first and the ncx item
// right behind it: epubSeeds() cuts the string at the ncx item for its 2.0 book, and whatever
// stands before that point is dropped.
const QByteArray manifest
    = "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
      "properties=\"nav\"/>"
      "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
      "<item id=\"c1\" href=\"text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
      "<item id=\"c2\" href=\"text/c2.xhtml\" media-type=\"application/xhtml+xml\"/>"
      "<item id=\"cover\" href=\"images/cover.jpg\" media-type=\"image/jpeg\" "
      "properties=\"cover-image\"/>"
      "<item id=\"font\" href=\"fonts/f.otf\" media-type=\"font/otf\"/>";

// The meta element names the cover by its manifest id, the older way, while the manifest marks the
// same item with the cover-image property.
const QByteArray metadata
    = "<dc:identifier id=\"uid\">urn:uuid:0f6e5d3c-1111-4222-8333-944455556666"
      "</dc:identifier><dc:title>书名</dc:title><dc:creator>作者</dc:creator>"
      "<dc:language>zh</dc:language><meta name=\"cover\" content=\"cover\"/>";

// Covers a nested entry, a link with a fragment, a heading without a link that still has a child,
// and a second nav that is not the table of contents.
const QByteArray nav = navDocument(
    "<nav epub:type=\"toc\"><ol><li><a href=\"text/c1.xhtml\">第一章</a><ol><li>"
    "<a href=\"text/c1.xhtml#top\">一节</a></li></ol></li><li><span>无链接</span><ol><li>"
    "<a href=\"text/c2.xhtml\">第二章</a></li></ol></li></ol></nav>"
    "<nav epub:type=\"landmarks\"><ol><li><a epub:type=\"bodymatter\" href=\"text/c1.xhtml\">"
    "正文</a></li></ol></nav>");

const QByteArray ncx = ncxDocument(
    "<navPoint id=\"n1\" playOrder=\"1\"><navLabel><text>第一章</text></navLabel>"
    "<content src=\"text/c1.xhtml\"/><navPoint id=\"n2\" playOrder=\"2\"><navLabel><text>一节"
    "</text></navLabel><content src=\"text/c1.xhtml#top\"/></navPoint></navPoint>"
    "<navPoint id=\"n3\" playOrder=\"3\"><navLabel><text>第二章</text></navLabel>"
    "<content src=\"text/c2.xhtml\"/></navPoint>");

// The toc and idref values are manifest ids, so they have to change together with the manifest
// above.
const QByteArray spine
    = "<spine toc=\"ncx\"><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine>";

// The algorithm goes into the attribute unescaped, so it must hold no quote, "&" or "<". The URI
// counts from the root of the zip, not from the package's folder.
QByteArray encryption(const char *algorithm)
{
    return QByteArray("<?xml version=\"1.0\"?>\n<encryption "
                      "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                      "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
                      "<enc:EncryptionMethod Algorithm=\"")
        + algorithm
        + "\"/><enc:CipherData><enc:CipherReference URI=\"OEBPS/fonts/f.otf\"/>"
          "</enc:CipherData></enc:EncryptedData></encryption>";
}

// Each book becomes two seeds: its parts joined as text for the structured target, and the zip
// built from the same parts for the archive target.
void epubSeeds()
{
    // Each list follows the order structuredEpub() expects: container, package, navigation, NCX,
    // encryption. The second book has only four parts, so it gets no encryption.xml; its empty
    // navigation part is still stored, as an empty file that its manifest does not name.
    const QList<QList<QByteArray>> books = {
        { container, packageDocument("3.0", metadata, manifest, spine), nav, ncx,
            encryption("http://www.idpf.org/2008/embedding") },
        { container,
            packageDocument(
                "2.0", metadata, manifest.mid(manifest.indexOf("<item id=\"ncx\"")), spine),
            QByteArray(), ncx },
        { container,
            packageDocument(
                "3.0", metadata, manifest, spine, "<!DOCTYPE package [<!ENTITY t \"书\">]>"),
            nav, QByteArray(), encryption("http://ns.adobe.com/pdf/enc#RC") },
    };
    // Only a stopover for the zips, which are written to a path and then read back. The folder is
    // removed when this function returns.
    QTemporaryDir scratch;
    for (qsizetype i = 0; i < books.size(); ++i) {
        const QString name = QStringLiteral("book%1").arg(i + 1);
        write("epub_structured", name + QStringLiteral(".txt"),
            fuzzing::structuredInput(books.at(i)));
        const QString path = scratch.filePath(name + QStringLiteral(".epub"));
        if (!fuzzing::structuredEpub(books.at(i)).write(path))
            qFatal("cannot write %s", qPrintable(path));
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        write("epub_archive", name + QStringLiteral(".epub"), file.readAll());
    }
    // The tests' own small book, compressed as they write it.
    const QString path = scratch.filePath(QStringLiteral("minimal.epub"));
    // The books above hold stored entries only, so this seed is the one that brings compressed
    // data to the archive target.
    if (!minimalEpub3().write(path))
        qFatal("cannot write %s", qPrintable(path));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    write("epub_archive", QStringLiteral("minimal.epub"), file.readAll());
}

// The route byte (0 XHTML, 1 HTML, 2 XHTML typed otherwise, 3 XML as a page) and a document.
void composerSeeds()
{
    // The two byte strings with an explicit length need it, as reading up to the first NUL could
    // cut them short. Their literals are split after some \xff escapes because a following "E" or
    // "a" would otherwise be taken as another hex digit.
    const QList<std::pair<char, QByteArray>> pages = {
        { 0,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?xml-stylesheet type=\"text/css\" "
            "href=\"a.css\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
            "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>章</title><script>x()"
            "</script><style>p{font-size:12pt}</style></head><body onload=\"x()\"><p "
            "style=\"font:9pt serif\">正文<a href=\"javascript:x()\">链</a></p><svg "
            "xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
            "<a xlink:href=\"#a\"><set attributeName=\"href\" to=\"javascript:x()\"/><text>图"
            "</text></a></svg><iframe srcdoc=\"&lt;script&gt;x()&lt;/script&gt;\"/></body>"
            "</html>" },
        { 1,
            "<!DOCTYPE html><!-- <head> --><html onclick=\"x()\"><<head><meta "
            "http-equiv=\"refresh\" content=\"0\"><title>章</title></head><body><p>正文</p><svg>"
            "<style><img src=x onerror=x()></style></svg></body></html>" },
        { 2,
            "<x:html xmlns:x=\"http://www.w3.org/1999/xhtml\" xmlns:n=\"urn:a&lt;b&amp;c\">"
            "<x:body><x:p n:k=\"v\">正文</x:p></x:body></x:html>" },
        { 3,
            "<?xml-stylesheet type=\"text/xsl\" media=\"text/css\" href=\"t.xsl\"?><svg "
            "xmlns=\"http://www.w3.org/2000/svg\" onload=\"x()\"><script>x()</script>"
            "<foreignObject><h:iframe xmlns:h=\"http://www.w3.org/1999/xhtml\" "
            "srcdoc=\"&lt;script&gt;x()&lt;/script&gt;\"/></foreignObject><text>图</text></svg>" },
        // Found by the fuzzer: a script under two prefixes, which a parser reading our page
        // again splits; a style's start tag inside a quoted attribute value.
        { 2,
            QByteArray("\x02<x:htm><x:bodyad><title>\xe7\xab\xa0</"
                       "tit\x82\x82\x82\x82\x82\x82le>\x0a\x00\x00"
                       "\x00<<x:htus:script>x()</n=script><style>\x0f\"urn:a&lt;b&<{fonx",
                102) },
        { 2,
            QByteArray(
                "<x:html xmlns:x=\"http:/\x01<!DOCTYPE html><!--YPE html><!-- <\x01<style>P\xff\xff"
                "\xff\xff\xff\xff\xff\xff"
                "E <meta Tml>\xa0<!-- <head> --><3.org/1999/xlink\"><a xli"
                "nk:href=\"#\xff\xff\xff\xff\xff\xff\xff\xff"
                "a\"><set attributeName=\"href\" to=\"j"
                "avsacript:x()\"/><text>\xe5\x9b\xbe<yhead>  --><htmonlolad=\x88",
                230) },
    };
    // The count-and-character constructor keeps the route byte even when it is 0, which a C string
    // would lose: page1.bin starts with 00. The target takes this byte modulo 4, so a mutated 6
    // still picks route 2.
    for (qsizetype i = 0; i < pages.size(); ++i)
        write("page_composer", QStringLiteral("page%1.bin").arg(i + 1),
            QByteArray(1, pages.at(i).first) + pages.at(i).second);
}

} // namespace

// Returns 2 on wrong usage and 0 once every seed is written.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    // Has to come before the calls below, which all write under root. Their order among themselves
    // does not matter, as each fills its own target folders.
    root = QString::fromLocal8Bit(argv[1]);
    textSeeds();
    jsonSeeds();
    locatorSeeds();
    epubSeeds();
    composerSeeds();
    return 0;
}

/*
 * Builds small EPUB books in memory and writes them out as zip archives. Entries are collected in
 * a list, and write() puts them into the file in that same order, so the order of the add calls
 * decides the layout. The document helpers wrap fragments in the XML around them, and the two book
 * builders combine those helpers into complete books. Fragments, titles and paths are inserted
 * without escaping, so a caller has to pass markup that is already escaped.
 */
#include "EpubFixture.h"

#include <QFile>

#include <zip.h>

#include <zlib.h>

// Call this before adding other entries: EPUB wants "mimetype" as the first entry, uncompressed,
// and entries are written in the order they were added.
void EpubFixture::addContainer(const QByteArray &opfPath)
{
    addStored("mimetype", "application/epub+zip");
    add("META-INF/container.xml",
        "<?xml version=\"1.0\"?>\n"
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
        "<rootfiles><rootfile full-path=\""
            + opfPath
            + "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
}

// Returns false when the archive cannot be created, an entry fails or the closing fails. Writing
// stops at the first failed entry, and a partial file may stay at the path.
bool EpubFixture::write(const QString &path) const
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const Entry &entry : entries) {
        zip_fileinfo info{};
        // The optionals count as set when they hold a value, even 0, so a declared CRC or size of
        // 0 also selects raw mode.
        const bool raw = entry.crc || entry.declaredSize || entry.deflatedAsIs;
        // In raw mode minizip writes the bytes unchanged, and the method is just a label in the
        // header. For example, 100 bytes with declaredSize 5 are labelled as stored, written whole
        // and announced as 5 bytes. With deflatedAsIs the label says deflated although nothing is
        // compressed here.
        const int method = entry.deflatedAsIs ? Z_DEFLATED : (entry.stored || raw ? 0 : Z_DEFLATED);
        if (zipOpenNewFileInZip2_64(zip, entry.name.constData(), &info, nullptr, 0, nullptr, 0,
                nullptr, method, Z_DEFAULT_COMPRESSION, raw ? 1 : 0, 0)
            != ZIP_OK) {
            ok = false;
            break;
        }
        ok = zipWriteInFileInZip(zip, entry.data.constData(), unsigned(entry.data.size()))
            == ZIP_OK;
        // Minizip computes no size or CRC for raw entries, so both are passed at closing. Whatever
        // the caller left unset is taken from data as given; with deflatedAsIs that describes the
        // deflated bytes, not what they inflate to.
        if (raw)
            ok = ok
                && zipCloseFileInZipRaw64(zip,
                       entry.declaredSize.value_or(quint64(entry.data.size())),
                       entry.crc.value_or(
                           quint32(crc32(0, reinterpret_cast<const Bytef *>(entry.data.constData()),
                               uInt(entry.data.size())))))
                    == ZIP_OK;
        else
            ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
        if (!ok)
            break;
    }
    // zipClose stands first so that it also runs after a failed entry. With the operands swapped,
    // a false ok would skip it and leave the file open.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Metadata and manifest are inner content, but spine is the whole element with its own tags. The
// package names "uid" as its unique identifier, so the metadata needs a dc:identifier with that
// id. A doctype goes between the XML declaration and the root element.
QByteArray packageDocument(const QByteArray &version, const QByteArray &metadata,
    const QByteArray &manifest, const QByteArray &spine, const QByteArray &doctype)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype
        + "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"" + version
        + "\" unique-identifier=\"uid\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
          "xmlns:opf=\"http://www.idpf.org/2007/opf\">"
        + metadata + "</metadata><manifest>" + manifest + "</manifest>" + spine + "</package>";
}

// The title is used for both the title element and the heading, whose id "top" gives links a
// target.
QByteArray xhtmlPage(const QByteArray &title)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html "
           "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>"
        + title + "</title></head><body><h1 id=\"top\">" + title
        + "</h1><p>正文。</p></body></html>";
}

// The root binds the epub prefix, so the body can use epub:type without declaring it.
QByteArray navDocument(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html "
           "xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
           "<head><title>目录</title></head><body>"
        + body + "</body></html>";
}

QByteArray ncxDocument(const QByteArray &navMap)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ncx "
           "xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><head/>"
           "<docTitle><text>书</text></docTitle><navMap>"
        + navMap + "</navMap></ncx>";
}

// Extra metadata follows the fixed entries, and extra items follow the nav and c1 items. The spine
// lists c1 alone, so added items are in the manifest but not in the reading order. Hrefs are
// relative to OEBPS/content.opf: text/c1.xhtml means the entry OEBPS/text/c1.xhtml.
EpubFixture minimalEpub3(const QByteArray &metadataExtra, const QByteArray &manifestExtra)
{
    EpubFixture epub;
    epub.addContainer();
    epub.add("OEBPS/content.opf",
        packageDocument("3.0",
            "<dc:identifier id=\"uid\">urn:uuid:0f6e5d3c-1111-4222-8333-944455556666"
            "</dc:identifier><dc:title>书名</dc:title><dc:language>zh</dc:language>"
                + metadataExtra,
            "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
            "properties=\"nav\"/><item id=\"c1\" href=\"text/c1.xhtml\" "
            "media-type=\"application/xhtml+xml\"/>"
                + manifestExtra,
            "<spine><itemref idref=\"c1\"/></spine>"));
    epub.add("OEBPS/nav.xhtml",
        navDocument("<nav epub:type=\"toc\"><ol><li><a href=\"text/c1.xhtml\">第一章</a>"
                    "</li></ol></nav>"));
    epub.add("OEBPS/text/c1.xhtml", xhtmlPage("第一章"));
    return epub;
}

// The first chapter's file name is spelled in three ways: fully percent-encoded in the manifest
// and the third contents link, with just the spaces encoded in the first two links, and plain as
// the zip entry. They meet only after decoding, so a reader that compares the raw text would not
// find the chapter.
EpubFixture sectionedEpub(int repeats)
{
    EpubFixture epub;
    epub.addContainer();
    epub.add("OEBPS/content.opf",
        packageDocument("3.0",
            "<dc:identifier id=\"uid\">urn:uuid:3f6e5d3c-1111-4222-8333-944455556666"
            "</dc:identifier><dc:title>分节</dc:title><dc:language>zh</dc:language>",
            "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
            "properties=\"nav\"/>"
            "<item id=\"c1\" href=\"text/%E7%AC%AC%20%E4%B8%80%20%E7%AB%A0%20(%E4%B8%8A).xhtml\" "
            "media-type=\"application/xhtml+xml\"/>"
            "<item id=\"c2\" href=\"text/莲.xhtml\" media-type=\"application/xhtml+xml\"/>",
            "<spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine>"));
    epub.add("OEBPS/nav.xhtml",
        navDocument("<nav epub:type=\"toc\"><ol>"
                    "<li><a href=\"text/第%20一%20章%20(上).xhtml\">第1章</a></li>"
                    "<li><a href=\"text/第%20一%20章%20(上).xhtml#s2\">第2章</a></li>"
                    "<li><a href=\"text/%E7%AC%AC%20%E4%B8%80%20%E7%AB%A0%20(%E4%B8%8A).xhtml#s3\">"
                    "第3章</a></li><li><a href=\"text/莲.xhtml\">莲</a></li></ol></nav>"));
    // The same twelve paragraphs follow the opening of each section, which puts distance between
    // the three headings.
    QByteArray filler;
    for (int i = 0; i < 12; ++i)
        filler += "<p>山不在高，有仙则名。水不在深，有龙则灵。</p>";
    epub.add("OEBPS/text/第 一 章 (上).xhtml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
        "<head><title>第一章</title></head><body>"
        "<h2 id=\"s1\">第1章</h2><p>甲乙丙丁戊己</p><p>庚辛壬癸子丑</p>"
            + filler + "<h2 id=\"s2\">第2章</h2><p>寅卯辰巳</p>" + filler
            + "<h2 id=\"s3\">第3章</h2><p>午未申酉</p>" + filler + "</body></html>");
    QByteArray flowers;
    // A count of zero or less leaves the second chapter with an empty body.
    for (int i = 0; i < repeats; ++i)
        flowers += "<p>莲花开了。</p>";
    epub.add("OEBPS/text/莲.xhtml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
        "<head><title>莲</title></head><body>"
            + flowers + "</body></html>");
    return epub;
}

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Writes zip archives for tests with minizip's writer.
class EpubFixture
{
public:
    struct Entry
    {
        QByteArray name;
        QByteArray data;
        bool stored = false; // no compression
        // Stored as is with a CRC or an uncompressed size of our choosing, true or not.
        std::optional<quint32> crc;
        std::optional<quint64> declaredSize;
        // The data written as if already deflated, so reading inflates them as they are.
        bool deflatedAsIs = false;
    };

    void add(const QByteArray &name, const QByteArray &data) { entries.append({ name, data }); }
    void addStored(const QByteArray &name, const QByteArray &data)
    {
        entries.append({ name, data, true });
    }
    // The "mimetype" entry and a container pointing at `opfPath`.
    void addContainer(const QByteArray &opfPath = "OEBPS/content.opf");
    bool write(const QString &path) const;

    QList<Entry> entries;
};

// A package document with the given metadata, manifest and spine bodies.
QByteArray packageDocument(const QByteArray &version, const QByteArray &metadata,
    const QByteArray &manifest, const QByteArray &spine, const QByteArray &doctype = QByteArray());

QByteArray xhtmlPage(const QByteArray &title);
QByteArray navDocument(const QByteArray &body);
QByteArray ncxDocument(const QByteArray &navMap);

// A book whose first chapter, "OEBPS/text/第 一 章 (上).xhtml", holds three sections (ids s1, s2,
// s3, titled 第1章 to 第3章, the first entry without a fragment) in short paragraphs; the second,
// "OEBPS/text/莲.xhtml" (contents entry 莲), holds `repeats` paragraphs of "莲花开了。" each.
EpubFixture sectionedEpub(int repeats = 80);

// A minimal EPUB 3 book: one chapter, nav contents, title "书名".
EpubFixture minimalEpub3(
    const QByteArray &metadataExtra = QByteArray(), const QByteArray &manifestExtra = QByteArray());

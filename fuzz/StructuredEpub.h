#pragma once

#include "EpubFixture.h"

#include <QByteArray>
#include <QList>

// The structured EPUB target's input: the container, package, navigation, NCX and encryption
// documents one after another, each part ended by the separator line. The seeds are written the
// same way.
namespace fuzzing {

inline const QByteArray partSeparator = QByteArrayLiteral("\n--8<--\n");

// The parts in order; missing ones are empty.
inline QList<QByteArray> structuredParts(const QByteArray &input)
{
    QList<QByteArray> parts;
    qsizetype from = 0;
    while (parts.size() < 4) {
        const qsizetype at = input.indexOf(partSeparator, from);
        if (at < 0)
            break;
        parts.append(input.mid(from, at - from));
        from = at + partSeparator.size();
    }
    parts.append(input.mid(from));
    while (parts.size() < 5)
        parts.append(QByteArray());
    return parts;
}

inline QByteArray structuredInput(const QList<QByteArray> &parts)
{
    QByteArray out;
    for (qsizetype i = 0; i < parts.size(); ++i)
        out += i + 1 < parts.size() ? parts.at(i) + partSeparator : parts.at(i);
    return out;
}

// The book around the fuzzed documents: fixed chapters and a cover the package may name.
inline EpubFixture structuredEpub(const QList<QByteArray> &parts)
{
    EpubFixture epub;
    epub.addStored("mimetype", "application/epub+zip");
    epub.addStored("META-INF/container.xml", parts.value(0));
    epub.addStored("OEBPS/content.opf", parts.value(1));
    epub.addStored("OEBPS/nav.xhtml", parts.value(2));
    epub.addStored("OEBPS/toc.ncx", parts.value(3));
    epub.addStored("OEBPS/text/c1.xhtml", xhtmlPage("第一章"));
    epub.addStored("OEBPS/text/c2.xhtml", xhtmlPage("第二章"));
    epub.addStored("OEBPS/images/cover.jpg", QByteArray("\xFF\xD8\xFF\xD9", 4));
    epub.addStored("OEBPS/fonts/f.otf", QByteArray(2048, '\x5A'));
    if (!parts.value(4).isEmpty())
        epub.addStored("META-INF/encryption.xml", parts.value(4));
    return epub;
}

} // namespace fuzzing

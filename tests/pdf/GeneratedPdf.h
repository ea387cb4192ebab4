#pragma once

// Writes PDF files of any length for the PDF tests and benchmarks: pages of Latin text in
// Helvetica, each with its own size, rotation and crop box.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace generatedpdf {

struct Page
{
    QSizeF size{ 612, 792 };
    // PDF accepts only multiples of 90 here; 0 leaves the entry out of the page dictionary.
    int rotate = 0;
    std::optional<QRectF> cropBox; // in the media box's coordinates, origin bottom left
    QStringList lines;
    double fontSize = 12;
    double left = 72;
    double top = 72; // from the media box's top to the first baseline
};

// Brackets delimit a PDF string and a backslash escapes inside one, so "a(b)" becomes "a\(b\)".
inline QByteArray escaped(const QString &text)
{
    QByteArray out;
    for (const char c : text.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

inline QByteArray number(double value)
{
    // Fixed notation matters because PDF numbers have no exponent form.
    return QByteArray::number(value, 'f', 2);
}

inline QByteArray contentOf(const Page &page)
{
    // PDF's y axis points up, so the defaults put the first baseline at 792 - 72 = 720, and T*
    // then moves down by the leading, 12 * 1.3 = 15.60.
    QByteArray content = "BT /F1 " + number(page.fontSize) + " Tf " + number(page.fontSize * 1.3)
        + " TL " + number(page.left) + ' ' + number(page.size.height() - page.top) + " Td\n";
    for (const QString &line : page.lines)
        content += '(' + escaped(line) + ") Tj T*\n";
    content += "ET\n";
    return content;
}

struct OutlineEntry
{
    QString title;
    int pageIndex = 0;
    double top = 0; // from the media box's bottom, as a destination's top
};

inline QByteArray document(const QList<Page> &pages, const QList<OutlineEntry> &outline = {})
{
    QByteArray out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray &body) {
        offsets.append(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const int count = int(pages.size());
    QByteArray kids;
    for (int i = 0; i < count; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    const int outlineRoot = 4 + 2 * count;
    object(outline.isEmpty() ? QByteArray("<< /Type /Catalog /Pages 2 0 R >>")
                             : "<< /Type /Catalog /Pages 2 0 R /Outlines "
                + QByteArray::number(outlineRoot) + " 0 R >>");
    object("<< /Type /Pages /Count " + QByteArray::number(count) + " /Kids [" + kids + "] >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (int i = 0; i < count; ++i) {
        const Page &page = pages.at(i);
        QByteArray dictionary = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 "
            + number(page.size.width()) + ' ' + number(page.size.height()) + ']';
        if (page.cropBox) {
            const QRectF &c = *page.cropBox;
            dictionary += " /CropBox [" + number(c.left()) + ' ' + number(c.top()) + ' '
                + number(c.right()) + ' ' + number(c.bottom()) + ']';
        }
        if (page.rotate)
            dictionary += " /Rotate " + QByteArray::number(page.rotate);
        dictionary += " /Resources << /Font << /F1 3 0 R >> >> /Contents "
            + QByteArray::number(5 + 2 * i) + " 0 R >>";
        object(dictionary);
        // qCompress gives a zlib stream after a four-byte length.
        const QByteArray packed = qCompress(contentOf(page)).mid(4);
        object("<< /Length " + QByteArray::number(packed.size())
            + " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream");
    }
    if (!outline.isEmpty()) {
        const int entries = int(outline.size());
        const auto ref = [](int number) { return QByteArray::number(number) + " 0 R"; };
        object("<< /Type /Outlines /First " + ref(outlineRoot + 1) + " /Last "
            + ref(outlineRoot + entries) + " /Count " + QByteArray::number(entries) + " >>");
        for (int k = 0; k < entries; ++k) {
            const OutlineEntry &entry = outline.at(k);
            QByteArray item = "<< /Title (" + escaped(entry.title) + ") /Parent " + ref(outlineRoot)
                + " /Dest [" + ref(4 + 2 * entry.pageIndex) + " /XYZ 0 " + number(entry.top)
                + " 0]";
            if (k > 0)
                item += " /Prev " + ref(outlineRoot + k);
            if (k + 1 < entries)
                item += " /Next " + ref(outlineRoot + k + 2);
            object(item + " >>");
        }
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1)
        + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

inline bool write(
    const QString &path, const QList<Page> &pages, const QList<OutlineEntry> &outline = {})
{
    QFile file(path);
    const QByteArray bytes = document(pages, outline);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file of the given objects, numbered from 1; object 1 is the catalog, `info` the info
// dictionary's number (0 for none).
inline QByteArray fromObjects(const QList<QByteArray> &objects, int info = 0)
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (const QByteArray &body : objects) {
        offsets.append(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R";
    if (info > 0)
        out += " /Info " + QByteArray::number(info) + " 0 R";
    out += " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// A page covered by an image that declares width x height grey pixels but holds no data,
// so the file stays a few hundred bytes whatever the size. The missing data reads as the
// brightest value, which the inverted decode makes black.
inline QByteArray declaredImage(int width, int height)
{
    const QByteArray content = "q 612 0 0 792 0 0 cm /Im1 Do Q";
    return fromObjects(
        {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
            "<< /XObject << /Im1 5 0 R >> >> /Contents 4 0 R >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                + "\nendstream",
            "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height "
                + QByteArray::number(height)
                + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0] /Length 0 >>"
                  "\nstream\n\nendstream",
            "<< /Title (Declared Image) /Author (Test) >>",
        },
        6);
}

// A page that fills itself `fills` times over: slow to draw in many small steps.
inline QByteArray repeatedFills(int fills)
{
    QByteArray content;
    for (int i = 0; i < fills; ++i)
        content += i % 2 ? "0 g 0 0 612 792 re f\n" : "0.5 g 0 0 612 792 re f\n";
    const QByteArray packed = qCompress(content).mid(4);
    return fromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n"
            + packed + "\nendstream",
    });
}

// `count` pages of one size, each starting with "page N" so every page's text differs.
inline QList<Page> textPages(int count, QSizeF size = { 612, 792 }, int linesPerPage = 3)
{
    QList<Page> pages;
    pages.reserve(count);
    for (int i = 0; i < count; ++i) {
        Page page;
        page.size = size;
        // Keeps the first baseline on short pages: a height of 200 gives 50 instead of 72.
        page.top = std::min(72.0, size.height() / 4);
        for (int line = 0; line < linesPerPage; ++line)
            page.lines
                << QStringLiteral("page %1 line %2 of the generated text").arg(i + 1).arg(line + 1);
        pages.append(page);
    }
    return pages;
}

} // namespace generatedpdf

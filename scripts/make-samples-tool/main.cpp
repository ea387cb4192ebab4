// Draws the sample PDF from a small JSON description, and renders an SVG to a PNG.
//   make-samples-tool pdf <description.json> <out.pdf>
//   make-samples-tool png <in.svg> <out.png> <pixels>

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

namespace {

// Prints the reason and hands back 1, so a caller can report and leave in one statement; main
// returns that value as the exit code.
int fail(const char *message)
{
    std::fprintf(stderr, "make-samples-tool: %s\n", message);
    return 1;
}

int writePdf(const QString &descriptionPath, const QString &outPath)
{
    QFile description(descriptionPath);
    if (!description.open(QIODevice::ReadOnly))
        return fail("cannot read the description");
    // Malformed JSON, or a top-level array, gives an empty object here, not an error. Missing keys
    // likewise read as empty strings.
    const QJsonObject text = QJsonDocument::fromJson(description.readAll()).object();
    const QString family = text.value("font").toString();
    // QFont quietly substitutes another family for one that is not installed, so the name is
    // checked before anything is drawn.
    if (!QFontDatabase::hasFamily(family))
        return fail("the font is not installed");

    QPdfWriter writer(outPath);
    writer.setTitle(text.value("title").toString());
    writer.setCreator(text.value("creator").toString());
    // Set before the indent is measured on the writer below: at 300 dpi a 12 pt font is 12 / 72 *
    // 300 = 50 device units high.
    writer.setResolution(300);
    // A5 is 148 by 210 mm, so these margins leave 112 by 170 mm for text.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait,
        QMarginsF(18, 20, 18, 20), QPageLayout::Millimeter));

    QTextDocument document;
    document.setDocumentMargin(0);
    QFont body(family);
    body.setPointSizeF(12);
    document.setDefaultFont(body);

    QTextCursor cursor(&document);
    QTextBlockFormat titleBlock;
    titleBlock.setAlignment(Qt::AlignHCenter);
    titleBlock.setBottomMargin(8);
    QTextCharFormat titleChars;
    QFont titleFont(family);
    titleFont.setPointSizeF(22);
    titleChars.setFont(titleFont);
    // A new document already holds one empty block, so the title formats that one. Inserting a
    // block here would leave a blank line above it.
    cursor.setBlockFormat(titleBlock);
    cursor.insertText(text.value("title").toString(), titleChars);

    QTextBlockFormat authorBlock;
    authorBlock.setAlignment(Qt::AlignHCenter);
    authorBlock.setBottomMargin(22);
    QTextCharFormat authorChars;
    QFont authorFont(family);
    authorFont.setPointSizeF(11);
    authorChars.setFont(authorFont);
    authorChars.setForeground(QColor(90, 90, 90));
    cursor.insertBlock(authorBlock, authorChars);
    cursor.insertText(text.value("author").toString(), authorChars);

    QTextBlockFormat paragraph;
    paragraph.setAlignment(Qt::AlignJustify);
    // Two characters, measured on the page the text is laid out for.
    paragraph.setTextIndent(2 * QFontMetricsF(body, &writer).horizontalAdvance(QChar(0x4E2D)));
    paragraph.setLineHeight(175, QTextBlockFormat::ProportionalHeight);
    paragraph.setBottomMargin(10);
    QTextCharFormat paragraphChars;
    paragraphChars.setFont(body);
    // A missing or non-array value runs the loop zero times; an entry that is not a string becomes
    // an empty paragraph.
    for (const QJsonValue &line : text.value("paragraphs").toArray()) {
        cursor.insertBlock(paragraph, paragraphChars);
        cursor.insertText(line.toString(), paragraphChars);
    }

    document.print(&writer);
    return 0;
}

int writePng(const QString &svgPath, const QString &outPath, int pixels)
{
    QSvgRenderer renderer(svgPath);
    // The size check also catches text that is not a number, which main's toInt turns into 0.
    if (!renderer.isValid() || pixels <= 0)
        return fail("cannot read the SVG");
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be cleared before the SVG is drawn over
    // it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing is stretched to the square whatever its proportions: a 200 by 100 SVG comes out
    // twice as tall as it should look.
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    painter.end();
    return image.save(outPath, "PNG") ? 0 : fail("cannot write the PNG");
}

} // namespace

int main(int argc, char *argv[])
{
    // Must exist before the font and painting classes are used. It also takes Qt's own options out
    // of the arguments, so the counts below cover the program name and this tool's words.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("pdf"))
        return writePdf(args.at(2), args.at(3));
    if (args.size() == 5 && args.at(1) == QLatin1String("png"))
        return writePng(args.at(2), args.at(3), args.at(4).toInt());
    return fail("usage: make-samples-tool pdf <description.json> <out.pdf> | png <in.svg> "
                "<out.png> <pixels>");
}

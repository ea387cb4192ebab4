/*
 * Checks that text lines come out the same whether a text is laid out paragraph by paragraph in
 * one go, in segments on one thread, or as a pass spread over a thread pool. The finished table is
 * then queried by line, text offset and y, and each answer is compared with sums kept
 * independently by the test. Passes deliver through a callback from pool threads, so the tests
 * guard what it writes and drain the pool before reading it. Further tests cover cancelling, the
 * rules for paragraph and line breaks, and scripts that would make Qt print font warnings.
 */
#include "textview/LaidOutText.h"
#include "textview/TextLineLayouter.h"
#include "textview/TextLinePass.h"
#include "textview/TextShapeable.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTest>
#include <QTextLayout>
#include <QThreadPool>

#include <optional>

using namespace quillmere;

// Test data rows keep their values by meta type, so the style must be known to that system to
// serve as a column.
Q_DECLARE_METATYPE(TextLineStyle)

namespace {

const QString kHan
    = QStringLiteral("天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏闰余成岁律吕调阳");

// Lengths count UTF-16 units, so the final cut may split a surrogate pair. With the 32-unit kHan
// and 300 units, ten copies make 320 and the last 20 are cut. The pattern must not be empty, or
// the loop would never end.
QString repeated(const QString &pattern, qint64 units)
{
    QString text;
    text.reserve(units + pattern.size());
    while (text.size() < units)
        text += pattern;
    text.truncate(units);
    return text;
}

// The spacings are fixed, so a line advances by its height plus 14, and by 6 more where it ends a
// paragraph.
TextLineStyle style(qreal width, qreal indent = 0, int pixelSize = 20)
{
    TextLineStyle s;
    s.fontPixelSize = pixelSize;
    s.textWidth = width;
    s.firstLineIndent = indent;
    s.lineSpacing = 14;
    s.paragraphSpacing = 6;
    return s;
}

// Runs a pass to its end on a pool of 8 threads and gives its table.
std::shared_ptr<const TextLineTable> runPass(
    const QString &text, const TextLineStyle &s, int segmentLength)
{
    // Declared first and so destroyed last: a task still running when this function returned would
    // use a result and a mutex already gone. The pool must therefore be drained before the return,
    // which also allows reading the result without the lock.
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    std::shared_ptr<const TextLineTable> result;
    QMutex mutex;
    TextLinePass::start(
        pool, text, s, 1,
        [&](quint64, std::shared_ptr<const TextLineTable> table) {
            QMutexLocker lock(&mutex);
            result = std::move(table);
        },
        segmentLength);
    // Tasks are queued by the planning task itself, so wait until nothing is left.
    while (!pool.waitForDone(10)) { }
    pool.waitForDone();
    return result;
}

// The index must be below the size of the list; the caller compares sizes before it gets here.
char *describe(const std::vector<TextLineTable::Line> &lines, std::size_t at)
{
    const auto &line = lines[at];
    return QTest::toString(QStringLiteral("line %1 start %2 height %3 ends %4")
                               .arg(at)
                               .arg(line.start)
                               .arg(line.height)
                               .arg(line.endsParagraph));
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the rows first,
// and its partner then runs once per row.
class TestTextLineTable : public QObject
{
    Q_OBJECT

private slots:
    void segmentedAndParallelMatchWholeParagraphs_data();
    void segmentedAndParallelMatchWholeParagraphs();
    void offsetAndYRoundTrip();
    void compactFormKeepsEveryLine();
    void cancelledPassNeverDelivers();
    void paragraphsAndLineEnds_data();
    void paragraphsAndLineEnds();
    void unshapeableScriptsLayOutQuietly();
};

void TestTextLineTable::segmentedAndParallelMatchWholeParagraphs_data()
{
    // Column names and types must match the QFETCH calls in the partner slot, which look the
    // values up by name at run time.
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextLineStyle>("style");
    QTest::addColumn<int>("segmentLength");

    // Words of 20 and 34 letters can easily reach over the end of a 64-unit segment, where a
    // careless cut would change the line breaks.
    const QString latinAmongHan = QStringLiteral(
        "他翻开 Chapter One，读到 the quick brown fox jumps over the lazy dog 这一句，"
        "又看见 internationalization 与 supercalifragilisticexpialidocious 两个长词。");
    // The pattern is 45 units: six pairs, one single character and the 32 of kHan. With one unit
    // in front, the cut at 4096 comes after 4095 = 91 × 45 pattern units, between two copies;
    // without it, the cut would split the first pair of a copy.
    const QString pairs = QStringLiteral("𠀀𠀁𠀂𪚥😀字𝄞") + kHan;

    // Seven breaks make eight paragraphs, six of them blank, including the one after the last
    // break.
    QTest::newRow("blank paragraphs")
        << (QStringLiteral("\n\n第一段。\n\n\n") + repeated(kHan, 300) + QStringLiteral("\n\n"))
        << style(300) << 64;
    QTest::newRow("empty text") << QString() << style(300) << 64;
    // Qt cuts shaping items every 4096 units, even inside a pair, so the whole-paragraph
    // reference is only sound where no pair straddles such a cut: hence the leading unit.
    QTest::newRow("surrogate pairs, tiny segments") << QStringLiteral("甲") + repeated(pairs, 5000)
            + QStringLiteral("\n")
            + repeated(pairs, 777) << style(333) << 40;
    QTest::newRow("Latin words among Han, tiny segments")
        << repeated(latinAmongHan, 20000) << style(410) << 64;
    QTest::newRow("Latin words among Han, indent")
        << repeated(latinAmongHan + QStringLiteral("\n"), 30000) << style(500, 40) << 300;
    // CR LF counts as one break, but CR followed by U+2029 counts as two, so a blank paragraph
    // stands between the second and third stretches of text.
    QTest::newRow("CR LF and paragraph separators")
        << (repeated(kHan, 500) + QStringLiteral("\r\n") + repeated(kHan, 90) + QStringLiteral("\r")
               + QString(QChar(0x2029)) + repeated(latinAmongHan, 900))
        << style(257, 40) << 128;
    QTest::newRow("one paragraph of a million units")
        << repeated(kHan + QStringLiteral("，") + latinAmongHan, 1000000) << style(600, 40)
        << TextLineLayouter::kDefaultSegmentLength;
}

void TestTextLineTable::segmentedAndParallelMatchWholeParagraphs()
{
    QFETCH(QString, text);
    QFETCH(TextLineStyle, style);
    QFETCH(int, segmentLength);

    // The reference: no segments and no threads, so a difference below points to one of those two.
    const std::vector<TextLineTable::Line> whole = TextLineLayouter(style).layoutWhole(text);

    std::vector<TextLineTable::Line> segmented; // one thread, in order
    const TextLineLayouter layouter(style, segmentLength);
    // Each call appends to the same list, so paragraphs must be taken in text order to line up
    // with the reference.
    for (const auto &[start, end] : TextLineLayouter::paragraphs(text))
        QVERIFY(layouter.layoutParagraph(text, start, end, segmented));

    const auto table = runPass(text, style, segmentLength);
    QVERIFY(table);
    std::vector<TextLineTable::Line> parallel = table->lines();

    // Even an empty text has to give a line; an empty reference would also let the loops below
    // pass without comparing anything.
    QVERIFY(whole.size() > 0);
    for (const std::vector<TextLineTable::Line> *candidate : { &segmented, &parallel }) {
        QCOMPARE(candidate->size(), whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            if (!((*candidate)[i] == whole[i]))
                QFAIL(qPrintable(QStringLiteral("%1 but whole-paragraph %2")
                                     .arg(QString::fromUtf8(describe(*candidate, i)),
                                         QString::fromUtf8(describe(whole, i)))));
        }
    }
    // Heights as a table keeps them, the sum as the lines give it.
    qreal sum = 0;
    // Spacing is counted after every line, the last one included, so the total runs to the end of
    // the trailing space and not to the bottom of the last line.
    for (const auto &line : whole)
        sum += line.height + style.lineSpacing + (line.endsParagraph ? style.paragraphSpacing : 0);
    QCOMPARE(table->totalHeight(), sum);
}

void TestTextLineTable::offsetAndYRoundTrip()
{
    const QString text = QStringLiteral("\n") + repeated(kHan + QStringLiteral("\n\n"), 40000)
        + QStringLiteral("𠀀𠀁末");
    const auto table = runPass(text, style(280, 40), 256);
    QVERIFY(table);
    QVERIFY(table->lineCount() > 1000);
    qreal y = 0;
    for (int i = 0; i < table->lineCount(); ++i) {
        QCOMPARE(table->lineY(i), y);
        const qreal h = table->lineHeight(i);
        // A line owns its top edge: the y where one line's advance ends already belongs to the
        // next.
        QCOMPARE(table->lineAtY(y), i);
        QCOMPARE(table->lineAtY(y + h / 2), i);
        const qint64 start = table->lineStart(i);
        QCOMPARE(table->lineForOffset(start), i);
        // The end leaves out the paragraph separator, so a blank line has end equal to start. Its
        // end - 1 would lie before the line, hence the condition below.
        const qint64 end = TextLineLayouter::lineEnd(*table, text, i);
        if (end > start)
            QCOMPARE(table->lineForOffset(end - 1), i);
        // The separator after a paragraph belongs to its last line.
        if (table->endsParagraph(i) && i + 1 < table->lineCount())
            QCOMPARE(table->lineForOffset(end), i);
        y += table->lineAdvance(i);
    }
    QCOMPARE(table->totalHeight(), y);
    // Positions outside the text are clamped: above the top gives the first line, and too large a
    // y or offset gives the last.
    QCOMPARE(table->lineAtY(-50), 0);
    QCOMPARE(table->lineAtY(y + 1000), table->lineCount() - 1);
    QCOMPARE(table->lineForOffset(text.size() + 10), table->lineCount() - 1);
}

void TestTextLineTable::compactFormKeepsEveryLine()
{
    // Lines far apart (starts beyond 16-bit steps within a block) and more distinct heights than
    // the palette holds: both take the table's rarer paths and must come back exactly.
    std::vector<TextLineTable::Line> lines;
    qint64 start = 0;
    for (int i = 0; i < 1000; ++i) {
        const qint64 gap = (i / 64) % 2 == 0 ? 3 : 1500 + i;
        // The first 500 lines share three heights, while each of the other 500 has its own. All
        // are multiples of 1/64, which binary floating point holds exactly, so the lists can be
        // compared without tolerance.
        const qreal height = i < 500 ? 20 + (i % 3) * 0.25 : 10 + i / 64.0;
        lines.push_back({ start, height, i % 7 == 0 });
        start += gap;
    }
    TextLineTable::Builder builder(5, 9);
    for (const auto &line : lines)
        builder.append(line);
    const TextLineTable table = builder.finish();
    QCOMPARE(table.lines(), lines);
    qreal y = 0;
    for (int i = 0; i < table.lineCount(); ++i) {
        QCOMPARE(table.lineY(i), y);
        QCOMPARE(table.lineAtY(y + 0.1), i);
        QCOMPARE(table.lineForOffset(lines[std::size_t(i)].start), i);
        if (i + 1 < table.lineCount())
            QCOMPARE(table.lineForOffset(lines[std::size_t(i) + 1].start - 1), i);
        y += lines[std::size_t(i)].height + 5 + (lines[std::size_t(i)].endsParagraph ? 9 : 0);
    }
    QCOMPARE(table.totalHeight(), y);
}

void TestTextLineTable::cancelledPassNeverDelivers()
{
    // The text must be long enough for the pass to be still running after the short wait below; a
    // pass that had finished would have delivered and failed the test.
    const QString text = repeated(kHan + QStringLiteral("\n"), 2000000);
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    std::atomic<int> delivered{ 0 };
    auto pass = TextLinePass::start(pool, text, style(500), 7,
        [&](quint64, std::shared_ptr<const TextLineTable>) { ++delivered; });
    QTest::qWait(20); // let it get going
    pass->cancel();
    // Tasks already running may take a while to stop, so the count means something only once the
    // pool is empty.
    while (!pool.waitForDone(10)) { }
    QCOMPARE(delivered.load(), 0);

    // The same pass left alone delivers exactly once, with its generation.
    std::atomic<quint64> generation{ 0 };
    // The count is still 0 here, so a final 1 can only come from this pass. It uses the same pool,
    // which shows that cancelling leaves the pool usable.
    TextLinePass::start(pool, text.left(100000), style(500), 8,
        [&](quint64 g, std::shared_ptr<const TextLineTable>) {
            generation = g;
            ++delivered;
        });
    while (!pool.waitForDone(10)) { }
    QCOMPARE(delivered.load(), 1);
    QCOMPARE(generation.load(), quint64(8));
}

void TestTextLineTable::paragraphsAndLineEnds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paragraphs");
    QTest::addColumn<QStringList>("lines");

    const QString ls(QChar(0x2028));
    QTest::newRow("empty") << QString() << QStringList{ QString() } << QStringList{ QString() };
    QTest::newRow("trailing LF") << QStringLiteral("ab\n") << QStringList{ "ab", "" }
                                 << QStringList{ "ab", "" };
    // The CR LF pair is one break, but the two CRs after "cd" are two, which gives the empty
    // paragraph before "x".
    QTest::newRow("CR LF is one break")
        << QStringLiteral("ab\r\ncd\r\rx") << QStringList{ "ab", "cd", "", "x" }
        << QStringList{ "ab", "cd", "", "x" };
    QTest::newRow("U+2029") << QStringLiteral("a") + QChar(0x2029) + QStringLiteral("b")
                            << QStringList{ "a", "b" } << QStringList{ "a", "b" };
    // U+2028 stays inside its line's range, so the first line is two units long, unlike paragraph
    // breaks, which belong to no range.
    QTest::newRow("line separator breaks the line, not the paragraph")
        << QStringLiteral("a") + ls + QStringLiteral("b")
        << QStringList{ QStringLiteral("a") + ls + QStringLiteral("b") }
        << QStringList{ QStringLiteral("a") + ls, "b" };
}

void TestTextLineTable::paragraphsAndLineEnds()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paragraphs);
    QFETCH(QStringList, lines);

    QStringList found;
    // Ranges are half open and leave out the break, so a blank paragraph has equal start and end
    // and gives an empty string.
    for (const auto &[start, end] : TextLineLayouter::paragraphs(text))
        found.append(text.mid(start, end - start));
    QCOMPARE(found, paragraphs);

    // A line wide enough for every paragraph: a line's end is its paragraph's end.
    const auto table = runPass(text, style(2000), 64);
    QStringList laidOut;
    for (int i = 0; i < table->lineCount(); ++i) {
        const qint64 start = table->lineStart(i);
        laidOut.append(text.mid(start, TextLineLayouter::lineEnd(*table, text, i) - start));
    }
    QCOMPARE(laidOut, lines);
}

// A Qt message handler is a plain function and can't carry captured state, so what it collects
// lives at file scope. The mutex is needed because layout on pool threads can report messages at
// the same time.
QStringList fontWarnings;
QMutex fontWarningsMutex;
QtMessageHandler previousHandler = nullptr;

void collectFontWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only the font warning is kept back; all other messages go on to the handler that was there
    // before.
    if (message.contains(u"OpenType support missing"_qs)) {
        QMutexLocker lock(&fontWarningsMutex);
        fontWarnings.append(message);
        return;
    }
    previousHandler(type, context, message);
}

// Syriac, Devanagari and Khmer need shaping tables of their own; a book holding them is laid
// out and drawn on every thread without Qt trying each installed family for them and warning.
void TestTextLineTable::unshapeableScriptsLayOutQuietly()
{
    const QString others = u"ܫܠܡܐ ܥܠܡܐ नमस्ते សួស្តី"_qs;
    const QString text = repeated(kHan + others + u"，😀 مرحبا Ωμέγα。\n"_qs, 20000);
    previousHandler = qInstallMessageHandler(collectFontWarnings);
    const auto table = runPass(text, style(400), 64);
    // The table holds only positions and heights, so it must be paired with the same text and
    // style it was made from.
    LaidOutText laidOut(text, style(400), 0, 0, table);
    // A line laid out again for drawing must fit on one line; a second would mean it broke
    // differently from the table.
    for (int i = 0; i < std::min(table->lineCount(), 50); ++i)
        QCOMPARE(laidOut.lineLayout(i)->lineCount(), 1);
    qInstallMessageHandler(previousHandler);
    QCOMPARE(fontWarnings, QStringList());

    // Unit for unit, and what every font draws stays as it is.
    const QString shaped = shapeableText(text);
    // Equal length keeps every offset valid in both strings, so line starts found on the replaced
    // text also fit the original.
    QCOMPARE(shaped.size(), text.size());
    QCOMPARE(shaped.count(kHan), text.count(kHan));
    QVERIFY(shaped.contains(u"，😀 مرحبا Ωμέγα。"_qs));
    const QString book = repeated(kHan + u"，😀 Ωμέγα。\n"_qs, 1000);
    // Text with nothing to replace comes back sharing its data with the input, so an ordinary book
    // is not copied.
    QVERIFY(shapeableText(book).isSharedWith(book));
}

// Fonts and text layout need an application object, which this macro creates before running the
// tests. The moc output is included below because the Q_OBJECT class is declared in a source file,
// not a header.
QTEST_MAIN(TestTextLineTable)
#include "tst_textlinetable.moc"

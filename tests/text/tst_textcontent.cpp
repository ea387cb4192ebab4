/*
 * Checks the tidying of plain text, its split into paragraphs and lines, the detection of chapter
 * headings and the search with snippets. Most tests are tables: a slot ending in _data fills rows,
 * and Qt Test runs the slot of the same name once for each row, which fetches its columns by name.
 * The tidying is also compared with a slow reference version on random texts. Positions and
 * lengths in the expected values count UTF-16 units, so an emoji outside the BMP takes two.
 */
#include "LineRange.h"
#include "TextChapterDetector.h"
#include "TextChunker.h"
#include "TextSearch.h"
#include "Whitespace.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace quillmere;

namespace {

using Chapters = QList<TextChapter>;
using Results = QList<TextSearchResult>;

const QString family
    = QStringLiteral("👨‍👩‍👧"); // one user-perceived character, eight units

// The tidying steps one at a time, as plainly as they can be written.
QString normalizeStepByStep(QString text)
{
    // CR LF has to go before the lone CR, or one break would become two. "a\r\r\nb" turns into
    // "a\r\nb" here and into "a\n\nb" in the next step.
    text.replace(u"\r\n"_qs, u"\n"_qs);
    text.replace(u'\r', u'\n');
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines;
    for (QString line : text.split(u'\n')) {
        // Only space and tab are cut. An ideographic or no-break space at the end stops the loop
        // and protects any spaces before it.
        while (line.endsWith(u' ') || line.endsWith(u'\t'))
            line.chop(1);
        // all_of is true for an empty line, so empty lines and lines of nothing but horizontal
        // whitespace, U+3000 included, are both blank.
        const bool blank = std::all_of(
            line.begin(), line.end(), [](QChar c) { return isHorizontalWhitespace(c.unicode()); });
        // An empty line is added only after a line with text. That drops blank lines at the start
        // and shrinks a run of them to one, so at most one is left to remove at the end.
        if (!blank)
            lines.append(line);
        else if (!lines.isEmpty() && !lines.last().isEmpty())
            lines.append(QString());
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

} // namespace

class TestTextContent : public QObject
{
    Q_OBJECT

private slots:
    void normalize_data();
    void normalize();
    void normalizeAgreesWithSteps();
    void paragraphs();
    void lineRanges_data();
    void lineRanges();
    void detect_data();
    void detect();
    void detectLongText();
    void find_data();
    void find();
};

void TestTextContent::normalize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("line ends") << u"a\r\nb\rc"_qs << u"a\nb\nc"_qs;
    QTest::newRow("CR CR LF is two breaks") << u"a\r\r\nb"_qs << u"a\n\nb"_qs;
    // The blank lines at both ends go, the spaces and tab after line1 go, and the three blank
    // lines between the texts become one.
    QTest::newRow("blank runs, trailing spaces and tab")
        << u"\n\n  \nline1  \t\n\n\n\nline2\n\n"_qs << u"line1\n\nline2"_qs;
    QTest::newRow("ideographic spaces only") << u"甲\n\u3000\u3000\u3000\n乙"_qs << u"甲\n\n乙"_qs;
    QTest::newRow("indentation kept") << u"甲\n\u3000\u3000乙"_qs << u"甲\n\u3000\u3000乙"_qs;
    // In the second line the last space is cut, then U+3000 ends the trimming, so the space before
    // it survives.
    QTest::newRow("other trailing whitespace kept")
        << u"a\u3000\u00A0\nb \u3000 "_qs << u"a\u3000\u00A0\nb \u3000"_qs;
    QTest::newRow("zero-width space line is blank") << u"a\n\u200B\nb"_qs << u"a\n\nb"_qs;
    QTest::newRow("one mark removed") << u"\uFEFF\uFEFFx"_qs << u"\uFEFFx"_qs;
    // The CR makes a blank first line that is dropped. The mark ends up first in the result
    // although it was not first in the input, and must not be removed then.
    QTest::newRow("mark after a break is text") << u"\r\uFEFFa"_qs << u"\uFEFFa"_qs;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("only blank lines") << u"\n \n\t\n\u3000"_qs << QString();
    QTest::newRow("already normal")
        << u"第一章\n\n\u3000\u3000正文。"_qs << u"第一章\n\n\u3000\u3000正文。"_qs;
    QTest::newRow("emoji untouched") << u"😀 \r\n"_qs << u"😀"_qs;
}

void TestTextContent::normalize()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TextChunker::normalize(text), expected);
}

// Short texts drawn from the characters the one-pass tidying treats specially.
void TestTextContent::normalizeAgreesWithSteps()
{
    const char16_t alphabet[]
        = { u'a', u'中', u' ', u'\t', u'\r', u'\n', 0x3000, 0x00A0, 0xFEFF, 0x200B };
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        // The length runs from 0 to 15, so empty texts are tried too.
        const int length = int(random.bounded(16));
        for (int i = 0; i < length; ++i)
            text += QChar(alphabet[random.bounded(int(std::size(alphabet)))]);
        const QString expected = normalizeStepByStep(text);
        // Most of the alphabet is invisible when printed, so the message gives the failing text as
        // the hex of its UTF-8 bytes.
        if (TextChunker::normalize(text) != expected)
            QFAIL(qPrintable(u"differs for %1"_qs.arg(QString::fromLatin1(text.toUtf8().toHex()))));
    }
}

void TestTextContent::paragraphs()
{
    // Unlike normalize(), paragraphs lose the whitespace at both ends, the U+3000 indentation
    // included, and blank lines give no entry.
    QCOMPARE(TextChunker::paragraphs(u"  a  \r\n\r\n\u3000\u3000b\u3000\n \n"_qs),
        QStringList({ u"a"_qs, u"b"_qs }));
    QCOMPARE(TextChunker::paragraphs(u"\n\n"_qs), QStringList());
}

void TestTextContent::lineRanges_data()
{
    // Units of the text: a 0, b 1, CR 2, LF 3, c 4, d 5, U+2028 6, e 7. The end of a line lies
    // after its terminator, so the first line is 0 to 4, and a position on the CR or the LF still
    // belongs to it.
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("end");
    // "ab", CR LF, "cd", U+2028, "e"
    QTest::newRow("line start") << qsizetype(0) << qsizetype(0) << qsizetype(4);
    QTest::newRow("on the CR") << qsizetype(2) << qsizetype(0) << qsizetype(4);
    QTest::newRow("on the LF of CR LF") << qsizetype(3) << qsizetype(0) << qsizetype(4);
    QTest::newRow("after CR LF") << qsizetype(4) << qsizetype(4) << qsizetype(7);
    QTest::newRow("last line") << qsizetype(7) << qsizetype(7) << qsizetype(8);
    // The position may equal the text's length, 8; it then gives the last line.
    QTest::newRow("end of text") << qsizetype(8) << qsizetype(7) << qsizetype(8);
}

void TestTextContent::lineRanges()
{
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, end);
    const LineRange range = lineRange(u"ab\r\ncd\u2028e", position);
    QCOMPARE(range.start, start);
    QCOMPARE(range.end, end);
}

void TestTextContent::detect_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Chapters>("expected");

    // The limit is 50 characters: 3 + 47 is still a heading, 3 + 48 is not.
    const QString fifty = u"第一章"_qs + QString(47, u'字');
    const QString fiftyOne = u"第一章"_qs + QString(48, u'字');

    // The title is trimmed, but the location is the start of the line: 3, not the 5 where the
    // title's first character stands.
    QTest::newRow("spaces around, location at the line start")
        << u"内容\n  第一章 风起  \n内容"_qs << Chapters{ { u"第一章 风起"_qs, 3 } };
    QTest::newRow("numbers and units")
        << u"第12回\n第三百零五节 夜\n第两千卷"_qs
        << Chapters{ { u"第12回"_qs, 0 }, { u"第三百零五节 夜"_qs, 5 }, { u"第两千卷"_qs, 14 } };
    QTest::newRow("not a unit") << u"第二天早上\n第一\n第章"_qs << Chapters{};
    QTest::newRow("50 characters") << fifty << Chapters{ { fifty, 0 } };
    QTest::newRow("51 characters") << fiftyOne << Chapters{};
    // The limit counts user-perceived characters: 3 + 46 + 1 makes 50 although the line is 57
    // units long.
    QTest::newRow("50 graphemes with a ZWJ emoji") << u"第一章"_qs + QString(46, u'字')
            + family << Chapters{ { u"第一章"_qs + QString(46, u'字') + family, 0 } };
    QTest::newRow("51 graphemes with a ZWJ emoji")
        << u"第一章"_qs + QString(47, u'字') + family << Chapters{};
    QTest::newRow("front and back matter")
        << u"序\n序：\n序 言\n序\u3000言\n序幕\n前言：关于本书\n番外 一\n后记.\n尾声"_qs
        << Chapters{ { u"序"_qs, 0 }, { u"序："_qs, 2 }, { u"序 言"_qs, 5 },
               { u"序\u3000言"_qs, 9 }, { u"前言：关于本书"_qs, 16 }, { u"番外 一"_qs, 24 },
               { u"后记."_qs, 29 }, { u"尾声"_qs, 33 } };
    // "Chapter" and "CHAPTER" count, but the lower-case word, the plural and the word without a
    // number do not.
    QTest::newRow("english headings")
        << u"Chapter 3\nCHAPTER XII\nchapter 3\nChapter\nChapters 3\nPART IV\nPart 2: x"_qs
        << Chapters{ { u"Chapter 3"_qs, 0 }, { u"CHAPTER XII"_qs, 10 }, { u"PART IV"_qs, 51 },
               { u"Part 2: x"_qs, 59 } };
    // A numeral needs both a separator and a title after it, so the bare "一、", the one followed by
    // a space, and "十一" give nothing.
    QTest::newRow("numbered sections")
        << u"一、\n一、开始\n十二．归来\n三. 结局\n一、 \n十一"_qs
        << Chapters{ { u"一、开始"_qs, 3 }, { u"十二．归来"_qs, 8 }, { u"三. 结局"_qs, 14 } };
    QTest::newRow("heading ended by U+2028")
        << u"第一章\u2028风起\n"_qs << Chapters{ { u"第一章"_qs, 0 } };
    // CR LF is one terminator of two units: the second heading takes 3 to 5, the pair 6 and 7, and
    // the next heading starts at 8.
    QTest::newRow("other terminators")
        << u"前言\u2029第二章\r\n第三章\r第四章\u0085第五章"_qs
        << Chapters{ { u"前言"_qs, 0 }, { u"第二章"_qs, 3 }, { u"第三章"_qs, 8 },
               { u"第四章"_qs, 12 }, { u"第五章"_qs, 16 } };
    QTest::newRow("duplicates kept, nothing made up")
        << u"引言\n第一章\n第一章"_qs << Chapters{ { u"第一章"_qs, 3 }, { u"第一章"_qs, 7 } };
    QTest::newRow("only at the line start") << u"他说第一章很好\n  前言之前"_qs << Chapters{};
    QTest::newRow("empty") << QString() << Chapters{};
}

void TestTextContent::detect()
{
    QFETCH(QString, text);
    QFETCH(Chapters, expected);
    QCOMPARE(TextChapterDetector::detect(text), expected);
}

// A paragraph of thousands of units that starts like a heading is no heading.
void TestTextContent::detectLongText()
{
    QString text;
    for (int i = 1; i <= 300; ++i) {
        text += u"第%1章 标题\n"_qs.arg(i);
        // This begins with 第 and a numeral like a real heading, but 天 is no chapter unit and the
        // line is far over the limit.
        text += u"第二天"_qs + QString(5000, u'长') + u"\n\n"_qs;
    }
    const Chapters chapters = TextChapterDetector::detect(text);
    QCOMPARE(chapters.size(), 300);
    QCOMPARE(chapters[1].title, u"第2章 标题"_qs);
    // The location must point back into the original text, even after a paragraph of thousands of
    // units.
    QCOMPARE(text.mid(chapters[1].location, 3), u"第2章"_qs);
}

void TestTextContent::find_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("maxResults");
    QTest::addColumn<qsizetype>("context");
    QTest::addColumn<Results>("expected");
    using R = TextSearchResult::Range;

    // The query is searched as "the". The second match starts at 12, and three units on both sides
    // give "nd " and " do"; at the start of the text there is nothing to add on the left.
    QTest::newRow("trimmed query, context at both ends")
        << u" the \n"_qs << u"the cat and the dog"_qs << qsizetype(10) << qsizetype(3)
        << Results{ { 0, R{ 0, 3 }, u"the ca"_qs }, { 1, R{ 12, 3 }, u"nd the do"_qs } };
    QTest::newRow("capitals find any case")
        << u"THE"_qs << u"The end. tHe"_qs << qsizetype(10) << qsizetype(0)
        << Results{ { 0, R{ 0, 3 }, u"The"_qs }, { 1, R{ 9, 3 }, u"tHe"_qs } };
    QTest::newRow("maxResults") << u"a"_qs << u"a a a a a"_qs << qsizetype(2) << qsizetype(1)
                                << Results{ { 0, R{ 0, 1 }, u"a "_qs },
                                       { 1, R{ 2, 1 }, u" a "_qs } };
    // The search goes on after the end of a match, so four letters hold two matches, not three.
    QTest::newRow("no overlaps") << u"aa"_qs << u"aaaa"_qs << qsizetype(10) << qsizetype(0)
                                 << Results{ { 0, R{ 0, 2 }, u"aa"_qs },
                                        { 1, R{ 2, 2 }, u"aa"_qs } };
    // The replacement is made in the snippet alone; the range still counts in the original text.
    QTest::newRow("line feed shown as a space")
        << u"风起"_qs << u"第一章\n风起云涌\n尾"_qs << qsizetype(10) << qsizetype(24)
        << Results{ { 0, R{ 4, 2 }, u"第一章 风起云涌 尾"_qs } };
    QTest::newRow("match at the very end")
        << u"尾"_qs << u"开头尾"_qs << qsizetype(10) << qsizetype(5)
        << Results{ { 0, R{ 2, 1 }, u"开头尾"_qs } };
    // One unit of context would be half an emoji on either side, so both halves are left out; with
    // two units, as in the next row, the emoji are kept.
    QTest::newRow("context never splits a surrogate pair")
        << u"x"_qs << u"😀x😀"_qs << qsizetype(10) << qsizetype(1)
        << Results{ { 0, R{ 2, 1 }, u"x"_qs } };
    QTest::newRow("context keeps whole pairs")
        << u"x"_qs << u"😀x😀"_qs << qsizetype(10) << qsizetype(2)
        << Results{ { 0, R{ 2, 1 }, u"😀x😀"_qs } };
    QTest::newRow("no width folding")
        << u"ａ"_qs << u"a A"_qs << qsizetype(10) << qsizetype(0) << Results{};
    QTest::newRow("no accent folding")
        << u"e"_qs << u"é"_qs << qsizetype(10) << qsizetype(0) << Results{};
    // The length is that of the matched text, not of the query: four characters are typed, five
    // units are found.
    QTest::newRow("precomposed query finds a combining accent")
        << u"café"_qs << u"Cafe\u0301 au lait"_qs << qsizetype(10) << qsizetype(0)
        << Results{ { 0, R{ 0, 5 }, u"Cafe\u0301"_qs } };
    QTest::newRow("combining query finds a precomposed letter")
        << u"CAFE\u0301"_qs << u"un café"_qs << qsizetype(10) << qsizetype(0)
        << Results{ { 0, R{ 3, 4 }, u"café"_qs } };
    // The two marks sit on different sides of the letter, so Unicode treats either order as
    // equivalent; the match covers the letter and both marks.
    QTest::newRow("marks in either order are one character")
        << u"q\u0323\u0307"_qs << u"aq\u0307\u0323b"_qs << qsizetype(10) << qsizetype(0)
        << Results{ { 0, R{ 1, 3 }, u"q\u0307\u0323"_qs } };
    QTest::newRow("a letter never matches inside a letter with a mark")
        << u"e"_qs << u"e\u0301 e"_qs << qsizetype(10) << qsizetype(0)
        << Results{ { 0, R{ 3, 1 }, u"e"_qs } };
    QTest::newRow("a mark alone finds nothing")
        << u"\u0301"_qs << u"e\u0301"_qs << qsizetype(10) << qsizetype(0) << Results{};
    // The woman at 0 is part of a joined sequence of five units. After the space, the one at 6
    // stands alone and is found.
    QTest::newRow("an emoji sequence is not split")
        << u"👩"_qs << u"👩\u200D💻 👩"_qs << qsizetype(10) << qsizetype(0)
        << Results{ { 0, R{ 6, 2 }, u"👩"_qs } };
    QTest::newRow("hangul syllable equals its jamo")
        << u"한"_qs << u"\u1112\u1161\u11AB"_qs << qsizetype(10) << qsizetype(0)
        << Results{ { 0, R{ 0, 3 }, u"\u1112\u1161\u11AB"_qs } };
    // The match at 3 starts inside the run of a's, so a failed attempt must not skip past later
    // starts.
    QTest::newRow("repetitive text and query")
        << u"aab"_qs << u"aaaaab aab"_qs << qsizetype(10) << qsizetype(0)
        << Results{ { 0, R{ 3, 3 }, u"aab"_qs }, { 1, R{ 7, 3 }, u"aab"_qs } };
    QTest::newRow("greek case") << u"ΣΟΦΙΑ"_qs << u"σοφια"_qs << qsizetype(10) << qsizetype(0)
                                << Results{ { 0, R{ 0, 5 }, u"σοφια"_qs } };
    QTest::newRow("empty query") << u" \n\u3000"_qs << u"text"_qs << qsizetype(10) << qsizetype(3)
                                 << Results{};
    QTest::newRow("empty text") << u"a"_qs << QString() << qsizetype(10) << qsizetype(3)
                                << Results{};
    QTest::newRow("zero results asked")
        << u"a"_qs << u"a"_qs << qsizetype(0) << qsizetype(3) << Results{};
    QTest::newRow("negative results asked")
        << u"a"_qs << u"a"_qs << qsizetype(-1) << qsizetype(3) << Results{};
}

void TestTextContent::find()
{
    QFETCH(QString, query);
    QFETCH(QString, text);
    QFETCH(qsizetype, maxResults);
    QFETCH(qsizetype, context);
    QFETCH(Results, expected);
    const Results results = TextSearch::find(query, text, maxResults, context);
    // A difference in size ends the test here, which keeps expected[i] in range below.
    QCOMPARE(results.size(), expected.size());
    for (qsizetype i = 0; i < results.size(); ++i) {
        QCOMPARE(results[i].id, expected[i].id);
        QCOMPARE(results[i].range.location, expected[i].range.location);
        QCOMPARE(results[i].range.length, expected[i].range.length);
        QCOMPARE(results[i].snippet, expected[i].snippet);
    }
}

// No window is needed, so the tests run on a QCoreApplication. The moc include after it is
// required because the class with Q_OBJECT lives in a .cpp file.
QTEST_GUILESS_MAIN(TestTextContent)
#include "tst_textcontent.moc"

/*
 * Checks small helpers: file extension to format, splitting a path, clamping and computing reading
 * progress, UUID text, white space and dates. Most slots take their inputs and expected results
 * from a table, while the last two hold their cases inline. Some slots bear the same name as the
 * function they test, which decides how that function has to be called.
 */
#include "BookFormat.h"
#include "Date.h"
#include "PathExtension.h"
#include "ReadingProgress.h"
#include "UuidText.h"
#include "Whitespace.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace quillmere;

class TestSupport : public QObject
{
    Q_OBJECT

private slots:
    void fileExtensionToFormat_data();
    void fileExtensionToFormat();
    void pathExtension_data();
    void pathExtension();
    void clamp_data();
    void clamp();
    void pageProgress_data();
    void pageProgress();
    void uuidText_data();
    void uuidText();
    void horizontalWhitespace();
    void dateRoundTrip();
};

void TestSupport::fileExtensionToFormat_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("format"); // -1: none
    QTest::newRow("TXT") << "TXT" << int(BookFormat::txt);
    QTest::newRow("tXt") << "tXt" << int(BookFormat::txt);
    QTest::newRow("Epub") << "Epub" << int(BookFormat::epub);
    QTest::newRow("pdf") << "pdf" << int(BookFormat::pdf);
    QTest::newRow("empty") << "" << -1;
    // The argument must be the bare extension. Case is ignored, but a dot or a space isn't
    // stripped, so ".pdf" and "txt " match nothing.
    QTest::newRow("leading dot") << ".pdf" << -1;
    QTest::newRow("trailing space") << "txt " << -1;
    QTest::newRow("text") << "text" << -1;
    QTest::newRow("md") << "md" << -1;
    QTest::newRow("epub3") << "epub3" << -1;
}

void TestSupport::fileExtensionToFormat()
{
    QFETCH(QString, extension);
    QFETCH(int, format);
    const auto f = BookFormat::fromFileExtension(extension);
    // Unwraps the format to its plain enum value and then to int, so that "no format" can share
    // the column as -1.
    QCOMPARE(f ? int(BookFormat::Value(*f)) : -1, format);
    // The contrast to the "TXT" row: extensions ignore case, raw values don't.
    QVERIFY(!BookFormat::fromRawValue(QStringLiteral("TXT")));
    QCOMPARE(BookFormat(BookFormat::epub).displayName(), QStringLiteral("EPUB"));
}

// When a name has no usable extension, the stem is the whole file name, dot included. The folder
// part is left out of the stem in either case.
void TestSupport::pathExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("stem");
    QTest::newRow("plain") << "/a/b/小说.TXT"
                           << "TXT"
                           << "小说";
    QTest::newRow("hidden file") << ".txt"
                                 << ""
                                 << ".txt";
    QTest::newRow("trailing dot") << "a."
                                  << ""
                                  << "a.";
    // Only dots stand before the last dot, so there is no stem to split from and the name is
    // treated like ".txt" above.
    QTest::newRow("double dot start") << "..txt"
                                      << ""
                                      << "..txt";
    // A space after the last dot rules the extension out, wherever it stands: "tx t" here, "txt "
    // in the next row.
    QTest::newRow("space in extension") << "a.tx t"
                                        << ""
                                        << "a.tx t";
    QTest::newRow("trailing space") << "a.txt "
                                    << ""
                                    << "a.txt ";
    // Only the last dot splits, so "a.b" remains as the stem.
    QTest::newRow("two dots") << "a.b.epub"
                              << "epub"
                              << "a.b";
    QTest::newRow("none") << "README"
                          << ""
                          << "README";
    // The dot belongs to the folder "x.y"; the search for an extension must not reach past the
    // last slash.
    QTest::newRow("dot in folder") << "/x.y/README"
                                   << ""
                                   << "README";
}

void TestSupport::pathExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QFETCH(QString, stem);
    // The namespace is needed: inside this class the plain name finds the slot, which takes no
    // arguments, and the lookup stops there. deletingPathExtension has no such namesake.
    QCOMPARE(quillmere::pathExtension(path), extension);
    QCOMPARE(deletingPathExtension(path), stem);
}

void TestSupport::clamp_data()
{
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("clamped");
    QTest::addColumn<bool>("finished");
    QTest::newRow("quarter") << 0.25 << 0.25 << false;
    QTest::newRow("negative") << -0.3 << 0.0 << false;
    QTest::newRow("negative zero") << -0.0 << 0.0 << false;
    QTest::newRow("above one") << 1.7 << 1.0 << true;
    QTest::newRow("3.2") << 3.2 << 1.0 << true;
    QTest::newRow("one") << 1.0 << 1.0 << true;
    // The threshold itself counts as finished: 0.995 does, 0.9949 doesn't.
    QTest::newRow("threshold") << 0.995 << 0.995 << true;
    QTest::newRow("below threshold") << 0.9949 << 0.9949 << false;
    QTest::newRow("nan") << std::nan("") << 0.0 << false;
    // Infinity goes to 0, not to 1, so a broken value never marks a book as finished.
    QTest::newRow("+inf") << inf << 0.0 << false;
    QTest::newRow("-inf") << -inf << 0.0 << false;
}

void TestSupport::clamp()
{
    QFETCH(double, value);
    QFETCH(double, clamped);
    QFETCH(bool, finished);
    const double c = ReadingProgress::clamped(value);
    QCOMPARE(c, clamped);
    // The comparison above can't tell -0.0 from 0.0; this catches a clamp that lets the minus sign
    // through.
    QVERIFY(!std::signbit(c));
    QCOMPARE(c >= ReadingProgress::finishedThreshold, finished);
}

// Locations count from 0 and the current page counts as read, so the result is (location + 1) /
// total: 0 of 10 gives 0.1 and 9 of 10 gives 1. A location outside the book is first held to its
// ends, so 25 acts as 9 and -4 as 0. A total of 0 or less gives 0, with no division.
void TestSupport::pageProgress_data()
{
    QTest::addColumn<qint64>("location");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<double>("progress");
    QTest::newRow("first") << qint64(0) << qint64(10) << 0.1;
    QTest::newRow("last") << qint64(9) << qint64(10) << 1.0;
    QTest::newRow("past the end") << qint64(25) << qint64(10) << 1.0;
    QTest::newRow("negative") << qint64(-4) << qint64(10) << 0.1;
    QTest::newRow("no pages") << qint64(3) << qint64(0) << 0.0;
    QTest::newRow("negative total") << qint64(3) << qint64(-2) << 0.0;
}

void TestSupport::pageProgress()
{
    QFETCH(qint64, location);
    QFETCH(qint64, total);
    QFETCH(double, progress);
    QCOMPARE(ReadingProgress::progress(location, total), progress);
}

void TestSupport::uuidText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("upper") << "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" << true;
    QTest::newRow("lower") << "e621e1f8-c36c-495a-93fc-0c247a3e6e5f" << true;
    // This is QUuid's null value, yet the text is valid. Success therefore has to be told by the
    // optional, not by isNull().
    QTest::newRow("all zero") << "00000000-0000-0000-0000-000000000000" << true;
    // QUuid::fromString takes braces, so parseUuidText has to be stricter than Qt here.
    QTest::newRow("braces") << "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}" << false;
    QTest::newRow("no hyphens") << "E621E1F8C36C495A93FC0C247A3E6E5F" << false;
    QTest::newRow("bad digit") << "G621E1F8-C36C-495A-93FC-0C247A3E6E5F" << false;
    QTest::newRow("short") << "E621E1F8-C36C-495A-93FC-0C247A3E6E5" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSupport::uuidText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto uuid = parseUuidText(text);
    QCOMPARE(uuid.has_value(), valid);
    if (valid)
        QCOMPARE(quillmere::uuidText(*uuid), text.toUpper());
}

void TestSupport::horizontalWhitespace()
{
    // Takes in the zero width space U+200B, which trimmed() below leaves in place, so the two
    // ideas of white space aren't interchangeable.
    for (char32_t c : { 0x09, 0x20, 0xA0, 0x1680, 0x2000, 0x200A, 0x200B, 0x202F, 0x205F, 0x3000 })
        QVERIFY2(isHorizontalWhitespace(c), qPrintable(QString::number(uint(c), 16)));
    // Line breaks are white space but not horizontal, and U+FEFF is neither here. The message
    // shows the code point in hex.
    for (char32_t c : { 0x0A, 0x0D, 0x85, 0x2028, 0x2029, 0xFEFF, 0x41, 0x4E00 })
        QVERIFY2(!isHorizontalWhitespace(c), qPrintable(QString::number(uint(c), 16)));
    // Foundation's trimming set: not U+200B, not U+FEFF.
    QCOMPARE(QStringLiteral("\u3000\u0085a b\u2028\t").trimmed(), QStringLiteral("a b"));
    QCOMPARE(QStringLiteral("\u200Ba\uFEFF").trimmed(), QStringLiteral("\u200Ba\uFEFF"));
}

void TestSupport::dateRoundTrip()
{
    const Date d = Date::fromDateTime(QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC));
    QCOMPARE(d.unixSeconds(), 1709280000.0);
    // 978307200 is the number of seconds from 1970 to the reference date, 1 January 2001 UTC, so
    // this date is stored as 730972800.
    QCOMPARE(d.secondsSinceReferenceDate(), 1709280000.0 - 978307200.0);
    QCOMPARE(d.toDateTime().toUTC(), QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC));
    const Date now = Date::now();
    // Holds as long as the machine's clock is set later than March 2024.
    QVERIFY(now > d);
}

QTEST_GUILESS_MAIN(TestSupport)
#include "tst_support.moc"

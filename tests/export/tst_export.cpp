/*
 * Checks the exact Markdown text that LibraryExporter::markdown builds from a list of books. The
 * helpers build books, bookmarks and notes from fixed instants, while the expected local times
 * come from the table row whose zone matches the TZ variable. The init slot runs before each test
 * and skips it when no row matches, so the test bodies dereference currentZone() without a check.
 * One test compares a whole document, one the text for nothing to export, and one the progress
 * line alone.
 */
#include "Book.h"
#include "LibraryExporter.h"

#include <QLocale>
#include <QTest>

#include <limits>

using namespace quillmere;

namespace {

const QLocale zhCN(QLocale::Chinese, QLocale::China);

// 2025-02-03 01:05 UTC and three note times, shown below in each zone the suite runs in.
const Date exportedAt(760237500);
const Date t1(757355400); // 2024-12-31 16:30 UTC
const Date t2(758203259); // 2025-01-10 12:00:59 UTC
const Date t3(738892800); // 2024-06-01 00:00 UTC

struct ZoneDates
{
    const char *zone;
    QString exported, t1, t2, t3;
};

// New York is five hours behind UTC for the winter instants but four for t3 in June, so its row
// also covers daylight saving. The seconds of t2 are cut, not rounded: 12:00:59 UTC is shown as
// 20:00 in Shanghai.
const ZoneDates zones[] = {
    { "Asia/Shanghai", "2025-02-03 09:05", "2025-01-01 00:30", "2025-01-10 20:00",
        "2024-06-01 08:00" },
    { "America/New_York", "2025-02-02 20:05", "2024-12-31 11:30", "2025-01-10 07:00",
        "2024-05-31 20:00" },
};

const ZoneDates *currentZone()
{
    const QByteArray tz = qgetenv("TZ");
    for (const ZoneDates &z : zones) {
        if (tz == z.zone)
            return &z;
    }
    // Also the result when TZ is unset, since the empty value matches no row.
    return nullptr;
}

Book makeBook(const QString &title, BookFormat format, double progress,
    QList<Bookmark> bookmarks = {}, QList<ReadingNote> notes = {})
{
    // The id is new on each call, so expected text must not depend on it.
    return Book(QUuid::createUuid(), title, std::nullopt, format, QStringLiteral("a"), Date(0),
        std::nullopt, progress, 0, std::nullopt, std::nullopt, std::move(bookmarks),
        std::move(notes), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

Bookmark mark(const QString &title, Date at)
{
    return Bookmark(QUuid::createUuid(), at, title, 0.1, std::nullopt, std::nullopt);
}

ReadingNote note(std::optional<QString> quote, const QString &text, Date at)
{
    ReadingNote n({ .createdAt = at, .progress = 0.1 });
    // Stored values as they may come from the index, past the constructor's trimming.
    n.quote = std::move(quote);
    n.note = text;
    return n;
}

QString header(const ZoneDates &z)
{
    return QStringLiteral("# 墨舟 · 笔记与书签\n\n导出时间：%1\n\n"
                          "> 本文件由墨舟生成，仅包含书签与阅读笔记。\n\n")
        .arg(z.exported);
}

} // namespace

class ExportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void library();
    void nothingToExport_data();
    void nothingToExport();
    void percentage_data();
    void percentage();
};

void ExportTest::init()
{
    if (!currentZone())
        QSKIP("the expected dates are known for Asia/Shanghai and America/New_York only");
}

void ExportTest::library()
{
    const ZoneDates &z = *currentZone();
    // The first book's bookmarks are out of date order and two share t2. Its notes cover a
    // two-line quote, trailing spaces, a missing quote and an empty one; the second of them has no
    // text either.
    const QList<Book> books{
        makeBook("红楼梦", BookFormat::txt, 0.125,
            { mark("第二回", t2), mark("第一回", t1), mark("第三回 同一时刻", t2) },
            { note(QString("满纸荒唐言，\n一把辛酸泪。"), "读到这里\n想起了很多。  ", t3),
                note(std::nullopt, QString(), t1), note(QString(), "空摘录只留笔记", t2),
                note(QString("只有摘录"), QString(), t2) }),
        makeBook("无注的书", BookFormat::pdf, 0.5),
        makeBook("**粗体** # 标题 [链接](x)", BookFormat::epub, 1.5, {},
            { note(std::nullopt, "*强调*", t1) }),
        makeBook("只有书签", BookFormat::pdf, std::numeric_limits<double>::quiet_NaN(),
            { mark("封面", t3) }),
    };

    // Bookmarks come out by date, and those with equal dates keep their given order. An empty
    // quote prints like a missing one, a note without quote or text still prints its date,
    // Markdown characters in titles stay unescaped, and the book without bookmarks or notes is
    // left out.
    const QString expected = header(z)
        + QStringLiteral("## 红楼梦 · TXT\n\n- 进度：13%\n\n"
                         "### 书签\n\n"
                         "- 第一回（%1）\n- 第二回（%2）\n- 第三回 同一时刻（%2）\n\n"
                         "### 笔记\n\n"
                         "> 满纸荒唐言，\n> 一把辛酸泪。\n\n读到这里\n想起了很多。  \n\n（%3）\n\n"
                         "（%1）\n\n"
                         "空摘录只留笔记\n\n（%2）\n\n"
                         "> 只有摘录\n\n（%2）\n\n"
                         "## **粗体** # 标题 [链接](x) · EPUB\n\n- 进度：100%\n\n"
                         "### 笔记\n\n*强调*\n\n（%1）\n\n"
                         "## 只有书签 · PDF\n\n- 进度：0%\n\n"
                         "### 书签\n\n- 封面（%3）\n")
              .arg(z.t1, z.t2, z.t3);
    const QString actual = LibraryExporter::markdown(books, exportedAt, zhCN);
    // Line by line first, so a failure names the line.
    QCOMPARE(actual.split(u'\n'), expected.split(u'\n'));
    QCOMPARE(actual, expected);
}

void ExportTest::nothingToExport_data()
{
    QTest::addColumn<QList<Book>>("books");
    QTest::newRow("empty library") << QList<Book>();
    QTest::newRow("books without bookmarks or notes")
        << QList<Book>{ makeBook("a", BookFormat::txt, 0.3), makeBook("b", BookFormat::epub, 1) };
}

void ExportTest::nothingToExport()
{
    QFETCH(QList<Book>, books);
    // Reading progress alone does not get a book exported: the second row has books at 0.3 and 1,
    // yet expects the same text as an empty library.
    QCOMPARE(LibraryExporter::markdown(books, exportedAt, zhCN),
        header(*currentZone()) + QStringLiteral("还没有书签或笔记。\n"));
}

void ExportTest::percentage_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("shown");
    constexpr double inf = std::numeric_limits<double>::infinity();
    // 0.125 is exact in binary, so this is a true tie at 12.5; rounding half to even would give
    // 12%, not 13%.
    QTest::newRow("0.125") << 0.125 << "13%";
    QTest::newRow("0.375 rounds half away from zero") << 0.375 << "38%";
    QTest::newRow("0.004") << 0.004 << "0%";
    QTest::newRow("0.42") << 0.42 << "42%";
    QTest::newRow("1") << 1.0 << "100%";
    QTest::newRow("1.5") << 1.5 << "100%";
    QTest::newRow("0") << 0.0 << "0%";
    QTest::newRow("negative") << -0.3 << "0%";
    // Infinity counts as no progress, unlike the finite 1.5, which is capped at 100%.
    QTest::newRow("infinity") << inf << "0%";
    QTest::newRow("minus infinity") << -inf << "0%";
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "0%";
}

void ExportTest::percentage()
{
    QFETCH(double, progress);
    QFETCH(QString, shown);
    // The bookmark is needed because a book without bookmarks or notes is left out, progress line
    // included.
    const QString text = LibraryExporter::markdown(
        { makeBook("书", BookFormat::txt, progress, { mark("m", t1) }) }, exportedAt, zhCN);
    QVERIFY2(text.contains(QStringLiteral("\n- 进度：") + shown + u'\n'), qPrintable(text));
}

QTEST_GUILESS_MAIN(ExportTest)
#include "tst_export.moc"

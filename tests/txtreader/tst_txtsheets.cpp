/*
 * Tests the contents and search sheets of the TXT reader on texts that are mostly built here. A
 * text is added to the shared fixture and opened as a loaded reader; the test then acts on a sheet
 * and compares its model, its wording and the signals meant for the text view. Searches run on
 * workers, so a test has to wait for isSearching() to end, or for the expected count, before it
 * reads any hits.
 */
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "ContentsModel.h"
#include "SearchSession.h"
#include "TextChunker.h"
#include "TxtReaderController.h"
#include "TxtReaderFixture.h"
#include "TxtSearchBackend.h"

#include <QSignalSpy>
#include <QTest>

using namespace quillmere;

namespace {

// Returns a long opening line followed by `count` numbered chapters. The opening and the body
// lines are too long to pass for titles, so the chapter list should hold exactly `count` entries,
// and none for 0.
QString bookWithChapters(int count)
{
    QString text
        = QStringLiteral("楔子的文字，不是标题，因为它很长很长很长很长很长很长很长很长很长很长很长"
                         "很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长。\n");
    // The split pieces join into one literal before arg(), so "归途%" and "1" form a second %1 and
    // one arg() fills both: 3 gives "第3章 归途3".
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral(
            "第%1章 "
            "归途%"
            "1\n正文里有一句话，讲了一件很长的事情，谁也说不清楚它到底有多长，反正不像标题。\n")
                    .arg(i);
    return text;
}

} // namespace

class TxtSheetsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chapterList_data();
    void chapterList();
    void chapterTapJumpsToItsLine();
    void searchTexts_data();
    void searchTexts();
    void searchCapsAt200();
    void searchLatestQueryWins();
    void searchTapSelectsTheHit();
    void searchStartsEmptyEachTime();

private:
    AppTestEnvironment &env() { return AppTestEnvironment::instance(); }
    std::unique_ptr<TxtReaderController> reading(const QString &text);

    std::unique_ptr<TxtReaderFixture> m_books;
};

void TxtSheetsTest::initTestCase()
{
    m_books = std::make_unique<TxtReaderFixture>(env().appState());
}

std::unique_ptr<TxtReaderController> TxtSheetsTest::reading(const QString &text)
{
    return m_books->openLoaded(m_books->addBook(text.toUtf8()));
}

void TxtSheetsTest::chapterList_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("header");

    // No chapters means an empty header, not a count of 0. Unlike search results, which stop at
    // 200, chapters are all listed.
    QTest::newRow("none") << 0 << "";
    QTest::newRow("one") << 1 << "1 个章节";
    QTest::newRow("250, all listed") << 250 << "250 个章节";
}

void TxtSheetsTest::chapterList()
{
    QFETCH(int, count);
    QFETCH(QString, header);

    auto reader = reading(bookWithChapters(count));
    const ContentsModel &chapters = *reader->chapterModel();
    QCOMPARE(chapters.count(), count);
    QCOMPARE(chapters.rowCount(), count);
    QCOMPARE(chapters.headerText(), header);
    QCOMPARE(chapters.isEmpty(), count == 0);
    QCOMPARE(chapters.title(), QStringLiteral("目录"));
    QCOMPARE(chapters.emptyText(),
        QStringLiteral("没有识别到章节标题。\n目前能识别「第一章」「序章」「Chapter "
                       "1」「一、」这类短标题行。"));
    if (count > 0) {
        const QModelIndex last = chapters.index(count - 1);
        QCOMPARE(chapters.data(last, ContentsModel::TitleRole).toString(),
            QStringLiteral("第%1章 归途%1").arg(count));
        // IdRole holds the title's position in the text, not the row number, so cutting the text
        // there must give the title.
        const qint64 location = chapters.data(last, ContentsModel::IdRole).toLongLong();
        QVERIFY(reader->text().mid(location).startsWith(QStringLiteral("第%1章").arg(count)));
    }
}

void TxtSheetsTest::chapterTapJumpsToItsLine()
{
    auto reader = reading(bookWithChapters(3));
    QSignalSpy targets(reader.get(), &TxtReaderController::scrollToCharacterRequested);
    QList<bool> shownAtJump;
    connect(reader.get(), &TxtReaderController::scrollToCharacterRequested, this,
        [&] { shownAtJump << reader->showTOC(); });

    reader->setShowTOC(true);
    // Rows count from 0, so row 1 is the chapter numbered 2, and the jump goes to that row's
    // location.
    reader->selectChapter(1);
    const qint64 second = reader->chapters().at(1).location;
    QCOMPARE(targets.count(), 1);
    QCOMPARE(targets.at(0).at(0).toLongLong(), second);
    QCOMPARE(reader->text().mid(second, 3), QStringLiteral("第2章"));
    // The sheet is closed before the text moves.
    QCOMPARE(shownAtJump, QList<bool>{ false });

    // A row that no longer exists only closes the sheet.
    reader->setShowTOC(true);
    // With three chapters the rows are 0 to 2, so 7 is out of range and the target count stays at
    // 1.
    reader->selectChapter(7);
    QVERIFY(!reader->showTOC());
    QCOMPARE(targets.count(), 1);
}

void TxtSheetsTest::searchTexts_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("notFound");

    QTest::newRow("empty") << "" << int(SearchSession::Prompt) << 0 << ""
                           << "";
    // The full-width space U+3000 is trimmed like the others, so this counts as no query.
    QTest::newRow("spaces and line breaks")
        << "  \n\u3000 " << int(SearchSession::Prompt) << 0 << ""
        << "";
    // The word is trimmed before use: the message quotes it without the spaces.
    QTest::newRow("padded word without hits")
        << "  琥珀 " << int(SearchSession::NotFound) << 0 << ""
        << "没有找到「琥珀」相关的文字。";
    QTest::newRow("one hit") << "桃花林" << int(SearchSession::Results) << 1
                             << "1 个结果（最多显示 200 个）"
                             << "";
    QTest::newRow("letter case ignored")
        << "wuling" << int(SearchSession::Results) << 2 << "2 个结果（最多显示 200 个）"
        << "";
}

void TxtSheetsTest::searchTexts()
{
    QFETCH(QString, query);
    QFETCH(int, state);
    QFETCH(int, count);
    QFETCH(QString, header);
    QFETCH(QString, notFound);

    // The added line supplies both hits for "wuling", in two spellings that differ from the query
    // in case.
    auto reader = reading(chinesePassage() + QStringLiteral("WuLing and WULING.\n"));
    SearchSession &search = *reader->searchSession();
    search.setQuery(query);
    QTRY_VERIFY(!search.isSearching());
    QCOMPARE(int(search.state()), state);
    QCOMPARE(search.count(), count);
    QCOMPARE(search.headerText(), header);
    QCOMPARE(search.notFoundText(), notFound);
    QCOMPARE(search.hintText(), QStringLiteral("输入关键词搜索全书内容。"));
    QCOMPARE(search.prompt(), QStringLiteral("搜索本书内容"));
    QCOMPARE(search.results()->rowCount(), count);
}

void TxtSheetsTest::searchCapsAt200()
{
    QString text;
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("第%1段，落英缤纷。\n").arg(i);
    auto reader = reading(text);
    SearchSession &search = *reader->searchSession();
    search.setQuery(QStringLiteral("落英"));
    QTRY_VERIFY(!search.isSearching());
    // The 500 paragraphs hold one hit each, but 200 are kept, with ids from 0 to 199. The header
    // gives the capped number, not the total.
    QCOMPARE(search.count(), 200);
    QCOMPARE(search.headerText(), QStringLiteral("200 个结果（最多显示 200 个）"));
    const SearchResultRow last = search.results()->rows().last();
    QCOMPARE(last.id, 199);
    // Up to 24 units of context either side, line breaks shown as spaces.
    QVERIFY(!last.snippet.contains(u'\n'));
    QVERIFY(last.snippet.size() <= 24 + 2 + 24);
}

// Typing runs each query on a worker; a newer query wins, whatever order the workers end in.
void TxtSheetsTest::searchLatestQueryWins()
{
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("第%1段，落英缤纷，芳草鲜美。\n").arg(i);
    auto reader = reading(text);
    SearchSession &search = *reader->searchSession();
    QSignalSpy changes(&search, &SearchSession::resultsChanged);
    search.setQuery(QStringLiteral("落"));
    // setQuery() returns with the search still under way. The test sets the next two queries
    // without running the event loop, so the first two are outdated before any wait.
    QVERIFY(search.isSearching());
    search.setQuery(QStringLiteral("落英"));
    search.setQuery(QStringLiteral("芳草鲜"));
    QTRY_VERIFY(!search.isSearching());
    QCOMPARE(search.count(), 200);
    QCOMPARE(
        reader->searchBackend()->hits().first().snippet.contains(QStringLiteral("芳草鲜")), true);
    QCOMPARE(search.notFoundText(), QString());
    // An older search never lands after the newer one.
    const int settled = int(changes.count());
    QTest::qWait(200);
    QCOMPARE(int(changes.count()), settled);
    QVERIFY(reader->searchBackend()->hits().first().snippet.contains(QStringLiteral("芳草鲜")));
}

void TxtSheetsTest::searchTapSelectsTheHit()
{
    auto reader = reading(chinesePassage());
    QSignalSpy selections(reader.get(), &TxtReaderController::selectRangeRequested);
    reader->setShowSearch(true);
    reader->searchSession()->setQuery(QStringLiteral("桃花"));
    QTRY_COMPARE(reader->searchSession()->count(), 2);
    const TextSearchResult hit = reader->searchBackend()->hits().at(1);
    reader->selectSearchResult(hit.id);
    QVERIFY(!reader->showSearch());
    QCOMPARE(selections.count(), 1);
    QCOMPARE(selections.at(0), (QVariantList{ hit.range.location, hit.range.length }));
    // Locations and lengths count UTF-16 units, as mid() does, so the range can be used on the
    // text directly.
    QCOMPARE(reader->text().mid(hit.range.location, hit.range.length), QStringLiteral("桃花"));
}

void TxtSheetsTest::searchStartsEmptyEachTime()
{
    auto reader = reading(chinesePassage());
    reader->setShowSearch(true);
    reader->searchSession()->setQuery(QStringLiteral("桃花"));
    // Closing leaves the query alone; the next opening clears it. The state is back to Prompt at
    // once, without waiting for the first search to finish.
    reader->setShowSearch(false);
    QCOMPARE(reader->searchSession()->query(), QStringLiteral("桃花"));
    reader->setShowSearch(true);
    QCOMPARE(reader->searchSession()->query(), QString());
    QCOMPARE(reader->searchSession()->state(), SearchSession::Prompt);
}

QTEST_MAIN(TxtSheetsTest)
#include "tst_txtsheets.moc"

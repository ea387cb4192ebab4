#include "SearchBackend.h"
#include "SearchSession.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

using namespace quillmere;

namespace {

// A backend whose searches the test runs by hand: each started search waits in `runs`.
class HandBackend : public HitListBackend<QString>
{
public:
    // The two switches are read during a search, so a test sets them before its first setQuery.
    bool keeps = false;
    bool hasSource = true;
    // Position is the order of starting: index 0 is the first search. Holding shared pointers
    // keeps a cancelled run alive, which is what lets a test deliver to it late.
    QList<std::shared_ptr<SearchRun>> runs;

    SearchTexts texts() const override
    {
        // One that keeps the older hits has no words of its own for the wait.
        return { .title = QStringLiteral("搜索"),
            .prompt = QStringLiteral("搜索本书"),
            .hint = QStringLiteral("输入关键词"),
            .searching = keeps ? QString() : QStringLiteral("正在搜索…"),
            .unavailable = {},
            .header = QStringLiteral("%1 个结果"),
            .notFound = QStringLiteral("没有「%1」") };
    }
    std::optional<int> typingPause() const override { return std::nullopt; }
    bool keepsHitsWhileSearching() const override { return keeps; }
    bool start(const std::shared_ptr<SearchRun> &run) override
    {
        if (!hasSource)
            return false;
        runs << run;
        return true;
    }

    void page(qsizetype run, const QStringList &words) { runs[run]->deliver(keeping(this, words)); }
    // Ends the run and can bring a last page along; without words it ends with no further hits.
    void end(qsizetype run, const QStringList &words = {})
    {
        runs[run]->finish(keeping(this, words));
    }

protected:
    // The row number becomes the id, which lets the limit test check that numbering goes on across
    // pages.
    SearchResultRow rowOf(const QString &hit, qsizetype row) const override
    {
        return { .id = row, .location = 0, .length = 0, .snippet = hit, .label = {} };
    }
};

struct HandSearch
{
    explicit HandSearch(bool keeps = false)
    {
        backend->keeps = keeps;
        session = std::make_unique<SearchSession>(std::unique_ptr<SearchBackend>(backend));
    }

    HandBackend *backend = new HandBackend;
    std::unique_ptr<SearchSession> session;
};

QStringList words(int count, const QString &word)
{
    return QStringList(count, word);
}

} // namespace

class SearchSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void lateHitsChangeNothing();
    void pagesStopAtTheLimit();
    void olderHitsStayWhileTheBackendSaysSo();
    void nothingToSearchIsNotFoundAtOnce();
    void hitsAfterTheSessionIsGoneAreDropped();
};

// A replaced search is cancelled, and neither its pages nor pages after an end reach the list.
void SearchSessionTest::lateHitsChangeNothing()
{
    HandSearch search;
    SearchSession &session = *search.session;
    session.setQuery(QStringLiteral("桃"));
    QCOMPARE(session.state(), SearchSession::Searching);
    QCOMPARE(session.notice(), QStringLiteral("正在搜索…"));
    session.setQuery(QStringLiteral("桃花"));
    QCOMPARE(search.backend->runs.size(), 2);
    QVERIFY(search.backend->runs.at(0)->isCancelled());
    QVERIFY(!search.backend->runs.at(1)->isCancelled());

    // Three deliveries are made before events run: one to the replaced run, the end of the current
    // one and a page after that end. Only "新" may come through, so neither cancelling nor ending
    // may depend on the event loop having turned in between.
    search.backend->page(0, { QStringLiteral("旧") });
    search.backend->end(1, { QStringLiteral("新") });
    search.backend->page(1, { QStringLiteral("迟") });
    QCoreApplication::processEvents();
    QCOMPARE(session.count(), 1);
    QCOMPARE(session.results()->rows().first().snippet, QStringLiteral("新"));
    QCOMPARE(search.backend->hits(), QStringList{ QStringLiteral("新") });
    QVERIFY(!session.isSearching());
    QCOMPARE(session.state(), SearchSession::Results);
    QCOMPARE(session.headerText(), QStringLiteral("1 个结果"));
    QCOMPARE(session.notice(), QString());

    // Closing forgets the hits, the backend's own too.
    session.reset();
    // reset needs no event loop: the list, the backend's hits and the state are checked at once.
    QCOMPARE(session.count(), 0);
    QVERIFY(search.backend->hits().isEmpty());
    QCOMPARE(session.state(), SearchSession::Prompt);
    QCOMPARE(session.notice(), QStringLiteral("输入关键词"));
}

// Pages beyond the limit are cut, in the list and in the backend alike, rows numbered in order.
void SearchSessionTest::pagesStopAtTheLimit()
{
    HandSearch search;
    SearchSession &session = *search.session;
    session.setQuery(QStringLiteral("莲"));
    // The pages use different words so that the last row tells where the cut fell. For "乙" to be
    // last, the limit must lie between 151 and 300, and the five "丙" of the end must be left out.
    search.backend->page(0, words(150, QStringLiteral("甲")));
    search.backend->page(0, words(150, QStringLiteral("乙")));
    search.backend->end(0, words(5, QStringLiteral("丙")));
    QCoreApplication::processEvents();
    QCOMPARE(session.count(), int(SearchBackend::maximumHits));
    QCOMPARE(search.backend->hits().size(), SearchBackend::maximumHits);
    QCOMPARE(session.results()->rows().last().id, SearchBackend::maximumHits - 1);
    QCOMPARE(session.results()->rows().last().snippet, QStringLiteral("乙"));
    QCOMPARE(search.backend->hits().last(), QStringLiteral("乙"));
}

// The older hits stay listed until the newer search has its own; then they are replaced. While a
// newer query runs the list shows only what belongs to it: never the hint beside a typed query,
// never an older query's not-found, but an empty list where there are no older hits.
void SearchSessionTest::olderHitsStayWhileTheBackendSaysSo()
{
    HandSearch search(true);
    SearchSession &session = *search.session;
    session.setQuery(QStringLiteral("桃"));
    QCOMPARE(session.state(), SearchSession::Searching);
    QCOMPARE(session.notice(), QString());
    search.backend->end(0, { QStringLiteral("桃花"), QStringLiteral("桃林") });
    QCoreApplication::processEvents();
    QCOMPARE(session.count(), 2);

    session.setQuery(QStringLiteral("桃源"));
    QVERIFY(session.isSearching());
    QCOMPARE(session.state(), SearchSession::Results);
    QCOMPARE(session.count(), 2);
    QCOMPARE(session.notFoundText(), QString());
    search.backend->end(1);
    QCoreApplication::processEvents();
    QCOMPARE(session.count(), 0);
    QVERIFY(search.backend->hits().isEmpty());
    QCOMPARE(session.state(), SearchSession::NotFound);
    QCOMPARE(session.notFoundText(), QStringLiteral("没有「桃源」"));
    QCOMPARE(session.notice(), QStringLiteral("没有「桃源」"));

    session.setQuery(QStringLiteral("桃源记"));
    QCOMPARE(session.state(), SearchSession::Searching);
    QCOMPARE(session.notFoundText(), QString());
    QCOMPARE(session.notice(), QString());
    search.backend->end(2, { QStringLiteral("桃源记") });
    QCoreApplication::processEvents();
    QCOMPARE(session.state(), SearchSession::Results);

    // Emptied while a search runs: the hint at once.
    session.setQuery(QStringLiteral("桃源记序"));
    session.setQuery(QStringLiteral(" "));
    QCOMPARE(session.state(), SearchSession::Prompt);
    QCOMPARE(session.count(), 0);
    QCOMPARE(session.notice(), QStringLiteral("输入关键词"));
}

void SearchSessionTest::nothingToSearchIsNotFoundAtOnce()
{
    HandSearch search;
    search.backend->hasSource = false;
    SearchSession &session = *search.session;
    // The blanks around the query are gone in the message, so the session trims it before use.
    session.setQuery(QStringLiteral(" 桃 "));
    QVERIFY(!session.isSearching());
    QCOMPARE(session.state(), SearchSession::NotFound);
    QCOMPARE(session.notFoundText(), QStringLiteral("没有「桃」"));
    QCOMPARE(session.searchesStarted(), 0);
}

void SearchSessionTest::hitsAfterTheSessionIsGoneAreDropped()
{
    HandSearch search;
    search.session->setQuery(QStringLiteral("桃"));
    // Taken out first, because the backend and its list of runs go away with the session.
    const std::shared_ptr<SearchRun> run = search.backend->runs.first();
    search.session.reset();
    QVERIFY(run->isCancelled());
    // The callback would build the rows, so calling it at all is the failure, whatever it returns.
    run->finish([](qsizetype) -> QList<SearchResultRow> {
        QTest::qFail("a page reached a session that is gone", __FILE__, __LINE__);
        return {};
    });
    // Gives a delivery that was queued in spite of the cancel its chance to run and fail the test.
    QCoreApplication::processEvents();
}

QTEST_GUILESS_MAIN(SearchSessionTest)
#include "tst_searchsession.moc"

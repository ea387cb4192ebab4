/*
 * Runs AppState over a real BookLibrary in a temporary directory and checks what the user would be
 * told and shown after imports, sample imports, start-up with a damaged index, and dismissals.
 * Tests that need files write them through the Fixture before the step that reads them; for
 * start-up that means before the state is built, since loading and clean-up have already happened
 * when the constructor returns. Messages are compared word for word, so a change of wording in the
 * application has to be made here too.
 */
#include "AppState.h"
#include "BookLibrary.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmere;

namespace {

// Creates missing parent folders and replaces an existing file. A failing QVERIFY returns from
// this helper only: the test is marked failed, but its remaining lines still run.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A directory tree of its own for each test, deleted with the fixture. Declare it before the state
// it opens: locals are destroyed in reverse order, so the library is gone before its files are.
struct Fixture
{
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
    QString books() const { return root() + QStringLiteral("/lib/Books"); }
    QString index() const { return root() + QStringLiteral("/lib/library.json"); }
    QString source(const QString &name) const { return root() + QStringLiteral("/src/") + name; }
    QString samples() const { return root() + QStringLiteral("/Samples"); }

    std::unique_ptr<AppState> open(bool cleanup = true)
    {
        AppState::Options options;
        options.allowOrphanCleanup = cleanup;
        options.samplesDirectory = samples();
        return std::make_unique<AppState>(std::make_unique<BookLibrary>(books(), index()), options);
    }
};

} // namespace

class TestAppState : public QObject
{
    Q_OBJECT

private slots:
    void importSummary_data();
    void importSummary();
    void existingMessageKeptOnSuccess();
    void samples();
    void missingSample();
    void startUp_data();
    void startUp();
    void displayOrderIsStable();
    void dismissClearsOnlyTheShownMessage();
    void importedBooksAreScanned();
};

void TestAppState::importSummary_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("imported");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::newRow("empty list") << QStringList{} << 0 << QString();
    // The copy has the same bytes as a.txt under another name, so it is the content that makes a
    // duplicate. The message gives the file refused and then the title already on the shelf.
    QTest::newRow("one duplicate among three") << QStringList{ "a.txt", "copy of a.txt",
        "c.txt" } << 2 << QStringLiteral("已导入 2 本。\n\ncopy of a.txt：书架里已经有这本书：a");
    // With nothing imported the count line is left out, and failures follow in the order given. A
    // name without a suffix leaves a bare dot as its format.
    QTest::newRow("all failing") << QStringList{ "x.mobi", "missing.txt", "noext" } << 0
                                 << QStringLiteral("x.mobi：不支持的文件格式：.mobi。目前支持 "
                                                   "TXT、PDF 和 EPUB。\nmissing.txt：找不到要导入的"
                                                   "文件。\nnoext：不支持的文件格式：.。目前支持 "
                                                   "TXT、PDF 和 EPUB。");
    // The first import has to be in the library before the second path is checked, even within one
    // call.
    QTest::newRow("same path twice") << QStringList{ "a.txt",
        "a.txt" } << 1 << QStringLiteral("已导入 1 本。\n\na.txt：书架里已经有这本书：a");
}

void TestAppState::importSummary()
{
    QFETCH(QStringList, names);
    QFETCH(int, imported);
    QFETCH(QString, message);
    Fixture fx;
    writeFile(fx.source("a.txt"), "same bytes");
    writeFile(fx.source("copy of a.txt"), "same bytes");
    writeFile(fx.source("c.txt"), "other bytes");
    writeFile(fx.source("x.mobi"), "m");
    writeFile(fx.source("noext"), "n");
    auto state = fx.open();
    // The spy must be in place before importFiles(), as it records only signals sent after its
    // creation.
    QSignalSpy scans(state.get(), &AppState::metadataRefreshRequested);
    QStringList paths;
    for (const QString &n : names)
        paths << fx.source(n);
    state->importFiles(paths);
    QCOMPARE(state->books().size(), imported);
    QCOMPARE(state->bookModel()->count(), imported);
    QCOMPARE(state->alertMessage().value_or(QString()), message);
    // Tells a missing message from one that is set but empty, which the comparison above treats
    // alike.
    QCOMPARE(state->hasAlert(), !message.isEmpty());
    // One request per book imported; a refused file asks for none.
    QCOMPARE(scans.count(), imported);
}

void TestAppState::existingMessageKeptOnSuccess()
{
    Fixture fx;
    writeFile(fx.source("a.txt"), "a");
    // The same byte as a.txt, so that importing it later fails as a duplicate.
    writeFile(fx.source("b.txt"), "a");
    auto state = fx.open();
    state->setAlertMessage(QStringLiteral("之前的消息"));
    state->importFiles({ fx.source("a.txt") });
    QCOMPARE(*state->alertMessage(), QStringLiteral("之前的消息"));
    // A failure's summary is never lost behind a message still shown: it comes next.
    state->importFiles({ fx.source("b.txt") });
    QCOMPARE(*state->alertMessage(), QStringLiteral("之前的消息"));
    // Dismissing the shown message brings up the one waiting behind it.
    state->dismissAlert(QStringLiteral("之前的消息"));
    QCOMPARE(*state->alertMessage(), QStringLiteral("b.txt：书架里已经有这本书：a"));
}

void TestAppState::samples()
{
    Fixture fx;
    writeFile(fx.samples() + "/桃花源记.txt", "txt sample");
    // Only a few bytes, not a readable PDF, and still expected to import: the import itself does
    // not depend on parsing the content.
    writeFile(fx.samples() + "/岳阳楼记.pdf", "%PDF sample");
    writeFile(fx.samples() + "/古文两篇.epub", "PK sample");
    auto state = fx.open();
    state->importBundledSamples();
    QCOMPARE(state->books().size(), 3);
    QVERIFY(!state->hasAlert());
    QByteArray index = QFile(fx.index()).exists() ? QByteArray("x") : QByteArray();
    QVERIFY(!index.isEmpty());

    // A repeat changes nothing and says nothing.
    QFile f(fx.index());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compared byte for byte with the index after the repeat, so even a rewrite with a different
    // date or order would show.
    const QByteArray before = f.readAll();
    f.close();
    state->importBundledSamples();
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QVERIFY(!state->hasAlert());

    // Renamed, the sample is imported again and fails as a duplicate under its own name.
    const QList<Book> shown = state->books();
    const Book txt = *std::find_if(
        shown.cbegin(), shown.cend(), [](const Book &b) { return b.format == BookFormat::txt; });
    // The title is changed in the library directly, so the state has to reload before its books
    // carry it.
    state->library().updateTitle(txt.id(), QStringLiteral("我的桃花源"));
    state->reload();
    state->importBundledSamples();
    QCOMPARE(*state->alertMessage(), QStringLiteral("桃花源记：书架里已经有这本书：我的桃花源"));
}

// One absent sample does not hold up the others: two books arrive, and the message names the
// absent file with its suffix.
void TestAppState::missingSample()
{
    Fixture fx;
    writeFile(fx.samples() + "/桃花源记.txt", "txt sample");
    writeFile(fx.samples() + "/古文两篇.epub", "PK sample");
    auto state = fx.open();
    state->importBundledSamples();
    QCOMPARE(state->books().size(), 2);
    QCOMPARE(*state->alertMessage(), QStringLiteral("缺少示例文件 岳阳楼记.pdf"));
}

// The stray file may go only when the index itself was read without trouble. After a recovery, a
// loss or a first start, files the index does not list stay on disk.
void TestAppState::startUp_data()
{
    QTest::addColumn<QByteArray>("index"); // empty: no index file
    QTest::addColumn<QByteArray>("backup"); // empty: no backup
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("strayRemoved");
    QTest::addColumn<int>("books");
    // The id and fileName match the book file that startUp() writes, so this index accounts for
    // that file and not for stray.txt.
    const QByteArray good = "[{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"title\":\"t\","
                            "\"format\":\"txt\",\"fileName\":\"6F9619FF-8B86-D011-B42D-"
                            "00C04FC964FF.txt\",\"addedAt\":1}]";
    QTest::newRow("clean start") << good << QByteArray() << QString() << true << 1;
    QTest::newRow("bad index, good backup")
        << QByteArray("[{oops") << good << QStringLiteral("书库索引损坏，已从备份恢复。") << false
        << 1;
    // A missing index counts as damage when a backup exists; without one, as in the last row, it
    // is an ordinary first start and nothing is said.
    QTest::newRow("missing index, good backup")
        << QByteArray() << good << QStringLiteral("书库索引损坏，已从备份恢复。") << false << 1;
    QTest::newRow("bad index, no backup")
        << QByteArray("not json") << QByteArray()
        << QStringLiteral("书库索引损坏，且没有可用备份。书籍文件已保留，请重新导入。") << false
        << 0;
    QTest::newRow("first start") << QByteArray() << QByteArray() << QString() << false << 0;
}

void TestAppState::startUp()
{
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, backup);
    QFETCH(QString, message);
    QFETCH(bool, strayRemoved);
    QFETCH(int, books);
    Fixture fx;
    // An empty column stands for no file at all, which is a different case from an empty file.
    if (!index.isEmpty())
        writeFile(fx.index(), index);
    if (!backup.isEmpty())
        writeFile(fx.index() + ".bak", backup);
    const QString kept = fx.books() + "/6F9619FF-8B86-D011-B42D-00C04FC964FF.txt";
    const QString stray = fx.books() + "/stray.txt";
    writeFile(kept, "book");
    writeFile(stray, "stray");
    auto state = fx.open();
    QCOMPARE(state->alertMessage().value_or(QString()), message);
    QCOMPARE(state->books().size(), books);
    // Holds in every row, including the two that end with no books on the shelf.
    QVERIFY(QFile::exists(kept));
    QCOMPARE(!QFile::exists(stray), strayRemoved);
}

void TestAppState::displayOrderIsStable()
{
    const auto make = [](const QString &title, double added, std::optional<double> opened) {
        return Book(QUuid::createUuid(), title, std::nullopt, BookFormat::txt, "f", Date(added),
            opened ? std::optional<Date>(Date(*opened)) : std::nullopt, 0, 0, std::nullopt,
            std::nullopt, {}, {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    };
    // Taking the date opened where there is one and the date added otherwise, the keys are a 10, b
    // 10, c 20, d 10, e 10. So c leads and the four ties stay in stored order, d among them
    // although it was added at 1.
    const QList<Book> stored{ make("a", 10, {}), make("b", 10, {}), make("c", 5, 20),
        make("d", 1, 10), make("e", 10, {}) };
    QStringList order;
    for (const Book &b : bookValues(AppState::displayOrder(makeRecords(stored))))
        order << b.title;
    QCOMPARE(order, QStringList({ "c", "a", "b", "d", "e" }));
}

void TestAppState::dismissClearsOnlyTheShownMessage()
{
    Fixture fx;
    auto state = fx.open();
    state->setAlertMessage(QStringLiteral("第二条"));
    // A dismissal carries the text it is meant for, so one that comes late cannot clear a newer
    // message.
    state->dismissAlert(QStringLiteral("第一条"));
    QCOMPARE(*state->alertMessage(), QStringLiteral("第二条"));
    state->dismissAlert(QStringLiteral("第二条"));
    QVERIFY(!state->hasAlert());
}

void TestAppState::importedBooksAreScanned()
{
    Fixture fx;
    writeFile(fx.source("scan.pdf"), "%PDF-1.4 any bytes");
    writeFile(fx.source("plain.txt"), "text");
    AppState::Options options;
    options.samplesDirectory = fx.samples();
    // The extractor holds this by reference, so it is declared ahead of the state and outlives it.
    // Atomic, so the count holds up if the extractor runs on another thread.
    QAtomicInt extractions;
    options.metadataExtractor = [&](const QString &, BookFormat) {
        extractions.ref();
        ExtractedBookMetadata found;
        found.title = QStringLiteral("岳阳楼记");
        found.author = QStringLiteral("范仲淹");
        return found;
    };
    AppState state(std::make_unique<BookLibrary>(fx.books(), fx.index()), options);
    state.importFiles({ fx.source("scan.pdf"), fx.source("plain.txt") });
    // The scan may finish after importFiles() has returned; QTRY_VERIFY keeps the event loop
    // turning until the title appears or its time runs out.
    QTRY_VERIFY(std::ranges::any_of(
        state.books(), [](const Book &b) { return b.title == QStringLiteral("岳阳楼记"); }));
    const QList<Book> shown = state.books();
    // Picked by format, since the scan has replaced the title; both iterators come from the one
    // local list.
    const Book pdf = *std::find_if(
        shown.cbegin(), shown.cend(), [](const Book &b) { return b.format == BookFormat::pdf; });
    QCOMPARE(pdf.author.value_or(QString()), QStringLiteral("范仲淹"));
    QVERIFY(pdf.metadataUpdatedAt.has_value());
    QCOMPARE(extractions.loadRelaxed(), 1); // the TXT book is never scanned
    QVERIFY(!state.hasAlert());
}

// A QCoreApplication gives the event loop these tests need without a display. The moc file is
// included below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestAppState)
#include "tst_appstate.moc"

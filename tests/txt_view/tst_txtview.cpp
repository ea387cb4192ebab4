/*
 * Drives the text reader's QML screen in a real window and checks what its user would meet:
 * loading, failures, themes, sheets, search, highlights, notes, scrolling and keys. A test stores
 * a book through the shared fixture, opens a window on it, waits for the page unless the load is
 * meant to stall or fail, then clicks and types by object name and compares the page, the
 * controller and the stored book. Loading happens on pool threads, so tests of the loading state
 * block the work first and release it later. The settings also outlast a test, so they are set
 * again before each one.
 */
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookTextView.h"
#include "Bookmark.h"
#include "Date.h"
#include "LibraryController.h"
#include "ReaderSettings.h"
#include "ReaderThemesObject.h"
#include "TxtReaderController.h"
#include "TxtReaderFixture.h"
#include "ViewProbe.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickView>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <memory>

using namespace quillmere;
using ViewProbe::click;
using ViewProbe::item;
using ViewProbe::shown;

namespace {

// The reader on one book, as the shelf presents it, in a window of its own.
struct ReaderWindow
{
    // Owns the window and with it the reader's items. Pointers handed out by the functions below
    // are not owned by the caller and end with this object.
    std::unique_ptr<QQuickView> view;

    QQuickItem *root() const { return view->rootObject(); }
    TxtReaderController *controller() const
    {
        return qobject_cast<TxtReaderController *>(
            root()->property("controller").value<QObject *>());
    }
    // Null while no page is shown, as during the first load, a reload or after a failure. A reload
    // can bring a new page, so fetch the pointer again after one instead of keeping the old.
    BookTextView *textView() const
    {
        return qobject_cast<BookTextView *>(root()->property("textView").value<QObject *>());
    }
    // A missing item and an item with no text both give an empty string, so comparing with an
    // empty string does not prove that the item exists.
    QString text(const QString &objectName) const
    {
        QQuickItem *found = item(*view, objectName);
        return found ? found->property("text").toString() : QString();
    }
    // The sheet sits in its loader's item property and may be null while nothing is loaded. A
    // popup's opened is true only when no enter or exit transition is running, so this turns true
    // late, when a sheet has come to rest, and false as soon as closing starts.
    bool sheetOpen(const QString &loader) const
    {
        QQuickItem *found = item(*view, loader);
        QObject *sheet = found ? found->property("item").value<QObject *>() : nullptr;
        return sheet && sheet->property("opened").toBool();
    }
};

// Gives null when the QML does not load or the window is not exposed, so callers check the result
// before using it. A book already changed in the store is not looked up here: the view gets the
// copy that is passed in.
std::unique_ptr<ReaderWindow> openReader(const Book &book, QSize size = QSize(900, 640))
{
    auto reader = std::make_unique<ReaderWindow>();
    // The view only borrows the engine. It is shared by all the windows of the run and stays when
    // a view is destroyed.
    reader->view = std::make_unique<QQuickView>(&sharedEngine(), nullptr);
    reader->view->setResizeMode(QQuickView::SizeRootObjectToView);
    reader->view->resize(size);
    // Initial properties apply when the root object is created, so they have to be set before the
    // source.
    reader->view->setInitialProperties({ { "book", LibraryController::bookMap(book) } });
    reader->view->setSource(
        QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/txtreader/TXTReaderView.qml")));
    if (reader->view->status() != QQuickView::Ready) {
        qWarning() << reader->view->errors();
        return nullptr;
    }
    reader->view->show();
    // Key presses and input method text go to the item with focus, which needs an active window.
    reader->view->requestActivate();
    if (!QTest::qWaitForWindowExposed(reader->view.get()))
        return nullptr;
    return reader;
}

// Waits for the text to be laid out on the page.
bool waitForPage(ReaderWindow &reader)
{
    // Having no page counts as still waiting, so this covers both the load and the layout. It
    // gives false after ten seconds, which is also what a failed load leads to.
    return QTest::qWaitFor(
        [&] { return reader.textView() && !reader.textView()->isBusy(); }, 10000);
}

// With 0 chapters only the opening sentence is left, a text without any heading. The headings
// carry Arabic numbers, so 第30章 occurs once in 40 chapters, which the search for it relies on.
QString chapteredText(int chapters)
{
    QString text = QStringLiteral("序言之前的几句话，没有标题。\n\n");
    for (int i = 1; i <= chapters; ++i) {
        text += QStringLiteral("第%1章 山水之间\n\n").arg(i);
        for (int p = 0; p < 3; ++p)
            text += QStringLiteral(
                "　　林尽水源，便得一山，山有小口，仿佛若有光。便舍船，从口入。\n");
    }
    return text;
}

// Holds the shared pool to one thread and keeps that thread waiting, so a reader's first load
// (queued behind it) waits until the test opens the gate: the loading state is seen every time.
class PoolGate
{
public:
    // Has to be built before the reader is opened, or the load could start ahead of the waiting
    // task. The old thread count is read in the initialiser, before it is set to 1.
    PoolGate()
        : m_saved(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        // The task holds its own reference to the semaphore, so the semaphore lasts as long as the
        // task may use it, even if the gate is gone by then.
        auto semaphore = m_semaphore;
        QThreadPool::globalInstance()->start([semaphore] { semaphore->acquire(); });
    }
    // A failed check returns from the test early; opening here still frees the pool thread, which
    // would otherwise block everything queued after it.
    ~PoolGate() { open(); }
    void open()
    {
        // Tests open the gate by hand and the destructor opens it again. Only the first call may
        // act, or the thread count would be restored a second time, over any later change.
        if (m_open)
            return;
        m_open = true;
        m_semaphore->release();
        QThreadPool::globalInstance()->setMaxThreadCount(m_saved);
    }

private:
    std::shared_ptr<QSemaphore> m_semaphore = std::make_shared<QSemaphore>();
    int m_saved;
    bool m_open = false;
};

// Tells highlight colour from paper and ink by how far red and green stand above blue. A pixel of
// 250, 230, 150 has differences of 100 and 80 and passes; white, grey and black have none and
// fail.
bool yellowish(QRgb pixel)
{
    return qRed(pixel) - qBlue(pixel) > 50 && qGreen(pixel) - qBlue(pixel) > 30;
}

} // namespace

// Each private slot is a test of its own, run once for every row of the _data slot of the same
// name if there is one. initTestCase runs once at the start, init before every test and every row.
class TxtViewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void loadingThenText();
    void reloadCoversTheTextKeepsTheScrubber();
    void encodingChosenInTheSettingsSheet();
    void failurePanel_data();
    void failurePanel();
    void readingThemes_data();
    void readingThemes();
    void chapterSheet_data();
    void chapterSheet();
    void searchSheet_data();
    void searchSheet();
    void searchResultSelectsTheHit();
    void highlightDrawnAfterReopening();
    void notesCapturedFromMenuAndToolbar();
    void selectionMenuHighlights();
    void pinchStoresTheSize_data();
    void pinchStoresTheSize();
    void scrubberDragMovesTheText();
    void jumpFromSheet_data();
    void jumpFromSheet();
    void storedRangesAreCutToTheText_data();
    void storedRangesAreCutToTheText();
    void closedWhileLoading();
    void encodingChangeKeepsThePlace();
    void heightChangeReportsTheFraction();
    void keysReadTheTextAfterASheet_data();
    void keysReadTheTextAfterASheet();
    void keysReadTheTextAfterTheScrubber();
    void scrollIndicatorFollowsThePosition();

private:
    AppState &appState() { return AppTestEnvironment::instance().appState(); }
    // Shared by all tests, so a test finds its own book again by id and not by position.
    std::unique_ptr<TxtReaderFixture> m_books;
};

void TxtViewTest::initTestCase()
{
    sharedEngine();
    m_books = std::make_unique<TxtReaderFixture>(appState());
}

void TxtViewTest::init()
{
    // Any warning from the reader's own files (an unknown name, a failed binding) fails the test.
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("(TXTReaderView|ContentsSheet|SearchSheet|TxtPage|TxtLoadingView|"
                       "TxtFailurePanel|TxtToolButton)\\.qml")));
    // Some tests leave another theme or size in the stored settings, such as 32 after a pinch,
    // while others count on 20. The theme key comes first, so that the theme is set under the text
    // reader's key.
    ReaderSettings settings;
    settings.setThemeKey(QString::fromLatin1(ReaderSettings::txtThemeKey));
    settings.setTheme(QStringLiteral("paper"));
    settings.setFontSize(20);
}

void TxtViewTest::loadingThenText()
{
    const Book book = m_books->addBook(
        encoded(chinesePassage(), TextEncoding::gb18030), std::nullopt, QStringLiteral("桃花源记"));
    // Declared before the reader, the gate is in place when the load is queued, and everything up
    // to gate.open() sees the loading state however fast the machine is.
    PoolGate gate;
    auto reader = openReader(book);
    QVERIFY(reader);
    TxtReaderController *txt = reader->controller();
    QVERIFY(txt);

    // Until the first text arrives: the loading view, no search, no scrubber.
    QVERIFY(txt->isLoading());
    QVERIFY(shown(*reader->view, "loadingView"));
    QVERIFY(!item(*reader->view, "searchButton")->isEnabled());
    QVERIFY(!shown(*reader->view, "scrubber"));
    QVERIFY(!reader->textView());
    gate.open();
    QVERIFY(waitForPage(*reader));
    QVERIFY(!shown(*reader->view, "loadingView"));
    QVERIFY(!shown(*reader->view, "failurePanel"));
    QCOMPARE(reader->textView()->text(), txt->text());
    // The stored bytes are GB18030, so this phrase can match only if they were decoded as that.
    QVERIFY(reader->textView()->text().contains(QStringLiteral("武陵人捕鱼为业")));
    QVERIFY(shown(*reader->view, "scrubber"));
    QVERIFY(item(*reader->view, "searchButton")->isEnabled());
    QCOMPARE(reader->text("readerTitle"), QStringLiteral("桃花源记"));
    // A rename while the reader is open leaves its title as it was.
    Book renamed = *m_books->stored(book.id());
    renamed.title = QStringLiteral("新的书名");
    m_books->replace(renamed);
    // The store now holds the new name, so the old one still showing means the title is not bound
    // to the stored book.
    QCOMPARE(reader->text("readerTitle"), QStringLiteral("桃花源记"));
    QCOMPARE(reader->textView()->fontFamily(), QStringLiteral("Noto Serif CJK SC"));
    // Every tool carries its label.
    const QList<std::pair<const char *, const char *>> tools = { { "readerClose", "关闭" },
        { "tocButton", "目录" }, { "bookmarksButton", "书签" }, { "searchButton", "搜索" },
        { "notesButton", "笔记" }, { "settingsButton", "阅读设置" } };
    for (const auto &[name, label] : tools)
        QCOMPARE(item(*reader->view, name)->property("label").toString(), QString::fromUtf8(label));
}

void TxtViewTest::reloadCoversTheTextKeepsTheScrubber()
{
    const Book book = m_books->addBook(chinesePassage().toUtf8());
    auto reader = openReader(book);
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    TxtReaderController *txt = reader->controller();

    // The next read reports 40 % and waits until the test lets it finish.
    auto gate = std::make_shared<QSemaphore>();
    // If a check fails before the release below, the decoder would wait for ever on its thread.
    // The guard releases it on every way out and is dismissed once the test has done so itself.
    auto releaseGate = qScopeGuard([gate] { gate->release(); });
    const QString text = chinesePassage();
    // Set after the first load, so only the next read uses it. The lambda holds copies of the
    // semaphore and the text, because it runs on another thread and may outlast this function's
    // variables.
    txt->setDecoder([gate, text](const QString &, std::optional<TextEncoding>,
                        const TextDecoder::Progress &progress) {
        progress(0.4);
        gate->acquire();
        return DecodedTextFile{ text, TextEncoding::utf8 };
    });
    txt->changeTextEncoding(QStringLiteral("UTF-8"));
    // The phase changes only once the decoder has started on its thread, so it has to be waited
    // for. The decoder is then held at the semaphore, which keeps the checks that follow from
    // racing with the end of the read.
    QTRY_COMPARE(txt->loadPhase(), TxtReaderController::ReadingFile);
    QVERIFY(shown(*reader->view, "loadingView"));
    QVERIFY(shown(*reader->view, "loadingBar"));
    QCOMPARE(reader->text("loadingText"), QStringLiteral("正在读取文本…"));
    QCOMPARE(reader->text("loadingPercent"), QStringLiteral("40%"));
    // The page is taken away during a reload although the controller keeps the old text, which is
    // why the next checks find the scrubber and search still there.
    QVERIFY(!reader->textView());
    // The old text is kept: the scrubber and search stay.
    QVERIFY(shown(*reader->view, "scrubber"));
    QVERIFY(item(*reader->view, "searchButton")->isEnabled());
    ViewProbe::grab(*reader->view, QStringLiteral("txt-loading"), ViewProbe::afterTransitions);

    gate->release();
    releaseGate.dismiss();
    QVERIFY(waitForPage(*reader));
    QVERIFY(!shown(*reader->view, "loadingView"));
}

void TxtViewTest::encodingChosenInTheSettingsSheet()
{
    const Book book = m_books->addBook(encoded(chinesePassage(), TextEncoding::gb18030));
    auto reader = openReader(book, QSize(900, 720));
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    TxtReaderController *txt = reader->controller();
    click(*reader->view, "settingsButton");
    QTRY_VERIFY(reader->sheetOpen("settingsSheetLoader"));
    QQuickItem *picker = item(*reader->view, "encodingPicker");
    QVERIFY(picker);
    QCOMPARE(picker->property("currentText").toString(), QStringLiteral("自动检测"));

    // Forced to UTF-8, the GB18030 bytes fail with a message naming UTF-8.
    picker->forceActiveFocus();
    // One step down from automatic detection is UTF-8, and one step up later returns to detection.
    // The test therefore depends on the order of the picker's entries.
    QTest::keyClick(reader->view.get(), Qt::Key_Down);
    QCOMPARE(picker->property("currentText").toString(), QStringLiteral("UTF-8"));
    QTRY_VERIFY(shown(*reader->view, "failurePanel"));
    QVERIFY(txt->errorMessageText().contains(QStringLiteral("UTF-8")));
    // The choice is stored although the read with it failed, so the book keeps it until another is
    // picked.
    QCOMPARE(m_books->stored(book.id())->textEncoding, std::optional(TextEncoding::utf8));

    // Back to detection: the text comes back.
    QTest::keyClick(reader->view.get(), Qt::Key_Up);
    QTRY_VERIFY(waitForPage(*reader));
    // An empty optional stands for detection. The encoding found is only reported by the
    // controller and is not written to the book as a choice.
    QVERIFY(!m_books->stored(book.id())->textEncoding);
    QCOMPARE(txt->encodingNameText(), QStringLiteral("GB18030"));
}

void TxtViewTest::failurePanel_data()
{
    // A row has either telling bytes or a telling file name. An empty file name means that the
    // stored one is kept.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("empty file") << QByteArray() << QString();
    // The bytes end in an ideographic space, U+3000, in UTF-8, so white space beyond ASCII also
    // has to count as no text.
    QTest::newRow("only white space") << QByteArray(" \n\t\r\n　") << QString();
    QTest::newRow("file gone") << QByteArray("x") << QStringLiteral("gone.txt");
    QTest::newRow("name leaving the library") << QByteArray("x") << QStringLiteral("../x.txt");
}

void TxtViewTest::failurePanel()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fileName);

    Book book = m_books->addBook(bytes);
    // The file was stored under its own name; only the book's record is pointed elsewhere. This
    // has to happen before the reader opens, and book is changed too because openReader passes
    // that copy on.
    if (!fileName.isEmpty()) {
        book.fileName = fileName;
        m_books->replace(book);
    }
    auto reader = openReader(book);
    QVERIFY(reader);
    TxtReaderController *txt = reader->controller();
    // Reaching the end of loading is not enough, as a success ends it too; the checks below tell
    // the two apart.
    QTRY_VERIFY(!txt->isLoading());
    QVERIFY(shown(*reader->view, "failurePanel"));
    QVERIFY(!shown(*reader->view, "loadingView"));
    QVERIFY(!reader->textView());
    QCOMPARE(reader->text("failureTitle"), QStringLiteral("无法打开这本书"));
    QVERIFY(!txt->errorMessageText().isEmpty());
    QCOMPARE(reader->text("failureMessage"), txt->errorMessageText());
    // The toolbar stays usable, only search needs a text.
    QVERIFY(!item(*reader->view, "searchButton")->isEnabled());
    QVERIFY(item(*reader->view, "settingsButton")->isEnabled());
    QVERIFY(!shown(*reader->view, "scrubber"));
    // One picture is enough, since the rows share the panel and would write over each other's
    // file.
    if (QTest::currentDataTag() == QByteArrayLiteral("empty file"))
        ViewProbe::grab(*reader->view, QStringLiteral("txt-failure"), ViewProbe::afterTransitions);
    // The settings sheet still offers the encoding, from which another read can start.
    click(*reader->view, "settingsButton");
    QTRY_VERIFY(reader->sheetOpen("settingsSheetLoader"));
    QVERIFY(shown(*reader->view, "encodingPicker"));
    QVERIFY(!shown(*reader->view, "fileInfoSection"));
    if (QTest::currentDataTag() == QByteArrayLiteral("empty file"))
        ViewProbe::grab(
            *reader->view, QStringLiteral("txt-settings-failed"), ViewProbe::afterTransitions);
}

void TxtViewTest::readingThemes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("theme");

    QTest::newRow("paper") << "paper"
                           << "paper";
    QTest::newRow("sepia") << "sepia"
                           << "sepia";
    QTest::newRow("green") << "green"
                           << "green";
    QTest::newRow("night") << "night"
                           << "night";
    // Setting and expected theme differ only in this row, where an unknown name has to fall back
    // to paper.
    QTest::newRow("a name of no theme reads as paper") << "blue"
                                                       << "paper";
}

void TxtViewTest::readingThemes()
{
    QFETCH(QString, stored);
    QFETCH(QString, theme);

    ReaderSettings settings;
    settings.setThemeKey(QString::fromLatin1(ReaderSettings::txtThemeKey));
    settings.setTheme(stored);
    QString text;
    for (int i = 0; i < 12; ++i)
        text += chinesePassage();
    const Book book = m_books->addBook(text.toUtf8(), std::nullopt, QStringLiteral("桃花源记"));
    auto reader = openReader(book);
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));

    ReaderThemesObject themes;
    const QColor page = themes.backgroundColor(theme);
    const QColor ink = themes.textColor(theme);
    // The fallback row passes an empty name, so that it does not take the name of the paper row's
    // picture.
    const QImage image = ViewProbe::picture(*reader->view,
        stored == theme ? QStringLiteral("txt-reading-") + theme : QString(),
        ViewProbe::afterTransitions);
    // The bar and the page margin carry the theme's page colour; the bar's items its ink.
    QCOMPARE(QColor(image.pixel(image.width() / 2, 4)).name(), page.name());
    QCOMPARE(QColor(image.pixel(6, image.height() / 2)).name(), page.name());
    QCOMPARE(reader->textView()->textColor().name(), ink.name());
    // QColor::name gives the form #rrggbb, so these comparisons leave alpha out.
    QCOMPARE(
        item(*reader->view, "readerTitle")->property("color").value<QColor>().name(), ink.name());
    const bool darkBar = theme == QStringLiteral("night");
    // The comparison works both ways: night must have ink lighter than its page, and the other
    // three must not. Swapped colours would fail here even though each matches the theme object.
    QCOMPARE(ink.lightness() > page.lightness(), darkBar);
}

void TxtViewTest::chapterSheet_data()
{
    QTest::addColumn<int>("chapters");
    QTest::addColumn<int>("tapRow");

    // With no chapters there is no row to tap, and the test returns before it would use the -1.
    QTest::newRow("none") << 0 << -1;
    QTest::newRow("one") << 1 << 0;
    // A list view creates items only for rows near its visible part, so the number of chapters is
    // checked by the list's count and the tap goes to a row close to the top.
    QTest::newRow("250, all listed") << 250 << 3;
}

void TxtViewTest::chapterSheet()
{
    QFETCH(int, chapters);
    QFETCH(int, tapRow);

    const Book book = m_books->addBook(chapteredText(chapters).toUtf8());
    auto reader = openReader(book, QSize(900, 720));
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    TxtReaderController *txt = reader->controller();
    QCOMPARE(txt->chapterModel()->count(), chapters);

    click(*reader->view, "tocButton");
    QTRY_VERIFY(reader->sheetOpen("chapterSheetLoader"));
    QQuickItem *list = item(*reader->view, "contentsList");
    QVERIFY(list);
    if (chapters == 0) {
        QVERIFY(shown(*reader->view, "contentsEmptyText"));
        QCOMPARE(reader->text("contentsEmptyText"),
            QStringLiteral("没有识别到章节标题。\n目前能识别「第一章」「序章」「Chapter "
                           "1」「一、」这类短标题行。"));
        QVERIFY(!shown(*reader->view, "contentsHeader"));
        QCOMPARE(list->property("count").toInt(), 0);
        return;
    }
    QVERIFY(!shown(*reader->view, "contentsEmptyText"));
    QCOMPARE(reader->text("contentsHeader"), QStringLiteral("%1 个章节").arg(chapters));
    QCOMPARE(list->property("count").toInt(), chapters);
    QTRY_VERIFY(item(*reader->view, "contentsRow_0"));
    // Every row has an item named contentsTitle, so the search starts inside row 0 and not at the
    // window.
    QCOMPARE(
        item(item(*reader->view, "contentsRow_0"), "contentsTitle")->property("text").toString(),
        QStringLiteral("第1章 山水之间"));
    if (chapters > 1)
        ViewProbe::grab(*reader->view, QStringLiteral("txt-chapters"), ViewProbe::afterTransitions);

    // A tap closes the sheet and puts the heading's line 12 pixels below the top.
    const qint64 location = txt->chapters().at(tapRow).location;
    click(*reader->view, QStringLiteral("contentsRow_%1").arg(tapRow));
    QVERIFY(!txt->showTOC());
    QTRY_VERIFY(!reader->sheetOpen("chapterSheetLoader"));
    BookTextView *page = reader->textView();
    // Held between 0 and the furthest scroll position. A line top at 500 gives 488 and one at 5
    // gives 0; with a content height of 1000 and a page of 600 nothing goes past 400. A short text
    // can therefore miss the 12 pixels, and they are only checked with many chapters.
    const double expected = std::min(std::max(0.0, page->contentHeight() - page->height()),
        std::max(0.0, page->lineTopForOffset(location) - 12));
    QCOMPARE(page->contentY(), expected);
    if (chapters > 1)
        QCOMPARE(page->rectForOffset(location).top(), 12.0);
}

void TxtViewTest::searchSheet_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("results");

    QTest::newRow("nothing typed") << QString() << QStringLiteral("输入关键词搜索全书内容。") << 0;
    QTest::newRow("only spaces") << QStringLiteral("   ")
                                 << QStringLiteral("输入关键词搜索全书内容。") << 0;
    QTest::newRow("not found, shown trimmed")
        << QStringLiteral("  龙王  ") << QStringLiteral("没有找到「龙王」相关的文字。") << 0;
    // Two of the four hits are in the sentences the test appends, so the passage itself has to
    // hold the other two.
    QTest::newRow("found") << QStringLiteral("桃花") << QString() << 4;
    QTest::newRow("500 hits capped at 200") << QStringLiteral("渔人") << QString() << 200;
}

void TxtViewTest::searchSheet()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, results);

    QString text = chinesePassage() + QStringLiteral("桃花又开。\n桃花落。\n");
    // The hits follow each other without a gap, 500 in a row, well past the 200 that are listed.
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("渔人");
    const Book book = m_books->addBook(text.toUtf8());
    auto reader = openReader(book, QSize(900, 720));
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));

    click(*reader->view, "searchButton");
    QTRY_VERIFY(reader->sheetOpen("searchSheetLoader"));
    QQuickItem *field = item(*reader->view, "searchField");
    QVERIFY(field);
    QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("搜索本书内容"));
    QTRY_VERIFY(field->hasActiveFocus());
    if (!typed.isEmpty())
        ViewProbe::commitText(*reader->view, typed);
    // The query keeps the text as typed, outer spaces included. Only the message shows it trimmed,
    // as the row for 龙王 expects.
    QCOMPARE(reader->controller()->searchSession()->query(), typed);
    // The search runs off the GUI thread; its hits arrive a moment later.
    QTRY_VERIFY(!reader->controller()->searchSession()->isSearching());

    if (results == 0) {
        QVERIFY(shown(*reader->view, "searchMessage"));
        QCOMPARE(reader->text("searchMessage"), message);
        QVERIFY(!shown(*reader->view, "resultList"));
        return;
    }
    QVERIFY(!shown(*reader->view, "searchMessage"));
    QVERIFY(shown(*reader->view, "resultList"));
    QCOMPARE(item(*reader->view, "resultList")->property("count").toInt(), results);
    // The header names the limit even when fewer results are found, so the same wording holds for
    // 4 and for 200.
    QCOMPARE(
        reader->text("resultHeader"), QStringLiteral("%1 个结果（最多显示 200 个）").arg(results));
    QTRY_VERIFY(item(*reader->view, "resultRow_0"));
    if (results < 200)
        ViewProbe::grab(*reader->view, QStringLiteral("txt-search"), ViewProbe::afterTransitions);
}

void TxtViewTest::searchResultSelectsTheHit()
{
    const Book book = m_books->addBook(chapteredText(40).toUtf8());
    auto reader = openReader(book, QSize(900, 720));
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    TxtReaderController *txt = reader->controller();

    click(*reader->view, "searchButton");
    QTRY_VERIFY(reader->sheetOpen("searchSheetLoader"));
    QTRY_VERIFY(item(*reader->view, "searchField")->hasActiveFocus());
    ViewProbe::commitText(*reader->view, QStringLiteral("第30章"));
    // A row exists before it has been given its size. A click aims at the middle of the item, so
    // the test waits for a width as well.
    QTRY_VERIFY(
        item(*reader->view, "resultRow_0") && item(*reader->view, "resultRow_0")->width() > 0);
    // Copied before the click, so that the comparison does not depend on what closing the sheet
    // does to the list of hits.
    const TextSearchResult hit = txt->searchBackend()->hits().first();

    click(*reader->view, "resultRow_0");
    QVERIFY(!txt->showSearch());
    QTRY_VERIFY(!reader->sheetOpen("searchSheetLoader"));
    BookTextView *page = reader->textView();
    QCOMPARE(page->selectionStart(), int(hit.range.location));
    QCOMPARE(page->selectionLength(), int(hit.range.length));
    QCOMPARE(page->selectedText(), QStringLiteral("第30章"));
    // Scrolled into the part of the page the scrubber leaves free.
    const QRectF box = page->rectForOffset(hit.range.location);
    QVERIFY(box.top() >= 0);
    const QQuickItem *scrubber = item(*reader->view, "scrubber");
    const double scrubberTop = scrubber->mapToScene(QPointF(0, 0)).y();
    // The box is in the page's coordinates and the scrubber's top in the window's, so the box is
    // mapped before the two are compared. Lying within the page would not be enough, because the
    // scrubber may cover its lower part.
    const QRectF hitInWindow = page->mapRectToScene(box);
    QVERIFY2(hitInWindow.bottom() <= scrubberTop,
        qPrintable(QStringLiteral("hit %1–%2, scrubber from %3")
                       .arg(hitInWindow.top())
                       .arg(hitInWindow.bottom())
                       .arg(scrubberTop)));
    ViewProbe::grab(*reader->view, QStringLiteral("txt-search-hit"), ViewProbe::afterTransitions);

    // The next presentation starts with an empty query.
    click(*reader->view, "searchButton");
    // The sheet's loader may keep or rebuild its content between openings; either way the field
    // and the message must start afresh.
    QTRY_VERIFY(reader->sheetOpen("searchSheetLoader"));
    QCOMPARE(item(*reader->view, "searchField")->property("text").toString(), QString());
    QCOMPARE(reader->text("searchMessage"), QStringLiteral("输入关键词搜索全书内容。"));
}

void TxtViewTest::highlightDrawnAfterReopening()
{
    const QString text = chinesePassage();
    const Book book = m_books->addBook(text.toUtf8());
    const qint64 location = text.indexOf(QStringLiteral("桃花林"));
    const qint64 length = 3;
    {
        // The first reader lives only in this block. It is closed before the second opens, so
        // nothing can be carried over from its page.
        auto reader = openReader(book);
        QVERIFY(reader);
        QVERIFY(waitForPage(*reader));
        BookTextView *page = reader->textView();
        page->select(location, length);
        const QVariantList menu = page->selectionMenu();
        QVERIFY(!menu.isEmpty());
        QCOMPARE(menu.first().toMap().value("title").toString(), QStringLiteral("划线"));
        page->triggerMenuAction(QStringLiteral("highlight"));
        // Stored, and the selection cleared.
        QTRY_COMPARE(m_books->stored(book.id())->notes.size(), 1);
        QCOMPARE(page->selectionLength(), 0);
    }
    const ReadingNote note = m_books->stored(book.id())->notes.first();
    QCOMPARE(note.quote.value_or(QString()), QStringLiteral("桃花林"));
    // A missing location or length becomes -1, which fails the comparison instead of reading an
    // empty optional.
    QCOMPARE(note.textRangeLocation.value_or(-1), location);
    QCOMPARE(note.textRangeLength.value_or(-1), length);

    // book is still the copy from before the highlight was made, so the highlight found on this
    // page can only have come from the store.
    auto reader = openReader(book);
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    BookTextView *page = reader->textView();
    QCOMPARE(page->highlights().size(), std::size_t(1));
    QCOMPARE(page->highlights().front().location, location);
    QCOMPARE(page->highlights().front().length, length);

    // Drawn over those characters and not over the ones before.
    const QImage image = ViewProbe::picture(
        *reader->view, QStringLiteral("txt-highlight"), ViewProbe::afterTransitions);
    // The picture is in device pixels and the scene in logical ones. At a ratio of 2, scene point
    // 100 is pixel 200.
    const qreal dpr = image.devicePixelRatio();
    // Walks down one column two pixels inside the character's left edge and leaves out the rows at
    // the box's rim. One yellow pixel is enough, since strokes of the glyph may cover the rest of
    // the column.
    const auto anyYellow = [&](const QRectF &box) {
        const QRectF scene = page->mapRectToScene(box);
        for (qreal y = scene.top() + 1; y < scene.bottom() - 1; y += 1) {
            if (yellowish(image.pixel(QPoint(int(scene.left() + 2) * dpr, int(y * dpr)))))
                return true;
        }
        return false;
    };
    QVERIFY(anyYellow(page->rectForOffset(location + 1)));
    QVERIFY(!anyYellow(page->rectForOffset(location - 3)));
}

void TxtViewTest::notesCapturedFromMenuAndToolbar()
{
    const QString text = chinesePassage();
    const Book book = m_books->addBook(text.toUtf8());
    auto reader = openReader(book);
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    TxtReaderController *txt = reader->controller();
    BookTextView *page = reader->textView();

    // "笔记" from the selection menu, the sheet closed unsaved, then the toolbar's "笔记" with
    // nothing selected: the draft has neither quote nor range.
    page->select(2, 4);
    QVERIFY(!page->selectionMenu().isEmpty());
    // Asks for a note on the selection, which opens the sheet with quote and range filled in.
    // Closing it unsaved must not leave them for the next draft.
    page->triggerMenuAction(QStringLiteral("note"));
    QTRY_VERIFY(reader->sheetOpen("notesSheetLoader"));
    QVERIFY(txt->hasPendingNoteRange());
    QTest::keyClick(reader->view.get(), Qt::Key_Escape);
    QTRY_VERIFY(!txt->showNotes());
    // Clears the selection, which the unsaved note may have left standing; the toolbar would
    // otherwise pick it up as a quote.
    page->select(0, 0);
    click(*reader->view, "notesButton");
    QTRY_VERIFY(reader->sheetOpen("notesSheetLoader"));
    QVERIFY(!txt->hasPendingNoteQuote());
    QVERIFY(!txt->hasPendingNoteRange());

    // With a selection, the toolbar carries it into the draft.
    QTest::keyClick(reader->view.get(), Qt::Key_Escape);
    QTRY_VERIFY(!txt->showNotes());
    page->select(text.indexOf(QStringLiteral("武陵人")), 3);
    click(*reader->view, "notesButton");
    QTRY_VERIFY(reader->sheetOpen("notesSheetLoader"));
    QCOMPARE(txt->pendingNoteQuoteText(), QStringLiteral("武陵人"));
    QVERIFY(txt->hasPendingNoteRange());

    // Saved through the editor: stored with its range, drawn, and the pending capture gone.
    QTRY_VERIFY(item(*reader->view, "addNoteButton"));
    // A click goes to where the button is at that moment, so it is given time to come to rest
    // first.
    QTest::qWait(200);
    click(*reader->view, "addNoteButton");
    QTRY_VERIFY(shown(*reader->view, "noteTextArea"));
    QQuickItem *area = item(*reader->view, "noteTextArea");
    area->forceActiveFocus();
    ViewProbe::commitText(*reader->view, QStringLiteral("渔人的来处"));
    // The notes sheet below may have a confirm button of the same name. Climbing from the text
    // area to the last item under the overlay gives the editor popup's own item, and the search
    // for the button stays inside it.
    QQuickItem *editor = area;
    while (editor->parentItem() && !editor->parentItem()->inherits("QQuickOverlay"))
        editor = editor->parentItem();
    QTest::qWait(200);
    click(*reader->view, item(editor, "sheetConfirmButton"));
    QTRY_COMPARE(m_books->stored(book.id())->notes.size(), 1);
    const ReadingNote note = m_books->stored(book.id())->notes.first();
    QCOMPARE(note.note, QStringLiteral("渔人的来处"));
    QCOMPARE(note.quote.value_or(QString()), QStringLiteral("武陵人"));
    QCOMPARE(note.textRangeLocation.value_or(-1), text.indexOf(QStringLiteral("武陵人")));
    // The open page shows the new note without a reload; page is the same object as before.
    QTRY_COMPARE(page->highlights().size(), std::size_t(1));
    QVERIFY(!txt->hasPendingNoteQuote());
    QVERIFY(!txt->hasPendingNoteRange());
    QCOMPARE(page->selectionLength(), 0);
}

void TxtViewTest::selectionMenuHighlights()
{
    const QString text = chinesePassage();
    const Book book = m_books->addBook(text.toUtf8());
    auto reader = openReader(book);
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    BookTextView *page = reader->textView();
    const qint64 location = text.indexOf(QStringLiteral("武陵人"));
    page->select(location, 3);

    // A right click on the page offers "划线" and "笔记" first.
    const QPointF at = page->mapToScene(page->rectForOffset(location + 1).center());
    // The click lands on the second of the three selected characters, inside the selection that
    // the menu is meant to act on.
    QTest::mouseClick(reader->view.get(), Qt::RightButton, {}, at.toPoint());
    QTRY_VERIFY(item(*reader->view, "menuItem_highlight"));
    QTRY_VERIFY(ViewProbe::isShown(item(*reader->view, "menuItem_highlight")));
    QCOMPARE(reader->text("menuItem_highlight"), QStringLiteral("划线"));
    QCOMPARE(reader->text("menuItem_note"), QStringLiteral("笔记"));
    QVERIFY(item(*reader->view, "menuItem_copy"));
    ViewProbe::grab(
        *reader->view, QStringLiteral("txt-selection-menu"), ViewProbe::afterTransitions);
    // Takes the way through the visible menu, where the reopening test calls triggerMenuAction
    // directly. The stored note has to come out the same.
    click(*reader->view, "menuItem_highlight");
    QTRY_COMPARE(m_books->stored(book.id())->notes.size(), 1);
    QCOMPARE(m_books->stored(book.id())->notes.first().quote.value_or(QString()),
        QStringLiteral("武陵人"));
    QTRY_COMPARE(page->highlights().size(), std::size_t(1));
    QCOMPARE(page->selectionLength(), 0);
}

void TxtViewTest::pinchStoresTheSize_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("size");

    // Sizes are worked out from the 20 set in init: times 1.1 gives 22, times 1.02 gives 20.4 and
    // is kept at 20, times 3 gives 60 and is held at 32, times 0.1 gives 2 and is held at 14.
    QTest::newRow("a little wider") << 1.1 << 22.0;
    QTest::newRow("too small a change") << 1.02 << 20.0;
    QTest::newRow("far wider, held at 32") << 3.0 << 32.0;
    QTest::newRow("far narrower, held at 14") << 0.1 << 14.0;
}

void TxtViewTest::pinchStoresTheSize()
{
    QFETCH(double, scale);
    QFETCH(double, size);

    const Book book = m_books->addBook(chinesePassage().toUtf8());
    auto reader = openReader(book);
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    BookTextView *page = reader->textView();
    QCOMPARE(page->fontSize(), 20.0);
    page->pinchBegan();
    page->pinchChanged(scale);
    page->pinchEnded();
    // Stored as the setting, which comes back to the page.
    QTRY_COMPARE(ReaderSettings().fontSize(), size);
    // The page could show the pinched size without storing it, so the setting is read first
    // through a new object and the page only afterwards.
    QTRY_COMPARE(page->fontSize(), size);
}

void TxtViewTest::scrubberDragMovesTheText()
{
    QString text;
    for (int i = 0; i < 30; ++i)
        text += chinesePassage();
    const Book book = m_books->addBook(text.toUtf8());
    auto reader = openReader(book);
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    BookTextView *page = reader->textView();
    QQuickItem *slider = item(*reader->view, "scrubberSlider");
    QVERIFY(slider);
    // The distance the text can scroll. contentY divided by it is the reading fraction, so it must
    // not be zero or tiny, which the next check makes sure of.
    const double span = page->contentHeight() - page->height();
    QVERIFY(span > 100);

    // Turns a fraction of the track into a window point, leaving out the slider's padding. The
    // handle's width and the rounding to whole pixels are not allowed for, so the value reached is
    // only near the fraction and is checked between 0.5 and 0.7.
    const auto at = [&](double fraction) {
        const double left = slider->property("leftPadding").toDouble();
        const double width = slider->property("availableWidth").toDouble();
        return slider->mapToScene(QPointF(left + fraction * width, slider->height() / 2)).toPoint();
    };
    QTest::mousePress(reader->view.get(), Qt::LeftButton, {}, at(0.0));
    // Ten moves of 0.06 end at 0.6, with 20 ms before each, so the slider sees a drag and not one
    // jump.
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(reader->view.get(), at(0.06 * step), 20);
    QVERIFY(reader->controller()->isScrubbing());
    // The text follows the drag.
    QVERIFY(std::abs(page->contentY() / span - reader->controller()->scrubberProgress()) < 0.02);
    QTest::mouseRelease(reader->view.get(), Qt::LeftButton, {}, at(0.6));
    QVERIFY(!reader->controller()->isScrubbing());
    const double released = reader->controller()->scrubberProgress();
    QVERIFY2(released > 0.5 && released < 0.7, qPrintable(QString::number(released)));
    // Saved at once on release.
    QCOMPARE(m_books->stored(book.id())->progress, released);
    // During the drag the text may trail the slider by up to 0.02. After the release it has to
    // settle within 0.002.
    QTRY_VERIFY(std::abs(page->contentY() / span - released) < 0.002);
    QCOMPARE(reader->text("scrubberLabel"), reader->controller()->scrubberLabel());
}

void TxtViewTest::jumpFromSheet_data()
{
    QTest::addColumn<bool>("bookmark");

    QTest::newRow("a bookmark") << true;
    QTest::newRow("a note") << false;
}

void TxtViewTest::jumpFromSheet()
{
    QFETCH(bool, bookmark);

    QString text;
    for (int i = 0; i < 30; ++i)
        text += chinesePassage();
    const Book book = m_books->addBook(text.toUtf8());
    if (bookmark) {
        appState().addBookmark(Bookmark(QUuid::createUuid(), Date::now(),
                                   QStringLiteral("TXT · 70%"), 0.7, std::nullopt, std::nullopt),
            book.id());
    } else {
        // The range lies at the very start of the text while progress says 0.7. Arriving at 0.7
        // shows that a tap on the note goes by its progress and not by its range.
        appState().addNote(ReadingNote({ .quote = QStringLiteral("摘录"),
                               .note = QStringLiteral("想法"),
                               .progress = 0.7,
                               .textRangeLocation = 3,
                               .textRangeLength = 2,
                               .color = HighlightColor::green }),
            book.id());
    }
    auto reader = openReader(book);
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    TxtReaderController *txt = reader->controller();

    const QString button = bookmark ? "bookmarksButton" : "notesButton";
    const QString loader = bookmark ? "bookmarksSheetLoader" : "notesSheetLoader";
    const QString row = bookmark ? "bookmarkRow_0" : "noteRow_0";
    click(*reader->view, button);
    QTRY_VERIFY(reader->sheetOpen(loader));
    QTRY_VERIFY(item(*reader->view, row));
    click(*reader->view, row);
    QVERIFY(!txt->showBookmarks() && !txt->showNotes());
    QCOMPARE(txt->scrubberProgress(), 0.7);
    BookTextView *page = reader->textView();
    // The scrubber already stands at 0.7 right after the click, while the page may take a moment
    // to get there.
    QTRY_VERIFY(
        std::abs(page->contentY() / (page->contentHeight() - page->height()) - 0.7) < 0.002);
    QTRY_VERIFY(!reader->sheetOpen(loader));
}

void TxtViewTest::storedRangesAreCutToTheText_data()
{
    QTest::addColumn<qint64>("location");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("lastCharacterPainted");

    QTest::newRow("starting past the end") << qint64(10000) << qint64(5) << false;
    // Both values are far beyond 32 bits, yet their sum, 3 × 2^60, still fits in a qint64. Neither
    // may be narrowed on the way to the page.
    QTest::newRow("far past the end, huge length")
        << (qint64(1) << 60) << (qint64(1) << 61) << false;
    // The -1 is a marker: the test replaces it with a range that depends on the length of its
    // text.
    QTest::newRow("running past the end") << qint64(-1) << qint64(-1) << true;
}

void TxtViewTest::storedRangesAreCutToTheText()
{
    QFETCH(qint64, location);
    QFETCH(qint64, length);
    QFETCH(bool, lastCharacterPainted);

    const QString text = QStringLiteral("晋太元中，武陵人捕鱼为业。缘溪行，忘路之远近。");
    const Book book = m_books->addBook(text.toUtf8());
    if (location < 0) {
        // The text has 23 units, so the range runs from 20 to 70 and has to be cut at 23. The
        // character looked at later, at 21, is inside what remains.
        location = text.size() - 3;
        length = 50;
    }
    // A note from an index written for another text: its range does not fit this one.
    appState().addNote(ReadingNote({ .quote = QStringLiteral("旧摘录"),
                           .textRangeLocation = location,
                           .textRangeLength = length }),
        book.id());
    auto reader = openReader(book);
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    BookTextView *page = reader->textView();
    // The stored range stays in the list in every row, even when it lies wholly past the end; it
    // is the painting that has to leave it out.
    QCOMPARE(page->highlights().size(), std::size_t(1));
    const QImage image = ViewProbe::picture(*reader->view, QString(), ViewProbe::afterTransitions);
    const auto painted = [&](qint64 offset) {
        const QRectF box = page->mapRectToScene(page->rectForOffset(offset));
        for (qreal y = box.top() + 1; y < box.bottom() - 1; y += 1) {
            if (yellowish(image.pixel(QPoint(int(box.left() + 2), int(y)))))
                return true;
        }
        return false;
    };
    QVERIFY(!painted(0));
    QCOMPARE(painted(text.size() - 2), lastCharacterPainted);
    // The text is whole and the reader goes on working.
    QCOMPARE(page->text(), text);
    click(*reader->view, "tocButton");
    QTRY_VERIFY(reader->sheetOpen("chapterSheetLoader"));
}

void TxtViewTest::closedWhileLoading()
{
    const QString text = chinesePassage();
    // The saved place is written to the store before the reader opens, so that a page reporting 0
    // while closing would show up as a change.
    Book book = m_books->addBook(encoded(text, TextEncoding::gb18030));
    book.progress = 0.37;
    m_books->replace(book);
    PoolGate gate;
    auto reader = openReader(book);
    QVERIFY(reader);
    // QPointer turns null when its object is deleted, so the check after the reset proves that the
    // controller went with the window while the load was still waiting.
    QPointer<TxtReaderController> txt = reader->controller();
    QVERIFY(txt->isLoading());
    QVERIFY(shown(*reader->view, "loadingView"));
    reader.reset();
    QVERIFY(!txt);
    // The load ends on a reader that is gone: nothing is shown, nothing warns, nothing crashes,
    // and the saved place is not overwritten by the page that never showed.
    gate.open();
    // First the worker has to finish, then the event loop has to run for a while, so that results
    // queued for the GUI thread get their chance to arrive.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(200);
    QCOMPARE(m_books->stored(book.id())->progress, 0.37);
}

// Saved at 0.1, read to 0.6, another encoding chosen: the new text opens at 0.6 and 0.6 is kept.
void TxtViewTest::encodingChangeKeepsThePlace()
{
    QString text;
    for (int i = 0; i < 30; ++i)
        text += chinesePassage();
    Book book = m_books->addBook(text.toUtf8());
    book.progress = 0.1;
    m_books->replace(book);
    auto reader = openReader(book);
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    TxtReaderController *txt = reader->controller();
    BookTextView *page = reader->textView();
    QTRY_VERIFY(std::abs(page->currentProgress() - 0.1) < 0.002);
    // Until the view has restored its place it reports nothing, so scroll until it does.
    QTRY_VERIFY(
        (page->scrollToFraction(0.6, false), std::abs(txt->currentProgress() - 0.6) < 0.002));
    txt->commitProgress();

    txt->changeTextEncoding(QStringLiteral("UTF-8"));
    // The old page may already be deleted here, so its pointer is only compared and never
    // followed. It is fetched anew once the new text is laid out.
    QTRY_VERIFY(reader->textView() != page || txt->isLoading());
    QVERIFY(waitForPage(*reader));
    page = reader->textView();
    QTRY_VERIFY(std::abs(page->currentProgress() - 0.6) < 0.002);
    // The check before this one takes the fraction the page reports, this one the place where the
    // text really stands. Both have to be 0.6, not the 0.1 saved at first.
    QVERIFY(std::abs(page->contentY() / (page->contentHeight() - page->height()) - 0.6) < 0.002);
    txt->close();
    QVERIFY(std::abs(m_books->stored(book.id())->progress - 0.6) < 0.002);
}

void TxtViewTest::heightChangeReportsTheFraction()
{
    QString text;
    for (int i = 0; i < 30; ++i)
        text += chinesePassage();
    const Book book = m_books->addBook(text.toUtf8());
    auto reader = openReader(book);
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    TxtReaderController *txt = reader->controller();
    BookTextView *page = reader->textView();
    QTRY_VERIFY(
        (page->scrollToFraction(0.5, false), std::abs(txt->currentProgress() - 0.5) < 1e-6));
    // One height is below the opening 640 and one above it, so the page both shrinks and grows.
    for (int height : { 500, 700 }) {
        const double before = page->height();
        reader->view->resize(reader->view->width(), height);
        QTRY_VERIFY(page->height() != before);
        // The fraction depends on the page's height. With a content height of 10000 and contentY
        // at 4700, a page of 600 stands at 0.5, but one of 460 at about 0.493, so a controller
        // that kept the old number would fail. The height must have changed before this is worked
        // out.
        const double shown = page->contentY() / (page->contentHeight() - page->height());
        QTRY_VERIFY2(std::abs(txt->currentProgress() - shown) < 1e-6,
            qPrintable(
                QStringLiteral("%1 reported, %2 shown").arg(txt->currentProgress()).arg(shown)));
    }
}

void TxtViewTest::keysReadTheTextAfterASheet_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("loader");
    QTest::newRow("目录") << u"tocButton"_qs << u"chapterSheetLoader"_qs;
    QTest::newRow("书签") << u"bookmarksButton"_qs << u"bookmarksSheetLoader"_qs;
    QTest::newRow("搜索") << u"searchButton"_qs << u"searchSheetLoader"_qs;
    QTest::newRow("笔记") << u"notesButton"_qs << u"notesSheetLoader"_qs;
    QTest::newRow("阅读设置") << u"settingsButton"_qs << u"settingsSheetLoader"_qs;
}

// Real key presses in the window after a sheet was opened by a click and closed with Escape.
void TxtViewTest::keysReadTheTextAfterASheet()
{
    QFETCH(QString, button);
    QFETCH(QString, loader);
    const Book book = m_books->addBook(chapteredText(40).toUtf8());
    auto reader = openReader(book);
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    BookTextView *page = reader->textView();
    QQuickWindow *window = reader->view.get();

    // Clicking may move the focus to the button or the sheet. After Escape it has to be back on
    // the page, or the keys below would go elsewhere.
    click(*window, button);
    QTRY_VERIFY(reader->sheetOpen(loader));
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!reader->sheetOpen(loader));
    QTRY_VERIFY(page->hasActiveFocus());

    const double top = page->contentY();
    QTest::keyClick(window, Qt::Key_PageDown);
    // Half a page is enough to tell a page step from a line step, without fixing how much two
    // pages overlap.
    QTRY_VERIFY(page->contentY() > top + page->height() / 2);
    double y = page->contentY();
    // Space pages on; it never presses the button clicked last.
    QTest::keyClick(window, Qt::Key_Space);
    QTRY_VERIFY(page->contentY() > y);
    QVERIFY(!reader->sheetOpen(loader));
    y = page->contentY();
    QTest::keyClick(window, Qt::Key_Down);
    QTRY_VERIFY(page->contentY() > y);
    QTest::keyClick(window, Qt::Key_End);
    // The furthest scroll position: the text's last part then ends at the lower edge of the page.
    QTRY_COMPARE(page->contentY(), page->contentHeight() - page->height());
    QTest::keyClick(window, Qt::Key_Home);
    QTRY_COMPARE(page->contentY(), 0.0);
}

void TxtViewTest::keysReadTheTextAfterTheScrubber()
{
    const Book book = m_books->addBook(chapteredText(40).toUtf8());
    auto reader = openReader(book);
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    BookTextView *page = reader->textView();
    TxtReaderController *txt = reader->controller();
    QQuickWindow *window = reader->view.get();
    QQuickItem *slider = item(*window, "scrubberSlider");
    QVERIFY(slider);
    const double left = slider->property("leftPadding").toDouble();
    const double width = slider->property("availableWidth").toDouble();
    const QPoint at
        = slider->mapToScene(QPointF(left + 0.3 * width, slider->height() / 2)).toPoint();
    // A single click, not a drag, already moves the text, but the slider must not keep the focus
    // it would usually gain.
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QTRY_VERIFY(!txt->isScrubbing());
    QVERIFY(!slider->hasActiveFocus());
    QTRY_VERIFY(page->hasActiveFocus());
    const double span = page->contentHeight() - page->height();
    QTRY_VERIFY(std::abs(page->contentY() / span - txt->scrubberProgress()) < 0.002);

    // Right does not move the slider a tenth of the book.
    const double clicked = txt->scrubberProgress();
    QTest::keyClick(window, Qt::Key_Right);
    // Nothing is expected to change, so there is no condition to wait for. The pause gives an
    // unwanted move the time to happen before the check.
    QTest::qWait(50);
    QVERIFY(std::abs(txt->scrubberProgress() - clicked) < 0.01);
    const double y = page->contentY();
    QTest::keyClick(window, Qt::Key_PageDown);
    QTRY_VERIFY(page->contentY() > y + page->height() / 2);
    // The move made by key has to reach the controller's progress too, not only the page.
    QTRY_VERIFY(std::abs(txt->currentProgress() - page->contentY() / span) < 0.002);
}

void TxtViewTest::scrollIndicatorFollowsThePosition()
{
    const Book book = m_books->addBook(chapteredText(40).toUtf8());
    auto reader = openReader(book);
    QVERIFY(reader);
    QVERIFY(waitForPage(*reader));
    BookTextView *page = reader->textView();
    const QRectF atTop = page->indicatorRect();
    QVERIFY(!atTop.isEmpty());
    QVERIFY(atTop.width() <= 4);
    // The bar ends inside the page and less than 8 pixels from its right edge.
    QVERIFY(atTop.right() <= page->width() && atTop.right() > page->width() - 8);
    QVERIFY(atTop.top() < 8);

    // Drawn in the theme's secondary ink over the page.
    const QImage image = ViewProbe::picture(
        *reader->view, QStringLiteral("txt-scroll-indicator"), ViewProbe::afterTransitions);
    const QPointF dot = page->mapToScene(atTop.center());
    // Takes the pixel at the middle of the bar, scaled from logical to device pixels.
    const QColor drawn = image.pixelColor(dot.toPoint() * image.devicePixelRatio());
    const QColor paper = page->backgroundColor();
    // Lightness runs from 0 to 255. The ink is partly transparent and mixes with the page, so the
    // test asks for a clear difference and not for an exact colour.
    QVERIFY2(std::abs(drawn.lightness() - paper.lightness()) > 60,
        qPrintable(drawn.name() + u" on "_qs + paper.name()));
    QCOMPARE(page->indicatorColor().alphaF(), 0.55f);

    // Passing false scrolls without animation, so the bar can be read at once.
    page->scrollToFraction(0.5, false);
    const QRectF half = page->indicatorRect();
    // At half way the middle of the bar has to be the middle of the page. This holds for any bar
    // length as long as the room left above and below is equal.
    QVERIFY(std::abs(half.center().y() - page->height() / 2) < 2);
    page->scrollToFraction(1, false);
    QVERIFY(page->height() - page->indicatorRect().bottom() < 8);
}

QTEST_MAIN(TxtViewTest)
#include "tst_txtview.moc"

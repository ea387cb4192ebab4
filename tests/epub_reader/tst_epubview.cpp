/*
 * Opens the EPUB reader's QML view in a real window and checks it from four sides: the
 * controller's state, the book as stored, script run in the page, and pixels of the grabbed
 * window. openReader builds a host window and waits until the page has reported its place; after
 * that, evaluate sends script through the host's QML and waits for the answer. Page and storage
 * follow a change with some delay, so most checks poll rather than look once. The environment, the
 * QML engine and the sample book are shared by the tests, while the window is rebuilt. The tests
 * run in declared order, and some depend on an earlier one having put the sample's place or the
 * font size back.
 */
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "EpubFixture.h"
#include "EpubReaderController.h"
#include "EpubWebEngine.h"
#include "Locator.h"
#include "ReaderSettings.h"
#include "SearchSession.h"
#include "UserDefaults.h"
#include "UuidText.h"
#include "ViewProbe.h"

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace quillmere;

namespace {

// The host the reader is loaded into. Script answers arrive later through a callback, so `answers`
// goes up with each one: a caller can tell a new answer from an old one even when both are equal
// or undefined. World 1 is Qt WebEngine's application world, apart from the page's own world 0.
// The book's id goes in with setSource, so the view has it from its creation.
const char *hostQml = R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 900; height: 700; visible: true
    property alias loader: loader
    property var result: undefined
    property int answers: 0
    function open(id) { loader.setSource("qrc:/qt/qml/Quillmere/epubreader/EPUBReaderView.qml", { book: { bookId: id } }) }
    // The page's own world runs no script: the page is read from our script's world.
    function evaluate(view, code) { view.runJavaScript(code, 1, function(r) { result = r; answers++ }) }
    // In the world of the reader's own page script.
    function evaluateInNavigator(view, code) {
        view.runJavaScript(code, 1, function(r) { result = r; answers++ })
    }
    Loader { id: loader; anchors.fill: parent }
}
)";

// A chapter that tries to run its own script and to reach the network.
QString writeHostileBook(const QString &folder, quint16 port)
{
    // The address is that of the test's own server, so a load that gets out of the page shows up
    // there as a connection.
    const QByteArray remote = "http://127.0.0.1:" + QByteArray::number(port);
    EpubFixture epub;
    epub.addContainer();
    // The manifest declares the chapter as scripted and lists the script file, so the book is a
    // regular scripted EPUB and the script is not left out merely for being undeclared.
    epub.add("OEBPS/content.opf",
        packageDocument("3.0",
            "<dc:identifier id=\"uid\">urn:uuid:1f6e5d3c-1111-4222-8333-944455556666"
            "</dc:identifier><dc:title>不速之客</dc:title><dc:language>zh</dc:language>",
            "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\" "
            "properties=\"scripted\"/><item id=\"js\" href=\"book.js\" "
            "media-type=\"application/javascript\"/>",
            "<spine><itemref idref=\"c1\"/></spine>"));
    // Two scripts, one inline and one from a file, would each overwrite the title 原题 with a text
    // of their own. The style sheet, the image and the frame are three different kinds of remote
    // load.
    epub.add("OEBPS/c1.xhtml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
        "<head><title>原题</title><link rel=\"stylesheet\" href=\""
            + remote
            + "/style.css\"/><script>document.title = 'inline ran';</script>"
              "<script src=\"book.js\"></script></head><body><p>正文。</p><img src=\""
            + remote + "/pixel.png\" alt=\"\"/><iframe src=\"" + remote
            + "/frame.html\"></iframe></body></html>");
    epub.add("OEBPS/book.js", "document.title = 'file ran';");
    const QString path = folder + QStringLiteral("/hostile.epub");
    // An empty path tells the caller that the book could not be written.
    return epub.write(path) ? path : QString();
}

// A long first chapter that scrolls and a short second one.
QString writeLongBook(const QString &folder)
{
    // Sixty paragraphs make the chapter taller than the 700 pixel window, so there is a range to
    // scroll through. The one paragraph page after it is short enough to be at its end as soon as
    // it shows.
    QByteArray paragraphs;
    for (int i = 0; i < 60; ++i)
        paragraphs += "<p id=\"p" + QByteArray::number(i) + "\">第" + QByteArray::number(i)
            + "段。水陆草木之花，可爱者甚蕃。晋陶渊明独爱菊。自李唐来，世人甚爱牡丹。</p>";
    EpubFixture epub;
    epub.addContainer();
    epub.add("OEBPS/content.opf",
        packageDocument("3.0",
            "<dc:identifier id=\"uid\">urn:uuid:2f6e5d3c-1111-4222-8333-944455556666"
            "</dc:identifier><dc:title>长篇</dc:title><dc:language>zh</dc:language>",
            "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"c2\" href=\"c2.xhtml\" media-type=\"application/xhtml+xml\"/>",
            "<spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine>"));
    epub.addStored("OEBPS/c1.xhtml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
        "<head><title>长章</title></head><body>"
            + paragraphs + "</body></html>");
    epub.addStored("OEBPS/c2.xhtml", xhtmlPage("短章"));
    const QString path = folder + QStringLiteral("/long.epub");
    return epub.write(path) ? path : QString();
}

} // namespace

// The reader in a window over real books, with the real navigator.
class EpubViewTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, init and cleanup around each test, and the tests in the
    // order they stand here. Moving one can break another: contentsAndSearchSheets expects the
    // sample at its first chapter, where progressIsSavedAndRestored leaves it.
    void initTestCase();
    void init();
    void cleanup();
    void opensTheFirstChapterInTheTheme();
    void themeChangesWithoutReload();
    void progressIsSavedAndRestored();
    void bookScriptsAndRemoteLoadsAreBlocked();
    void contentsAndSearchSheets();
    void scrollingMovesThroughTheBook();
    void selectionBecomesAHighlight();
    void settingsSheetAndFailurePanel();
    void highlightsAcrossBlocksAfterReopening();
    void searchReachesTheChosenOccurrence();

private:
    // Writes the fixture into the environment's folder and imports it. The id is null if writing
    // fails, so callers check it before opening the reader.
    QUuid importBook(const EpubFixture &epub, const QString &name);
    QVariant evaluateInNavigator(const QString &script);
    void openReader(const QUuid &bookID);
    QVariant evaluate(const QString &script);
    // Null while no host window exists.
    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.get()); }
    QObject *reader() const;
    EpubReaderController *controller() const;
    QQuickItem *webView() const;
    // Reads the library afresh and returns a copy, so a polling check sees later saves while a
    // kept Book stays as it was. The id has to be one the library knows, since the result is
    // dereferenced unchecked.
    Book book(const QUuid &id) const { return *m_env->appState().book(id); }

    // Not owned: it points to the shared instance and is set in initTestCase.
    AppTestEnvironment *m_env = nullptr;
    // Declared before the window on purpose: members are destroyed in reverse order, so the window
    // and its QML objects go before the engine that made them.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_window;
    // The bundled EPUB that several tests open. They share its stored place and notes.
    QUuid m_sampleID;
};

void EpubViewTest::initTestCase()
{
    m_env = &AppTestEnvironment::instance();
    // The reader's settings read from the environment's defaults, so a test changes a setting by
    // writing to that store, with no need of the settings sheet.
    ReaderSettings::useSharedStore(&m_env->defaults());
    m_env->appState().importBundledSamples();
    // If there were several EPUB samples the last one listed would be kept. The tests expect 古文两篇,
    // with the chapters 陋室铭 and 爱莲说.
    for (const Book &book : m_env->appState().books()) {
        if (book.format == BookFormat::epub)
            m_sampleID = book.id();
    }
    QVERIFY(!m_sampleID.isNull());
    m_engine = std::make_unique<QQmlEngine>();
    m_env->registerWith(*m_engine);
}

// Set before each test because Qt Test drops these patterns when a test function ends.
void EpubViewTest::init()
{
    // Any warning from the reader's own views (an unknown name, a failed binding) fails.
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("(EPUBReaderView|ContentsSheet|SearchSheet|EpubNavigatorView)\\.qml")));
}

// Runs after a failed test too, so a theme set halfway through does not reach the next one. The
// font size is not reset here; a test that changes it sets it back to 20 itself.
void EpubViewTest::cleanup()
{
    m_window.reset();
    m_env->defaults().setString(QStringLiteral("reader.theme.epub"), QStringLiteral("paper"));
}

// Null until the Loader has created the view, which makes it fit for polling. The window itself
// must exist.
QObject *EpubViewTest::reader() const
{
    QObject *loader = m_window->property("loader").value<QObject *>();
    return loader ? loader->property("item").value<QObject *>() : nullptr;
}

// Passes on the null of reader(), so openReader can wait for the controller with a plain check.
EpubReaderController *EpubViewTest::controller() const
{
    QObject *item = reader();
    return item ? item->property("controller").value<EpubReaderController *>() : nullptr;
}

// Looked up by object name on each call, since a web view kept from before would belong to a
// window that openReader has since replaced.
QQuickItem *EpubViewTest::webView() const
{
    return ViewProbe::item(*window(), QStringLiteral("epubWebView"));
}

void EpubViewTest::openReader(const QUuid &bookID)
{
    // The old window goes first, so two readers are not open at once and nothing below can find
    // the earlier view.
    m_window.reset();
    QQmlComponent component(m_engine.get());
    // The URL stands for the place the text is compiled at: relative names resolve as for a file
    // in the module's own folder.
    component.setData(hostQml, QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/EpubViewTestHost.qml")));
    m_window.reset(component.create());
    QVERIFY2(m_window, qPrintable(component.errorString()));
    // The id travels as text because the QML function hands it straight to the view as bookId.
    QMetaObject::invokeMethod(m_window.get(), "open", Q_ARG(QVariant, QVariant(uuidText(bookID))));
    QTRY_VERIFY(controller());
    // The waits go from the outside in: first the controller, then the opened book, then the web
    // view, and last the page's first report. Tests may dereference currentLocator() after this
    // because the last wait has seen a value.
    QTRY_COMPARE(controller()->contentState(), EpubReaderController::Reading);
    QTRY_VERIFY(webView());
    // The page's script has reported where it is.
    QTRY_VERIFY_WITH_TIMEOUT(controller()->currentLocator().has_value(), 20000);
}

// Turns the asynchronous script call into a blocking one: it notes the counter, sends the script,
// and runs the event loop until the counter has risen, for instance from 4 to 5. In a polling
// check the script is sent again on each try, so scripts used there must bear repeating.
QVariant EpubViewTest::evaluate(const QString &script)
{
    const int before = m_window->property("answers").toInt();
    QMetaObject::invokeMethod(m_window.get(), "evaluate",
        Q_ARG(QVariant, QVariant::fromValue<QObject *>(webView())), Q_ARG(QVariant, script));
    // After ten seconds without an answer the caller gets a text instead of a test failure, so a
    // polling check can ask again and a plain comparison prints what happened.
    if (!QTest::qWaitFor([&] { return m_window->property("answers").toInt() > before; }, 10000))
        return QStringLiteral("no answer");
    return m_window->property("result");
}

void EpubViewTest::opensTheFirstChapterInTheTheme()
{
    openReader(m_sampleID);
    // The title is polled because the page may still be loading. Once it is right, the style
    // checks below can look just once.
    QTRY_COMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("陋室铭"));
    QCOMPARE(evaluate(QStringLiteral("getComputedStyle(document.documentElement).backgroundColor"))
                 .toString(),
        QStringLiteral("rgb(253, 251, 246)"));
    // The stored line height wins over the publisher's 1.8.
    QCOMPARE(evaluate(QStringLiteral("getComputedStyle(document.querySelector('p')).lineHeight === "
                                     "(parseFloat(getComputedStyle(document.querySelector('p'))."
                                     "fontSize) * 1.7) + 'px'"))
                 .toBool(),
        true);
    // Computed style is known before the frame is on screen, so the grab waits a little for
    // painting.
    QTest::qWait(300);
    const QImage image = window()->grabWindow();
    QVERIFY(image.save(ViewProbe::screenshotPath(QStringLiteral("epub-paper"))));
    // The same colour as the style above, now as painted: 0.992, 0.984 and 0.965 times 255 give
    // about 253, 251 and 246. Point and image agree as long as one window unit is one image pixel.
    QVERIFY(ViewProbe::sameColour(
        image.pixelColor(450, 500), QColor::fromRgbF(0.992f, 0.984f, 0.965f), 3));
    // The book's title, which differs from the chapter title that the page itself carries.
    QCOMPARE(controller()->displayTitle(), QStringLiteral("古文两篇"));
}

void EpubViewTest::themeChangesWithoutReload()
{
    openReader(m_sampleID);
    // A property on the window object lives as long as the loaded document. A reload would clear
    // it, so finding 7 later proves the theme changed in place.
    evaluate(QStringLiteral("window.keptMarker = 7"));
    m_env->defaults().setString(QStringLiteral("reader.theme.epub"), QStringLiteral("night"));
    QTRY_COMPARE(
        evaluate(QStringLiteral("getComputedStyle(document.documentElement).backgroundColor"))
            .toString(),
        QStringLiteral("rgb(16, 16, 16)"));
    QCOMPARE(evaluate(QStringLiteral("window.keptMarker")).toInt(), 7);
    m_env->defaults().setDouble(QStringLiteral("reader.fontSize"), 30);
    // The root size is 0.8 of the setting here: 30 gives 24 pixels.
    QTRY_COMPARE(
        evaluate(QStringLiteral("getComputedStyle(document.documentElement).fontSize")).toString(),
        QStringLiteral("24px"));
    QTest::qWait(300);
    const QImage image = window()->grabWindow();
    QVERIFY(image.save(ViewProbe::screenshotPath(QStringLiteral("epub-night"))));
    QVERIFY(ViewProbe::sameColour(
        image.pixelColor(450, 600), QColor::fromRgbF(0.063f, 0.063f, 0.063f), 3));
    // A second point, near the top edge of the window: the night colour has to reach there too,
    // not just the middle of the page.
    QVERIFY(ViewProbe::sameColour(
        image.pixelColor(300, 20), QColor::fromRgbF(0.063f, 0.063f, 0.063f), 3));
    // The store is shared with later tests, and scrollingMovesThroughTheBook starts by expecting
    // 20.
    m_env->defaults().setDouble(QStringLiteral("reader.fontSize"), 20);
}

void EpubViewTest::progressIsSavedAndRestored()
{
    openReader(m_sampleID);
    // Half way is inside the second chapter; it shows whole and ends the book.
    controller()->seek(0.6);
    // Seeking loads another chapter, so the title has to be waited for.
    QTRY_COMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("爱莲说"));
    QTRY_COMPARE(controller()->displayedProgress(), 1.0);
    // Saving may come after the display has changed, so the stored value is polled on its own. It
    // also has to be in place before the window closes below.
    QTRY_COMPARE(book(m_sampleID).progress, 1.0);
    QTest::qWait(200);
    QVERIFY(
        window()->grabWindow().save(ViewProbe::screenshotPath(QStringLiteral("epub-chapter2"))));
    // With the reader gone, what is read next can come only from the library.
    m_window.reset();
    const auto stored = Locator::fromJson(book(m_sampleID).epubLocator.value_or(QString()));
    QVERIFY(stored);
    // The stored place names the chapter by its path inside the book and carries the chapter's
    // title and the progress in the whole book.
    QCOMPARE(stored->href, QStringLiteral("OEBPS/text/chapter2.xhtml"));
    QCOMPARE(stored->title, QStringLiteral("爱莲说"));
    QCOMPARE(stored->totalProgression, 1.0);

    openReader(m_sampleID);
    // Zero based, so 1 is the second chapter. openReader has waited for the page's report, so no
    // polling is needed.
    QCOMPARE(controller()->resourceIndex(), 1);
    QTRY_COMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("爱莲说"));
    QCOMPARE(controller()->scrubberLabel(), QStringLiteral("100%"));
    // Puts the shared sample back to the start of its first chapter. Without this the later tests
    // would open it at 爱莲说 with full progress.
    m_env->appState().library().updateProgress(m_sampleID, 0, std::nullopt, std::nullopt,
        QStringLiteral(R"({"href":"OEBPS/text/chapter1.xhtml","type":"application/xhtml+xml"})"));
}

void EpubViewTest::bookScriptsAndRemoteLoadsAreBlocked()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    // Each connection is counted and dropped at once, so a load that did get through would end
    // instead of hanging.
    connect(&server, &QTcpServer::newConnection, this, [&] {
        ++connections;
        delete server.nextPendingConnection();
    });
    // The server has to be listening by now, since its port is written into the book.
    const QString path = writeHostileBook(m_env->root(), server.serverPort());
    QVERIFY(!path.isEmpty());
    m_env->appState().importFiles({ path });
    QUuid id;
    // importFiles gives no id here, so the book is found as the EPUB that is not the sample. The
    // loop keeps the last match, which is why a test importing other EPUBs should not be moved
    // ahead of this one.
    for (const Book &book : m_env->appState().books()) {
        if (book.fileName.endsWith(QStringLiteral(".epub")) && book.id() != m_sampleID)
            id = book.id();
    }
    QVERIFY(!id.isNull());
    openReader(id);
    // Had a script run, the title would read 'inline ran' or 'file ran'.
    QTRY_COMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("原题"));
    QCOMPARE(evaluate(QStringLiteral("document.body.textContent.trim()")).toString(),
        QStringLiteral("正文。"));
    // There is no event to wait for when nothing happens, so the page gets half a second in which
    // a stray load could still arrive.
    QTest::qWait(500);
    QCOMPARE(connections, 0);
}

void EpubViewTest::scrollingMovesThroughTheBook()
{
    const QString path = writeLongBook(m_env->root());
    QVERIFY(!path.isEmpty());
    const QUuid id = m_env->importFile(path);
    QVERIFY(!id.isNull());
    openReader(id);
    QTRY_COMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("长章"));
    // The scrollable range is the content height less the visible height: with 5000 and 600, half
    // way is a scrollTop of 2200.
    evaluate(
        QStringLiteral("(function () { const s = document.scrollingElement;"
                       " s.scrollTop = (s.scrollHeight - s.clientHeight) / 2; return 0; })()"));
    // A missing progression counts as 0 and so fails the check instead of passing by chance.
    QTRY_VERIFY(qAbs(controller()->currentLocator()->progression.value_or(0) - 0.5) < 0.01);
    // The last position of the long chapter serves as its weight, and the short chapter weighs 1.
    // With a weight of 4, half way through the first chapter is 0.5 * 4 / 5 = 0.4 of the book.
    const double weight1 = controller()->locatorAt(0, 1).position.value_or(0);
    const double total = controller()->currentLocator()->totalProgression.value_or(0);
    QVERIFY2(
        qAbs(total - 0.5 * weight1 / (weight1 + 1)) < 0.01, qPrintable(QString::number(total)));
    // Compared with the displayed value rather than a fixed number, since the exact figure depends
    // on how the text is laid out.
    QTRY_COMPARE(book(id).progress, controller()->displayedProgress());
    QVERIFY(
        window()->grabWindow().save(ViewProbe::screenshotPath(QStringLiteral("epub-long-middle"))));

    // The plain wheel scrolls the page; with Ctrl it sets the size instead.
    const QPointF inside(450, 400);
    const double middle = controller()->currentLocator()->progression.value_or(0);
    // One wheel notch is 120, so this is two notches down.
    ViewProbe::wheel(*window(), inside, QPoint(0, -240));
    QTRY_VERIFY(controller()->currentLocator()->progression.value_or(0) > middle + 0.01);
    QCOMPARE(controller()->fontSize(), 20.0);
    // One notch up with Ctrl makes the text one step larger, from 20 to 21.
    ViewProbe::wheel(*window(), inside, QPoint(0, 120), Qt::ControlModifier);
    QCOMPARE(controller()->fontSize(), 21.0);
    // The notch up with Ctrl must not have scrolled the page back to where the first wheel turn
    // began.
    QVERIFY(qAbs(controller()->currentLocator()->progression.value_or(0) - middle) > 0.01);
    // The size goes back before the page is centred again, as a change of text size alters the
    // height that the half is taken from.
    m_env->defaults().setDouble(QStringLiteral("reader.fontSize"), 20);
    evaluate(
        QStringLiteral("(function () { const s = document.scrollingElement;"
                       " s.scrollTop = (s.scrollHeight - s.clientHeight) / 2; return 0; })()"));
    QTRY_VERIFY(qAbs(controller()->currentLocator()->progression.value_or(0) - 0.5) < 0.01);
    // The reader is about to close and reopen at the saved place, so the save has to land first.
    QTRY_COMPARE(book(id).progress, controller()->displayedProgress());

    // Closing and opening again comes back to the same place in the page.
    m_window.reset();
    openReader(id);
    QTRY_VERIFY(qAbs(evaluate(QStringLiteral(
                                  "(function () { const s = document.scrollingElement;"
                                  " return s.scrollTop / (s.scrollHeight - s.clientHeight); })()"))
                         .toDouble()
                    - 0.5)
        < 0.01);

    // Past the end the wheel moves on; before the start it comes back to the end.
    evaluate(QStringLiteral("(function () { const s = document.scrollingElement;"
                            " s.scrollTop = s.scrollHeight; return 0; })()"));
    // Gives the jump to the end time to settle, so that the wheel event meets a page already
    // resting at its end.
    QTest::qWait(600);
    // An event made by script does not scroll the page by itself, so what follows comes from the
    // reader's own wheel handling. The closing 0 makes the script's answer a plain number.
    evaluate(QStringLiteral("window.dispatchEvent(new WheelEvent('wheel', { deltaY: 120 })); 0"));
    QTRY_COMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("短章"));
    QTRY_COMPARE(controller()->displayedProgress(), 1.0);
    QTest::qWait(600);
    evaluate(QStringLiteral("window.dispatchEvent(new WheelEvent('wheel', { deltaY: -120 })); 0"));
    QTRY_COMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("长章"));
    // Going back lands at the end of the long chapter, not at its top, so reading backwards goes
    // on without a jump.
    QTRY_VERIFY(controller()->currentLocator()->progression.value_or(0) > 0.99);
}

void EpubViewTest::contentsAndSearchSheets()
{
    openReader(m_sampleID);
    QTRY_COMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("陋室铭"));
    QQuickItem *button = ViewProbe::item(*window(), QStringLiteral("epubContentsButton"));
    QVERIFY(button && button->isVisible());
    // A real click, so the button's wiring to the controller is tested along with the sheet.
    ViewProbe::click(*window(), button);
    QVERIFY(controller()->showTOC());
    QTest::qWait(300);
    QVERIFY(
        window()->grabWindow().save(ViewProbe::screenshotPath(QStringLiteral("epub-contents"))));
    // Entries count from zero, so 1 is the second chapter. Choosing an entry also closes the
    // sheet.
    controller()->selectContentsEntry(1);
    QVERIFY(!controller()->showTOC());
    QTRY_COMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("爱莲说"));

    controller()->setShowSearch(true);
    SearchSession *search = controller()->searchSession();
    search->setQuery(QStringLiteral("陋室"));
    // The count is final only when the search has ended, so the comparison waits for that.
    QTRY_VERIFY(!search->isSearching());
    QCOMPARE(search->count(), 2);
    QTest::qWait(300);
    QVERIFY(window()->grabWindow().save(ViewProbe::screenshotPath(QStringLiteral("epub-search"))));
    // The second match, not the first: the page lands on that occurrence.
    controller()->selectSearchResult(1);
    QVERIFY(!controller()->showSearch());
    QTRY_COMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("陋室铭"));
    // Finds the second 陋室 in the page's text as the navigator's own squeeze() returns it, because
    // revealedAt() is compared with an index into that text. Searching from first + 1 skips the
    // first match.
    const QString second = QStringLiteral(
        "(function () { const n = window.__quillmereNavigator;"
        " const t = n.squeeze(document.body.textContent); const first = t.indexOf('陋室');"
        " return [n.revealedAt(), t.indexOf('陋室', first + 1)]; })()");
    QVariantList landed;
    // The list is assigned inside the condition, so each try takes a fresh answer. The size is
    // tested before at(0), and a negative offset means waiting on.
    QTRY_VERIFY(
        (landed = evaluateInNavigator(second).toList()).size() == 2 && landed.at(0).toInt() >= 0);
    QCOMPARE(landed.at(0).toInt(), landed.at(1).toInt());
}

void EpubViewTest::selectionBecomesAHighlight()
{
    openReader(m_sampleID);
    // The search test left the sample at a match inside the page; this goes to the chapter with no
    // place given in it.
    controller()->goToLocatorJson(
        QStringLiteral(R"({"href":"OEBPS/text/chapter1.xhtml","type":"application/xhtml+xml"})"));
    QTRY_COMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("陋室铭"));
    // Selects four characters within a single text node, as a reader's drag would: if the phrase
    // starts at 10, the range runs from 10 to 14.
    evaluate(QStringLiteral(
        "(function () { const p = document.querySelectorAll('p')[1]; const text = p.firstChild;"
        " const at = text.data.indexOf('斯是陋室'); const r = document.createRange();"
        " r.setStart(text, at); r.setEnd(text, at + 4); const s = getSelection();"
        " s.removeAllRanges(); s.addRange(r); return at; })()"));
    QTRY_VERIFY(controller()->hasSelection());
    QCOMPARE(controller()->selection()->textHighlight, QStringLiteral("斯是陋室"));
    // A right click on the selection shows our menu instead of the engine's.
    const QVariantList at = evaluate(
        QStringLiteral(
            "(function () { const r = getSelection().getRangeAt(0).getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2]; })()"))
                                .toList();
    QCOMPARE(at.size(), 2);
    // Rectangles from the page are relative to the web view, while mouse events and grabbed images
    // use window coordinates, so each point is mapped through the view first.
    const QPoint clickAt
        = webView()->mapToScene(QPointF(at.at(0).toDouble(), at.at(1).toDouble())).toPoint();
    QTest::mouseClick(window(), Qt::RightButton, {}, clickAt);
    // A Menu is a popup and not an item in the visual tree, so it is found as a QObject child by
    // name.
    QObject *menu
        = webView()->parentItem()->findChild<QObject *>(QStringLiteral("epubSelectionMenu"));
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    QVERIFY(menu->property("hasText").toBool());
    // It opens where the click was.
    QTRY_VERIFY(
        qAbs(webView()->mapToScene(QPointF(menu->property("x").toDouble(), 0)).x() - clickAt.x())
        < 4);
    QTest::qWait(200);
    QVERIFY(window()->grabWindow().save(
        ViewProbe::screenshotPath(QStringLiteral("epub-selection-menu"))));
    QMetaObject::invokeMethod(menu, "close");
    // The selection carries the text before it as well, which tells this occurrence from others
    // with the same words.
    QVERIFY(controller()->selection()->textBefore->endsWith(QStringLiteral("有龙则灵。")));
    controller()->quickHighlight();
    // A copy from the moment after highlighting. Its last note is the new one, and its id is
    // needed below to remove it.
    const Book stored = book(m_sampleID);
    QVERIFY(!stored.notes.isEmpty());
    QCOMPARE(stored.notes.last().quote, QStringLiteral("斯是陋室"));
    QTRY_COMPARE(
        evaluate(QStringLiteral("document.querySelectorAll('.quillmere-decoration').length"))
            .toInt(),
        1);
    // The selection's own colour would lie over the highlight in the grab and spoil the colour
    // checks, so it has to be gone first.
    QTRY_COMPARE(evaluate(QStringLiteral("getSelection().isCollapsed")).toBool(), true);
    QTest::qWait(200);
    const QImage image = window()->grabWindow();
    QVERIFY(image.save(ViewProbe::screenshotPath(QStringLiteral("epub-highlight"))));
    // The box is painted over the text in the note's colour, not hidden by the theme's rules.
    const QVariantList centre = evaluate(
        QStringLiteral("(function () { const r = document.querySelector('.quillmere-decoration')"
                       ".getBoundingClientRect(); return [r.left + 2, r.top + 2]; })()"))
                                    .toList();
    QCOMPARE(centre.size(), 2);
    const QPointF inView(centre.at(0).toDouble(), centre.at(1).toDouble());
    const QPoint atWindow = webView()->mapToScene(inView).toPoint();
    const QColor painted = image.pixelColor(atWindow);
    // Yellow takes the blue out of what it covers. The bare paper colour has blue just 7 below
    // red, 246 against 253, so a gap over 40 needs the highlight.
    QVERIFY2(painted.blue() < painted.red() - 40, qPrintable(painted.name()));
    // Yellow at 0.4 over the page: the colour met most often across the box (the rest is
    // glyphs), against the page just left of it.
    const QVariantList box = evaluate(
        QStringLiteral("(function () { const r = document.querySelector('.quillmere-decoration')"
                       ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()"))
                                 .toList();
    QCOMPARE(box.size(), 4);
    const QRectF boxInView(
        box.at(0).toDouble(), box.at(1).toDouble(), box.at(2).toDouble(), box.at(3).toDouble());
    // Leaves room for the point 6 pixels left of the box to fall on the page, and makes sure the
    // box is wide enough to sample.
    QVERIFY(boxInView.left() > 10 && boxInView.width() > 10);
    const QColor page = image.pixelColor(
        webView()->mapToScene(QPointF(boxInView.left() - 6, boxInView.center().y())).toPoint());
    QHash<QRgb, int> seen;
    QRgb common = 0;
    // 19 by 4 points, 76 in all, evenly spread and kept off the box's edges.
    for (int i = 1; i < 20; ++i) {
        for (int j = 1; j < 5; ++j) {
            const QPointF point(boxInView.left() + boxInView.width() * i / 20,
                boxInView.top() + boxInView.height() * j / 5);
            const QRgb rgb = image.pixel(webView()->mapToScene(point).toPoint());
            // The running count of this colour is compared with that of the leader, so a tie keeps
            // the colour that led first.
            if (++seen[rgb] > seen.value(common))
                common = rgb;
        }
    }
    // Blends the yellow (1, 0.8, 0) at 0.4 with the page at 0.6. Over 253, 251, 246 that gives
    // about 254, 232 and 148.
    const QColor expected = QColor::fromRgbF(float(0.4 + page.redF() * 0.6),
        float(0.8 * 0.4 + page.greenF() * 0.6), float(page.blueF() * 0.6));
    // Two steps per channel leave room for rounding in the blend.
    QVERIFY2(qAbs(qRed(common) - expected.red()) <= 2
            && qAbs(qGreen(common) - expected.green()) <= 2
            && qAbs(qBlue(common) - expected.blue()) <= 2,
        qPrintable(QStringLiteral("%1 over %2, expected %3")
                       .arg(QColor(common).name(), page.name(), expected.name())));
    // Removed through the app state and not through the reader, so the open page has to follow the
    // library. It also leaves the sample without this note.
    m_env->appState().removeNote(stored.notes.last().id(), m_sampleID);
    QTRY_COMPARE(
        evaluate(QStringLiteral("document.querySelectorAll('.quillmere-decoration').length"))
            .toInt(),
        0);

    // With nothing selected a right click offers 全选 alone, which selects the page.
    QTRY_VERIFY(!controller()->hasSelection());
    // The position is in the web view's coordinates and is mapped to the window like the others.
    QTest::mouseClick(
        window(), Qt::RightButton, {}, webView()->mapToScene(QPointF(450, 600)).toPoint());
    QTRY_VERIFY(menu->property("opened").toBool());
    // The same menu object as before; its entries are built for what is under the click now.
    QCOMPARE(menu->property("entries").toList().size(), 1);
    QCOMPARE(menu->property("entries").toList().first().toMap().value(QStringLiteral("title")),
        QStringLiteral("全选"));
    QTest::qWait(200);
    QVERIFY(window()->grabWindow().save(
        ViewProbe::screenshotPath(QStringLiteral("epub-menu-no-selection"))));
    QMetaObject::invokeMethod(menu, "trigger", Q_ARG(QVariant, QStringLiteral("selectAll")));
    QMetaObject::invokeMethod(menu, "close");
    QTRY_VERIFY(controller()->hasSelection());
    // The closing words of the piece, so the selection reaches the end of the page.
    QVERIFY(controller()->selection()->textHighlight->contains(QStringLiteral("何陋之有")));
}

void EpubViewTest::settingsSheetAndFailurePanel()
{
    openReader(m_sampleID);
    controller()->setShowSettings(true);
    // The theme changes while the settings sheet is open, so the page has to follow at once and
    // not when the sheet closes.
    m_env->defaults().setString(QStringLiteral("reader.theme.epub"), QStringLiteral("sepia"));
    QTRY_COMPARE(
        evaluate(QStringLiteral("getComputedStyle(document.documentElement).backgroundColor"))
            .toString(),
        QStringLiteral("rgb(241, 231, 208)"));
    QTest::qWait(300);
    QVERIFY(window()->grabWindow().save(
        ViewProbe::screenshotPath(QStringLiteral("epub-settings-sepia"))));
    controller()->setShowSettings(false);

    // A file that is no EPUB: the panel with the message, the bar still usable.
    const QString path = m_env->root() + QStringLiteral("/broken.epub");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Starts with the two letters a zip file starts with, but no archive follows.
    file.write("PK not really a zip");
    file.close();
    const QUuid id = m_env->importFile(path);
    // The import takes the file by itself; the failure belongs to opening it in the reader.
    QVERIFY(!id.isNull());
    // The steps of openReader are repeated here because that function waits for the Reading state,
    // which this book does not reach.
    m_window.reset();
    QQmlComponent component(m_engine.get());
    component.setData(hostQml, QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/EpubViewTestHost.qml")));
    m_window.reset(component.create());
    QMetaObject::invokeMethod(m_window.get(), "open", Q_ARG(QVariant, QVariant(uuidText(id))));
    QTRY_VERIFY(controller());
    QTRY_COMPARE(controller()->contentState(), EpubReaderController::Failed);
    QQuickItem *message = ViewProbe::item(*window(), QStringLiteral("epubFailureMessage"));
    QVERIFY(message && message->isVisible());
    // The bar keeps the library's title.
    QCOMPARE(
        ViewProbe::item(*window(), QStringLiteral("epubReaderTitle"))->property("text").toString(),
        book(id).title);
    // Without this the comparison above would also pass with two empty titles.
    QVERIFY(!book(id).title.isEmpty());
    // With no book open there is nothing to move through or search, so the scrubber is hidden and
    // the search button disabled.
    QVERIFY(!ViewProbe::item(*window(), QStringLiteral("epubScrubber"))->isVisible());
    QVERIFY(!ViewProbe::item(*window(), QStringLiteral("epubSearchButton"))->isEnabled());
    QTest::qWait(200);
    QVERIFY(window()->grabWindow().save(ViewProbe::screenshotPath(QStringLiteral("epub-failed"))));
}

QUuid EpubViewTest::importBook(const EpubFixture &epub, const QString &name)
{
    const QString path = m_env->root() + u'/' + name;
    if (!epub.write(path))
        return {};
    return m_env->importFile(path);
}

// Works like evaluate and shares its answer counter, so the two must not overlap; each waits
// before it returns. Scripts passed here use window.__quillmereNavigator.
QVariant EpubViewTest::evaluateInNavigator(const QString &script)
{
    const int before = m_window->property("answers").toInt();
    QMetaObject::invokeMethod(m_window.get(), "evaluateInNavigator",
        Q_ARG(QVariant, QVariant::fromValue<QObject *>(webView())), Q_ARG(QVariant, script));
    if (!QTest::qWaitFor([&] { return m_window->property("answers").toInt() > before; }, 10000))
        return QStringLiteral("no answer");
    return m_window->property("result");
}

// Selects from `fromText` in the element `from` to the end of `toText` in `to` (CSS selectors).
static QString selectScript(
    const QString &from, const QString &fromText, const QString &to, const QString &toText)
{
    // Both elements must begin with a text node that holds the given text. The end offset is the
    // index plus the length: 庚辛 found at 6 ends the range at 8. The texts stand in single quotes,
    // so they may not contain one. Filling all places in one call keeps a percent sign in one
    // argument from being taken as a marker.
    return QStringLiteral(
        "(function () { const a = document.querySelector('%1').firstChild;"
        " const b = document.querySelector('%3').firstChild; const r = document.createRange();"
        " r.setStart(a, a.data.indexOf('%2')); r.setEnd(b, b.data.indexOf('%4') + %5);"
        " const s = getSelection(); s.removeAllRanges(); s.addRange(r); return s.toString(); })()")
        .arg(from, fromText, to, toText, QString::number(toText.size()));
}

void EpubViewTest::highlightsAcrossBlocksAfterReopening()
{
    const QUuid id = importBook(sectionedEpub(40), QStringLiteral("sections.epub"));
    QVERIFY(!id.isNull());
    openReader(id);
    QTRY_COMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("第一章"));
    // The chapter's address has a space in it, so the highlights below are stored and found again
    // under an escaped address.
    QVERIFY(webView()
                ->property("url")
                .toUrl()
                .toString(QUrl::FullyEncoded)
                .contains(QStringLiteral("%20")));

    // Across two paragraphs, then across a heading and a paragraph.
    const QList<QStringList> selections = {
        { QStringLiteral("body > p:nth-of-type(1)"), QStringLiteral("丁"),
            QStringLiteral("body > p:nth-of-type(2)"), QStringLiteral("庚辛") },
        { QStringLiteral("#s2"), QStringLiteral("2章"), QStringLiteral("#s2 + p"),
            QStringLiteral("寅卯") },
    };
    for (const QStringList &selection : selections) {
        const QString text = evaluate(
            selectScript(selection.at(0), selection.at(1), selection.at(2), selection.at(3)))
                                 .toString();
        // A line break in the selected text shows that it really crosses from one block into the
        // next.
        QVERIFY2(text.contains(u'\n'), qPrintable(text));
        QTRY_VERIFY(controller()->hasSelection());
        QTRY_COMPARE(controller()->selection()->textHighlight, text);
        controller()->quickHighlight();
        // Waits for the old selection to go, or the next round could take it for its own.
        QTRY_VERIFY(!controller()->hasSelection());
    }
    // In the order they were made, which the lists of elements and start texts below rely on.
    const QList<ReadingNote> notes = book(id).notes;
    QCOMPARE(notes.size(), 2);

    // Collects the boxes of each highlight under its note's id, one per line of text. They come
    // back as JSON text, so the nested object arrives in a form that C++ can parse.
    const QString boxes = QStringLiteral(
        "(function () { const out = {}; for (const b of "
        "document.querySelectorAll('.quillmere-decoration')) { const r = b.getBoundingClientRect();"
        " (out[b.dataset.id] = out[b.dataset.id] || []).push([r.left, r.top, r.width, r.height]); }"
        " return JSON.stringify(out); })()");
    // The box of the first line of each highlight sits on its text; checked after reopening,
    // after the layout above it changes and after a resize. The boxes follow their text a frame
    // after the page lays out anew, so the wait is for them to sit there, not merely to exist.
    const QStringList starts = { QStringLiteral("丁"), QStringLiteral("2") };
    const QStringList elements
        = { QStringLiteral("body > p:nth-of-type(1)"), QStringLiteral("#s2") };
    // Returns an empty text when both highlights sit on their words, otherwise what is wrong, so
    // the last try explains a failure. On the way it gathers one point inside each highlight for
    // the colour check.
    const auto misplaced = [&](QList<QPointF> &corners) -> QString {
        corners.clear();
        // Text that is no JSON gives an empty map and is reported as 0 highlights drawn, which
        // lets the caller try again.
        const QVariantMap drawn
            = QJsonDocument::fromJson(evaluate(boxes).toString().toUtf8()).toVariant().toMap();
        if (drawn.size() != 2)
            return QStringLiteral("%1 highlights drawn").arg(drawn.size());
        for (int i = 0; i < 2; ++i) {
            const QVariantList rects = drawn.value(uuidText(notes.at(i).id())).toList();
            // Two blocks: at least two lines.
            if (rects.size() < 2)
                return QStringLiteral("%1 boxes").arg(rects.size());
            const QVariantList text = evaluate(
                QStringLiteral("(function () { const n = document.querySelector('%1').firstChild;"
                               " const r = document.createRange(); const at = n.data.indexOf('%2');"
                               " r.setStart(n, at); r.setEnd(n, at + 1);"
                               " const b = r.getBoundingClientRect(); return [b.left, b.top]; })()")
                    .arg(elements.at(i), starts.at(i)))
                                          .toList();
            // Starts below any real box, so the first one replaces it. The topmost box is taken
            // because the order of the boxes is not relied on.
            double top = 1e9;
            double left = 0;
            for (const QVariant &rect : rects) {
                if (rect.toList().at(1).toDouble() < top) {
                    top = rect.toList().at(1).toDouble();
                    left = rect.toList().at(0).toDouble();
                }
            }
            // The box begins about a pixel left of its text: a box at 39 fits text at 40 exactly.
            // Differences under 4 pixels pass either way.
            if (qAbs(top - text.at(1).toDouble()) >= 4
                || qAbs(left + 1 - text.at(0).toDouble()) >= 4)
                return QStringLiteral("box at %1, %2, text at %3, %4")
                    .arg(QString::number(left), QString::number(top), text.at(0).toString(),
                        text.at(1).toString());
            // Four pixels in from the corner lies inside the painted box and not on its edge.
            corners << QPointF(left + 4, top + 4);
        }
        return {};
    };
    const auto checkDrawn = [&](const QString &screenshot) {
        QList<QPointF> corners;
        QString problem;
        QTRY_VERIFY_WITH_TIMEOUT((problem = misplaced(corners)).isEmpty(), 10000);
        QTest::qWait(200);
        // Checked a second time after the pause: boxes that fitted for a moment and then moved
        // would otherwise pass, and the grab below needs them at rest.
        QVERIFY2((problem = misplaced(corners)).isEmpty(),
            qPrintable(QStringLiteral("%1: %2").arg(screenshot, problem)));
        const QImage image = window()->grabWindow();
        QVERIFY(image.save(ViewProbe::screenshotPath(screenshot)));
        for (const QPointF &corner : corners) {
            const QPoint inWindow = webView()->mapToScene(corner).toPoint();
            // A relayout can push a highlight out of the window, where the image has no pixel to
            // read. Its position has been checked by then, so just the colour is left out.
            if (window()->contentItem()->contains(inWindow)) {
                const QColor painted = image.pixelColor(inWindow);
                QVERIFY2(painted.blue() < painted.red() - 40, qPrintable(painted.name()));
            }
        }
    };
    // From here on the highlights have to come from the stored notes, as the page they were made
    // in is gone.
    m_window.reset();
    openReader(id);
    checkDrawn(QStringLiteral("epub-highlights-reopened"));

    // Content arriving above the highlights (as an image that finishes loading does).
    evaluate(QStringLiteral("(function () { const d = document.createElement('div');"
                            " d.style.height = '140px'; document.body.insertBefore(d,"
                            " document.body.firstChild); return 0; })()"));
    checkDrawn(QStringLiteral("epub-highlights-relaid"));
    // Larger text wraps the lines anew.
    m_env->defaults().setDouble(QStringLiteral("reader.fontSize"), 28);
    checkDrawn(QStringLiteral("epub-highlights-larger"));
    // The size goes back before the window changes, so the next check is about the width alone.
    m_env->defaults().setDouble(QStringLiteral("reader.fontSize"), 20);
    // A narrower window, with a note in the book (its sheet once broke resizing).
    window()->setWidth(520);
    checkDrawn(QStringLiteral("epub-highlights-narrow"));
    window()->setWidth(900);
    // The page keeps the place it was opened at while it lays out anew, until the reader moves:
    // let the widening land before moving on.
    checkDrawn(QStringLiteral("epub-highlights-wide"));

    // A place in the third section titles its bookmark by it. A press first, as a reader's own
    // scrolling starts: until then the page keeps the place it was opened at through a late
    // relayout (the font size put back above), and would take the reader back there.
    const auto inThirdSection = [&] {
        // Looks first and acts second: the place is reported some time after scrolling, so one try
        // scrolls and a later one finds the title.
        if (controller()->currentLocator() && controller()->currentLocator()->title == u"第3章")
            return true;
        evaluate(QStringLiteral("window.dispatchEvent(new MouseEvent('mousedown'));"
                                " document.getElementById('s3').scrollIntoView(); 0"));
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(inThirdSection(), 10000);
    controller()->addBookmark();
    // All sections lie in one chapter file, so the bookmark takes its title from the nearest
    // heading and not from the page title.
    QCOMPARE(book(id).bookmarks.last().title, QStringLiteral("第3章"));
}

void EpubViewTest::searchReachesTheChosenOccurrence()
{
    const QUuid id = importBook(sectionedEpub(80), QStringLiteral("flowers.epub"));
    QVERIFY(!id.isNull());
    openReader(id);
    controller()->setShowSearch(true);
    SearchSession *search = controller()->searchSession();
    search->setQuery(QStringLiteral("莲花"));
    QTRY_VERIFY(!search->isSearching());
    // One match for each of the 80 paragraphs, so a row in the results is also the paragraph's
    // index in the page.
    QCOMPARE(search->count(), 80);
    QQuickItem *scrubber = ViewProbe::item(*window(), QStringLiteral("epubScrubber"));
    QVERIFY(scrubber);
    // Jumps forward and back, and includes the last and the first match, where the page can scroll
    // no further.
    for (const int row : { 60, 29, 74, 79, 0 }) {
        // Choosing a result closes the search, so each round opens it and asks again.
        controller()->setShowSearch(true);
        search->setQuery(QStringLiteral("莲花"));
        QTRY_COMPARE(search->count(), 80);
        QTRY_VERIFY(!search->isSearching());
        controller()->selectSearchResult(row);
        QTRY_COMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("莲"));
        // Paragraphs are alike: only the occurrence tells them apart.
        QTRY_COMPARE(
            evaluateInNavigator(QStringLiteral("window.__quillmereNavigator.revealedAt()")).toInt(),
            row * 5);
        // Row and paragraph share an index. A paragraph adds five characters to the text the
        // offset above counts in, so row 29 is revealed at 145.
        const QVariantList rect
            = evaluate(QStringLiteral("(function () { const r = document.querySelectorAll('p')[%1]"
                                      ".getBoundingClientRect(); return [r.top, r.bottom]; })()")
                           .arg(row))
                  .toList();
        QCOMPARE(rect.size(), 2);
        const double top = webView()->mapToScene(QPointF(0, rect.at(0).toDouble())).y();
        const double bottom = webView()->mapToScene(QPointF(0, rect.at(1).toDouble())).y();
        const double scrubberTop = scrubber->mapToScene(QPointF(0, 0)).y();
        // The whole paragraph has to lie between the top of the web view and the scrubber; being
        // somewhere in the page is not enough, as the bar could cover it.
        QVERIFY2(top >= webView()->mapToScene(QPointF(0, 0)).y() && bottom <= scrubberTop,
            qPrintable(QStringLiteral("row %1 at %2…%3, scrubber at %4")
                           .arg(QString::number(row), QString::number(top), QString::number(bottom),
                               QString::number(scrubberTop))));
    }
    QVERIFY(window()->grabWindow().save(
        ViewProbe::screenshotPath(QStringLiteral("epub-search-first"))));
}

int main(int argc, char *argv[])
{
    // As the program does: the engine and the scheme before the application object.
    prepareEpubWebEngine();
    QGuiApplication app(argc, argv);
    // Created after the application object and so destroyed before it, which takes the window and
    // the QML engine down while the application still exists.
    EpubViewTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_epubview.moc"

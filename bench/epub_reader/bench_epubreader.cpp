// The EPUB reader on generated books of 10, 300 and 3,000 chapters (about 5, 50 and 200 MB of
// XHTML) whose files have Chinese names with spaces, and a book of 20,000 spine items: the
// controller alone up to the first chapter composed (nothing drawn), positions, a highlight pass,
// a search, and in a window the tap to the chapter painted as the page reports its first paint,
// for a book's first window and for later ones. Prints only; never fails on a figure.
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "Date.h"
#include "EntryPath.h"
#include "EpubFixture.h"
#include "EpubPageBridge.h"
#include "EpubReaderController.h"
#include "EpubSearchBackend.h"
#include "EpubWebEngine.h"
#include "HighlightColor.h"
#include "Locator.h"
#include "PageComposer.h"
#include "Publication.h"
#include "PublicationPositions.h"
#include "PublicationSearch.h"
#include "ReaderSettings.h"
#include "ReadingNote.h"
#include "SearchSession.h"
#include "UuidText.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

using namespace quillmere;

namespace {

// Builds books of growing size, imports each into a test library and measures what a reader waits
// for. For the first three books runBook goes through all the steps: opening in a bare controller,
// positions, highlights, a real window and search. The 20,000-item book, handled in main, is only
// opened. openInReader and openOnScreen are the two ways of opening, the first without any QML and
// the second with the page script running. Both wait on signals or polled state, so they need the
// application's event loop machinery to exist first.
const QString pool = QStringLiteral(
    "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过"
    "天去能对小多然于心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些所"
    "同日手又行意动方期它头经长儿回位分爱老因很给名法间斯知世什两次使身者被高已亲其进此话常与活正"
    "感");
const QString word = QStringLiteral("琥珀");

// Serves the event loop until done() holds, looking again each time sender emits signal
// (a SIGNAL() string) and never in between: no polling, no sleep. False when the time ran out.
bool waitOn(
    QObject *sender, const char *signal, const std::function<bool()> &done, int timeoutMs = 60000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(sender, signal, &loop, SLOT(quit()));
    timeout.start(timeoutMs);
    while (!done()) {
        if (!timeout.isActive())
            return false;
        loop.exec();
    }
    return true;
}

// The wall clock in milliseconds, as the page's performance.timeOrigin counts it.
double epochMilliseconds()
{
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

// Times a single call with no warm-up, so callers that want a steadier figure repeat it
// themselves.
double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// For i = 0 this is "文本/第 1 章 (正文).xhtml", relative to OEBPS. The same name serves as archive
// entry, contents link and, percent-encoded, manifest href, so the three must keep coming from
// here.
QByteArray chapterName(int i)
{
    return "文本/第 " + QByteArray::number(i + 1) + " 章 (正文).xhtml";
}

// `chapters` chapters of about `chapterBytes` each; every 64th paragraph holds the word.
EpubFixture generateBook(int chapters, qint64 chapterBytes)
{
    // The fixed seed gives the same text for the same arguments.
    QRandomGenerator random(20261227);
    QList<QByteArray> paragraphs;
    // Chapters are put together from these 64 ready paragraphs, which is far cheaper than drawing
    // each character anew. A paragraph is 60 characters, with a comma at positions 17, 34 and 51,
    // and comes to 191 bytes with its full stop and tags.
    for (int p = 0; p < 64; ++p) {
        QString text;
        for (int i = 0; i < 60; ++i)
            text += i > 0 && i % 17 == 0 ? QChar(u'，') : pool.at(random.bounded(int(pool.size())));
        // Neither character of the word is in the pool, so a search can find it only where this
        // paragraph was used.
        if (p == 0)
            text.insert(30, word);
        paragraphs << "<p>" + text.toUtf8() + "。</p>\n";
    }
    EpubFixture epub;
    epub.addContainer();
    QByteArray manifest;
    QByteArray spine;
    QByteArray nav;
    for (int i = 0; i < chapters; ++i) {
        const QByteArray id = "c" + QByteArray::number(i);
        const QByteArray name = chapterName(i);
        // The package names the files percent-encoded, the contents as they are.
        manifest += "<item id=\"" + id + "\" href=\"" + name.toPercentEncoding("/()")
            + "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        nav += "<li><a href=\"" + name + "\">第" + QByteArray::number(i + 1) + "章</a></li>";
        QByteArray body = "<h1 id=\"h" + QByteArray::number(i) + "\">第" + QByteArray::number(i + 1)
            + "章</h1>\n";
        // Paragraphs are drawn at random, so the word turns up in one of 64 on average, not at
        // even distances. The loop stops at the first paragraph that reaches the size, so a body
        // runs over by less than one paragraph.
        while (body.size() < chapterBytes)
            body += paragraphs.at(int(random.bounded(64)));
        epub.add("OEBPS/" + name,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html "
            "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>章</title></head><body>"
                + body + "</body></html>");
    }
    manifest += "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                "properties=\"nav\"/>";
    epub.add("OEBPS/nav.xhtml", navDocument("<nav epub:type=\"toc\"><ol>" + nav + "</ol></nav>"));
    // The identifier is new for each generated book, although the chapters repeat from run to run.
    epub.add("OEBPS/content.opf",
        packageDocument("3.0",
            "<dc:identifier id=\"uid\">urn:uuid:"
                + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8()
                + "</dc:identifier><dc:title>长书 " + QByteArray::number(chapters)
                + "</dc:title><dc:language>zh</dc:language>",
            manifest, "<spine>" + spine + "</spine>"));
    return epub;
}

// Owns the controller, so a caller can go on using the opened book and must close it when done.
// Both times are in milliseconds from the same start, so toFirstPage includes toReading.
struct Opened
{
    std::unique_ptr<EpubReaderController> controller;
    double toReading = 0;
    double toFirstPage = 0;
};

// From the screen appearing to the controller reading and the first chapter composed as the
// navigator would be served it: the controller alone, with no window and nothing drawn.
Opened openInReader(AppState &appState, const QUuid &id)
{
    Opened opened;
    QElapsedTimer timer;
    timer.start();
    opened.controller = std::make_unique<EpubReaderController>();
    EpubReaderController &reader = *opened.controller;
    reader.setAppState(&appState);
    reader.setBookIdText(uuidText(id));
    QEventLoop loop;
    // The loop is the connection's context, so the handler is dropped with it when this method
    // returns, while the controller lives on and may still change state.
    QObject::connect(&reader, &EpubReaderController::contentStateChanged, &loop, [&] {
        if (!reader.isLoading())
            loop.quit();
    });
    reader.appear();
    // Opening may already have finished inside appear. A quit sent before exec has no effect, so
    // entering the loop then would wait for a signal that has already passed.
    if (reader.isLoading())
        loop.exec();
    opened.toReading = timer.nsecsElapsed() / 1e6;
    // A book that fails to open ends the whole benchmark, since the figures after it would mean
    // nothing.
    if (reader.contentState() != EpubReaderController::Reading) {
        std::fprintf(stderr, "the book did not open: %s\n", qPrintable(reader.errorMessageText()));
        std::exit(1);
    }
    // Takes the chapter the controller opened at, which need not be the first one in the reading
    // order.
    const Link &first = reader.publication()->readingOrder().at(reader.resourceIndex());
    const PageComposer::Page page = PageComposer::compose(
        reader.publication()->read(first.href), first.type, reader.headMarkup());
    if (page.data.isEmpty())
        std::exit(1);
    opened.toFirstPage = timer.nsecsElapsed() / 1e6;
    return opened;
}

// The reader's screen in a window of its own, with the real navigator.
const char *hostQml = R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 1100; height: 760; visible: true
    property alias loader: loader
    property var result: undefined
    property int answers: 0
    function open(id) { loader.setSource("qrc:/qt/qml/Quillmere/epubreader/EPUBReaderView.qml", { book: { bookId: id } }) }
    function evaluate(view, code) { view.runJavaScript(code, 1, function(r) { result = r; answers++ }) }
    Loader { id: loader; anchors.fill: parent }
}
)";

QObject *findNamed(QObject *root, const QString &name)
{
    return root->findChild<QObject *>(name);
}

struct OnScreen
{
    double painted = -1; // the chapter painted in place
    double firstContentfulPaint = -1; // the page's first text painted, maybe not yet in place
    double located = -1; // the page script's first report of where it is
    double pageReady = -1; // the page script connected
    double pagePass = -1;
};

// The tap (the reader's screen made in a window of its own, with the real navigator) to the
// chapter painted, as the page itself reports its first contentful paint; then one highlight
// pass in that page. Every wait returns on the signal it waits for.
OnScreen openOnScreen(QQmlEngine &engine, const QUuid &id)
{
    OnScreen figures;
    QQmlComponent component(&engine);
    component.setData(hostQml, QUrl(QStringLiteral("qrc:/bench/EpubBenchHost.qml")));
    std::unique_ptr<QObject> window(component.create());
    if (!window)
        return figures;
    QObject *loader = window->property("loader").value<QObject *>();
    const auto controller = [&]() -> EpubReaderController * {
        QObject *item = loader->property("item").value<QObject *>();
        return item ? item->property("controller").value<EpubReaderController *>() : nullptr;
    };
    const double tapped = epochMilliseconds();
    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(window.get(), "open", Q_ARG(QVariant, QVariant(uuidText(id))));
    if (!waitOn(loader, SIGNAL(itemChanged()), [&] { return controller() != nullptr; }))
        return figures;
    EpubReaderController *reader = controller();
    QObject::connect(reader->bridge(), &EpubPageBridge::pageReady, window.get(), [&] {
        if (figures.pageReady < 0)
            figures.pageReady = timer.nsecsElapsed() / 1e6;
    });
    if (!waitOn(reader,
            SIGNAL(locationChanged()), [&] { return reader->currentLocator().has_value(); }))
        return figures;
    figures.located = timer.nsecsElapsed() / 1e6;

    // The page writes into its title when its chapter is painted: the first frame after it
    // reported where it is (laid out, styled, in place), or its first contentful paint when that
    // came later; both on the wall clock. Timers never run in the application world, so the
    // frame after is a second animation frame.
    QObject *view = findNamed(window.get(), QStringLiteral("epubWebView"));
    const int answered = window->property("answers").toInt();
    const QString painted = QStringLiteral("painted ");
    const auto paintedAt = [&]() -> std::optional<std::pair<double, double>> {
        const QString title = view->property("title").toString();
        if (!title.startsWith(painted))
            return std::nullopt;
        const QStringList times = title.mid(painted.size()).split(u' ');
        return std::pair{ times.value(0).toDouble(), times.value(1).toDouble() };
    };
    QMetaObject::invokeMethod(window.get(), "evaluate", Q_ARG(QVariant, QVariant::fromValue(view)),
        Q_ARG(QVariant,
            QStringLiteral(
                "(function () { let fcp = -1, frame = -1;"
                " const done = function () { if (fcp >= 0 && frame >= 0)"
                " document.title = 'painted ' + Math.max(fcp, frame) + ' ' + fcp; };"
                " new PerformanceObserver(function (list) { for (const e of list.getEntries())"
                " if (e.name === 'first-contentful-paint') {"
                " fcp = performance.timeOrigin + e.startTime; done(); } })"
                ".observe({ type: 'paint', buffered: true });"
                " requestAnimationFrame(function () { requestAnimationFrame(function () {"
                " frame = performance.timeOrigin + performance.now(); done(); }); });"
                " return 0; })()")));
    if (waitOn(
            view, SIGNAL(titleChanged()), [&] { return paintedAt().has_value(); }, 20000)) {
        figures.painted = paintedAt()->first - tapped;
        figures.firstContentfulPaint = paintedAt()->second - tapped;
    }

    // The observer's answer, then the pass's.
    QMetaObject::invokeMethod(window.get(), "evaluate", Q_ARG(QVariant, QVariant::fromValue(view)),
        Q_ARG(QVariant,
            QStringLiteral("(function () { const t = performance.now();"
                           " window.__quillmereNavigator.redraw();"
                           " return performance.now() - t; })()")));
    if (waitOn(
            window.get(),
            SIGNAL(answersChanged()),
                [&] { return window->property("answers").toInt() >= answered + 2; }, 20000))
        figures.pagePass = window->property("result").toDouble();
    return figures;
}

// The first window of a book, then the best of three later ones, each closed before the next.
std::pair<OnScreen, OnScreen> openOnScreenRepeatedly(QQmlEngine &engine, const QUuid &id)
{
    const OnScreen first = openOnScreen(engine, id);
    OnScreen later;
    for (int run = 0; run < 3; ++run) {
        const OnScreen again = openOnScreen(engine, id);
        if (later.painted < 0 || (again.painted >= 0 && again.painted < later.painted))
            later = again;
    }
    return { first, later };
}

// The import goes straight to the library, so the state is reloaded before callers look the book
// up by its id.
QUuid import(AppState &appState, const QString &path)
{
    const Book book = appState.library().importBook(path, false, std::nullopt);
    appState.reload();
    return book.id();
}

void runBook(AppState &appState, QQmlEngine &engine, const QString &folder, int chapters,
    qint64 chapterBytes)
{
    const QString path = folder + QStringLiteral("/长书 %1 章.epub").arg(chapters);
    double written = milliseconds([&] {
        if (!generateBook(chapters, chapterBytes).write(path))
            std::exit(1);
    });
    const QUuid id = import(appState, path);
    const QString copy = *appState.library().fileURL(*appState.book(id));
    const auto publication = Publication::open(copy);
    qint64 xhtml = 0;
    for (const Link &link : publication->readingOrder())
        xhtml
            += publication->archive().entry(*entrypath::entryForHref(link.href))->uncompressedSize;
    std::printf("\n%d chapters: %.0f MB of XHTML, %.1f MB zipped (written in %.0f ms)\n", chapters,
        xhtml / 1e6, QFile(copy).size() / 1e6, written);

    double bestReading = 1e300;
    double bestFirst = 1e300;
    for (int run = 0; run < 3; ++run) {
        Opened opened = openInReader(appState, id);
        bestReading = std::min(bestReading, opened.toReading);
        bestFirst = std::min(bestFirst, opened.toFirstPage);
        opened.controller->close();
    }
    std::printf("  controller only, nothing drawn: open → first chapter read and composed (best of "
                "3) %.1f ms (reading state at %.1f ms)\n",
        bestFirst, bestReading);

    PublicationPositions positions;
    const double positioned
        = milliseconds([&] { positions = PublicationPositions::of(*publication); });
    const double located = milliseconds([&] {
        for (int i = 0; i <= 1000; ++i)
            positions.locate(i / 1000.0);
    });
    std::printf("  positions: %.2f ms for %lld units; 1,001 locates %.2f ms\n", positioned,
        static_cast<long long>(positions.totalWeight()), located);

    // 300 highlights spread over the book, as the reader stores them.
    Opened opened = openInReader(appState, id);
    EpubReaderController &reader = *opened.controller;
    const QList<Link> &order = publication->readingOrder();
    QList<ReadingNote> notes;
    for (int i = 0; i < 300; ++i) {
        // A third of them on the first page, the others spread over the book.
        Locator locator
            = reader.locatorAt(i < 100 ? 0 : qsizetype(i - 100) * order.size() / 200, 0.5);
        locator.textHighlight = word;
        locator.textBefore = QStringLiteral("前文");
        const QString json = *locator.toJson();
        notes << ReadingNote({ .quote = word,
            .progress = *locator.totalProgression,
            .epubLocator = json,
            .epubSelectionLocator = json });
    }
    for (const ReadingNote &note : std::as_const(notes))
        appState.library().addNote(note, id);
    appState.reload();
    QVariantList decorations;
    const double pass = milliseconds([&] {
        reader.highlightSignature();
        decorations = reader.decorationsFor(0);
    });
    const auto [cold, screen] = openOnScreenRepeatedly(engine, id);
    for (const auto &[name, figures] :
        { std::pair{ "first open", cold }, std::pair{ "later opens (best of 3)", screen } })
        std::printf("  in a window, %s: tap → chapter painted %.0f ms (first contentful paint "
                    "%.0f, page script connected %.0f, located %.0f)\n",
            name, figures.painted, figures.firstContentfulPaint, figures.pageReady,
            figures.located);
    std::printf("  the page's highlight pass (%lld highlights on it, in the page script) %.1f ms\n",
        static_cast<long long>(reader.decorationsFor(0).size()), screen.pagePass);
    std::printf("  highlight pass (300 highlights: signature and the page's decorations, %lld "
                "drawn there): %.2f ms\n",
        static_cast<long long>(decorations.size()), pass);

    // The search sheet: the first 200 results, as the user waits for them.
    SearchSession &search = *reader.searchSession();
    QElapsedTimer timer;
    QEventLoop loop;
    QObject::connect(&search, &SearchSession::stateChanged, &loop, [&] {
        if (!search.isSearching())
            loop.quit();
    });
    timer.start();
    reader.setShowSearch(true);
    search.setQuery(word);
    loop.exec();
    const double sheet = timer.nsecsElapsed() / 1e6 - EpubSearchBackend::pauseMilliseconds;
    qsizetype hits = 0;
    qint64 firstPage = 0;
    timer.restart();
    PublicationSearch whole(std::shared_ptr<const Publication>(Publication::open(copy)), word);
    while (const auto page = whole.nextPage()) {
        if (!firstPage)
            firstPage = timer.nsecsElapsed();
        hits += page->size();
    }
    std::printf("  search: %d results in the sheet %.0f ms after the pause; whole book %lld hits "
                "in %.0f ms (first page %.1f ms)\n",
        search.count(), sheet, static_cast<long long>(hits), timer.nsecsElapsed() / 1e6,
        firstPage / 1e6);
    reader.close();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the tests run the engine here (often as root, where its sandbox cannot start).
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    prepareEpubWebEngine();
    QGuiApplication app(argc, argv);
    AppTestEnvironment environment;
    ReaderSettings::useSharedStore(&environment.defaults());
    QQmlEngine engine;
    environment.registerWith(engine);
    AppState &appState = environment.appState();
    QTemporaryDir root;

    runBook(appState, engine, root.path(), 10, 500 * 1000);
    runBook(appState, engine, root.path(), 300, 167 * 1000);
    runBook(appState, engine, root.path(), 3000, 67 * 1000);

    // 20,000 spine items, each with its contents entry.
    const QString path = root.filePath(QStringLiteral("两万章.epub"));
    if (!generateBook(20000, 200).write(path))
        return 1;
    const QUuid id = import(appState, path);
    const QString copy = *appState.library().fileURL(*appState.book(id));
    double publicationOpen = 1e300;
    double readerOpen = 1e300;
    for (int run = 0; run < 3; ++run) {
        publicationOpen = std::min(publicationOpen, milliseconds([&] { Publication::open(copy); }));
        Opened opened = openInReader(appState, id);
        readerOpen = std::min(readerOpen, opened.toFirstPage);
        opened.controller->close();
    }
    const auto [cold, screen] = openOnScreenRepeatedly(engine, id);
    std::printf("\n20,000 spine items and contents entries: Publication::open %.0f ms, controller "
                "only (nothing drawn) open → first chapter composed %.0f ms (best of 3); in a "
                "window tap → chapter painted, first open %.0f ms, later opens %.0f ms\n",
        publicationOpen, readerOpen, cold.painted, screen.painted);
    return 0;
}

// A shelf of many books on screen: load and publish, the scans of real PDF and EPUB files
// applied, a full scroll frame by frame, a typed filter and clearing it, the first sort after a
// deep scroll in each order, and an import of 100 real files.
// Usage: bench_shelf [book count]; without one it runs 5,000, 20,000 and 40,000 books, each in a
// process of its own, and ends with a table of the figures side by side.
// BENCH_SCREENSHOTS=<folder> saves the shelf as drawn. Runs headless (offscreen, software
// renderer) by default.
//
// A frame is timed from the change that asks for it (a scroll step, a key press, a sort chosen)
// to the window's frameSwapped, the window rendering through its own render loop: the update
// request is delivered at once instead of after the platform's update timer, so nothing waits.
#include "AppState.h"
#include "Application.h"
#include "BookLibrary.h"
#include "LibraryController.h"
#include "QmlSingletons.h"
#include "UuidText.h"

#include "EpubFixture.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace quillmere;

namespace {

// Writes a made-up library index into a temporary folder, loads it into one AppState and times
// work on it in two halves. The first half calls a LibraryController directly, with no window, so
// its figures hold no drawing. The second loads the shelf's QML, waits for the outstanding scans,
// then scrolls, sorts and searches through the items found in the window. Both halves share the
// same state, so the books opened and the progress saved in the first are still in place in the
// second.
const char *const titles[] = { "桃花源记", "岳阳楼记", "赤壁赋", "滕王阁序", "出师表", "兰亭集序",
    "归去来兮辞", "陋室铭", "醉翁亭记", "爱莲说" };

// Books whose PDF or EPUB waits for its scan when the shelf opens: the same number at every
// size, so what grows is what the shelf does with each result.
constexpr int waitingScans = 600;
constexpr int importedFiles = 100;

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// A figure for the closing table: "@<name>\t<value>".
void figure(const char *name, double value)
{
    std::printf("@%s\t%.3f\n", name, value);
}

// One page with a title and an author in its information dictionary.
QByteArray pdfBytes(const QByteArray &title, int seed)
{
    QByteArray content = "BT /F1 18 Tf 60 760 Td (" + title + ") Tj ET\n";
    for (int i = 0; i < 12; ++i)
        content += QByteArray::number(0.05 * ((seed + i) % 20)) + " 0.3 0.6 rg "
            + QByteArray::number(60 + i * 36) + " 80 28 " + QByteArray::number(100 + i * 20)
            + " re f\n";
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    auto object = [&](const QByteArray &body) {
        offsets << out.size();
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 "
           "R >> >> /Contents 5 0 R >>");
    object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
        + "\nendstream");
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R /Info << "
        + "/Title (" + title + ") /Author (Bench " + QByteArray::number(seed % 13)
        + ") >> >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray coverJpeg(int seed)
{
    QImage image(360, 520, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 150, 180));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.write(image);
    return bytes;
}

// Two chapters, nav contents, a title, an author and a cover image.
bool writeEpub(const QString &path, const QString &title, int seed)
{
    EpubFixture epub;
    epub.addContainer();
    epub.add("OEBPS/content.opf",
        packageDocument("3.0",
            "<dc:identifier id=\"uid\">urn:bench:" + QByteArray::number(seed)
                + "</dc:identifier><dc:title>" + title.toUtf8() + "</dc:title><dc:creator>作者"
                + QByteArray::number(seed % 97) + "</dc:creator><dc:language>zh</dc:language>",
            "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
            "properties=\"nav\"/><item id=\"cover\" href=\"cover.jpg\" media-type=\"image/jpeg\" "
            "properties=\"cover-image\"/><item id=\"c1\" href=\"text/c1.xhtml\" "
            "media-type=\"application/xhtml+xml\"/><item id=\"c2\" href=\"text/c2.xhtml\" "
            "media-type=\"application/xhtml+xml\"/>",
            "<spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine>"));
    epub.add("OEBPS/nav.xhtml",
        navDocument("<nav epub:type=\"toc\"><ol><li><a href=\"text/c1.xhtml\">第一章</a></li>"
                    "<li><a href=\"text/c2.xhtml\">第二章</a></li></ol></nav>"));
    epub.add("OEBPS/text/c1.xhtml", xhtmlPage("第一章"));
    epub.add("OEBPS/text/c2.xhtml", xhtmlPage("第二章"));
    epub.add("OEBPS/cover.jpg", coverJpeg(seed));
    return epub.write(path);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Writes the book's file when it is one the run will read: a PDF or EPUB waiting for its scan.
bool writeBookFile(const QString &path, BookFormat format, const QString &title, int seed)
{
    if (format == BookFormat::epub)
        return writeEpub(path, title, seed);
    if (format == BookFormat::pdf)
        return writeFile(path, pdfBytes("Volume " + QByteArray::number(seed), seed));
    return writeFile(path, (title + QStringLiteral("\n\n　　正文。\n")).toUtf8());
}

// Every tenth book has an extracted cover; every PDF and EPUB but the last `waitingScans` of
// them was scanned before.
QList<Book> largeLibrary(int count, const QString &booksFolder, bool &ok)
{
    QDir().mkpath(booksFolder);
    QImage art(300, 420, QImage::Format_RGB32);
    QList<Book> books;
    books.reserve(count);
    int waiting = 0;
    ok = true;
    for (int i = count - 1; i >= 0; --i) {
        const QUuid id = QUuid::createUuid();
        const BookFormat format = BookFormat::allCases().at(i % 3);
        const bool scannable = format != BookFormat::txt;
        const bool wait = scannable && waiting < waitingScans;
        waiting += wait ? 1 : 0;
        std::optional<QString> cover;
        if (i % 10 == 0 && !wait) {
            cover = uuidText(id) + ".jpg";
            art.fill(QColor::fromHsv((i * 7) % 360, 160, 170));
            ok = ok && art.save(booksFolder + u'/' + *cover, "JPEG", 82);
        }
        const QString title
            = QStringLiteral("%1（卷%2）").arg(QString::fromUtf8(titles[i % 10])).arg(i);
        const QString fileName = uuidText(id) + u'.' + format.rawValue();
        if (wait)
            ok = ok && writeBookFile(booksFolder + u'/' + fileName, format, title, i);
        const double progress = (i % 7) / 6.0;
        books.prepend(Book(id, title,
            i % 3 ? std::optional(QStringLiteral("作者%1").arg(i % 97)) : std::nullopt, format,
            fileName, Date(700000000 + i),
            i % 2 ? std::optional(Date(710000000 + i)) : std::nullopt, progress, 0, std::nullopt,
            std::nullopt, {}, {}, cover, std::nullopt,
            scannable && !wait ? std::optional(Date(700000000 + i)) : std::nullopt, std::nullopt));
    }
    return books;
}

// Counts the books that still wait for a scan: those not in txt format and without a metadata
// date. It falls to 0 as results are applied, which is what main() waits for.
qsizetype unscanned(const BookLibrary &library)
{
    return std::count_if(library.books().cbegin(), library.books().cend(),
        [](const Book &b) { return b.format != BookFormat::txt && !b.metadataUpdatedAt; });
}

// Depth-first search by objectName through the visual children, starting with root itself. Returns
// the first match, or null when there is none.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Renders the window now through its render loop and returns when the frame is swapped.
void renderFrame(QQuickWindow *window)
{
    bool swapped = false;
    const auto connection
        = QObject::connect(window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    window->update();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window, &request);
    // A render loop that defers the frame still gets it without a sleep.
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QObject::disconnect(connection);
}

// What the GUI thread had posted since the last frame (deferred deletes, queued results),
// served before the next change, as the event loop would.
void servePosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A change made and drawn: from the change to the frame that shows it.
template <typename Change> double timedFrame(QQuickWindow *window, Change &&change)
{
    servePosted();
    QElapsedTimer t;
    t.start();
    change();
    renderFrame(window);
    return ms(t);
}

// The longest the event loop went without serving a 1 ms timer.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, ms(m_sinceTick));
            m_sinceTick.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_sinceTick.start();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return std::max(m_longest, ms(m_sinceTick));
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
};

// Serves the event loop (the window drawing at its own pace) until `done` holds after one of
// `signal`'s emissions.
template <typename Sender, typename Signal, typename Done>
bool serveUntil(Sender *sender, Signal signal, Done &&done, int timeoutMs = 600000)
{
    if (done())
        return true;
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.exit(1); });
    return loop.exec() == 0;
}

void sendKey(QQuickWindow *window, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window, &release);
}

struct FrameStats
{
    size_t frames = 0;
    size_t over16 = 0;
    double median = 0;
    double p99 = 0;
    double worst = 0;
};

FrameStats stats(std::vector<double> frames)
{
    FrameStats s;
    if (frames.empty())
        return s;
    std::sort(frames.begin(), frames.end());
    s.frames = frames.size();
    s.over16 = size_t(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16; }));
    s.median = frames.at(frames.size() / 2);
    s.p99 = frames.at(size_t(0.99 * double(frames.size() - 1)));
    s.worst = frames.back();
    return s;
}

int runOne(int argc, char *argv[], int count)
{
    QGuiApplication app(argc, argv);
    std::printf("== %d books ==\n", count);

    QTemporaryDir dir;
    const QString booksFolder = dir.filePath("Quillmere/Books");
    const QString indexFile = dir.filePath("Quillmere/library.json");
    {
        bool ok = false;
        const QList<Book> books = largeLibrary(count, booksFolder, ok);
        QFile f(indexFile);
        if (!ok || !f.open(QIODevice::WriteOnly))
            return 1;
        f.write(Book::encodeList(books));
    }
    // The import's files: a third each TXT, EPUB and PDF, all different.
    const QString importFolder = dir.filePath("import");
    QDir().mkpath(importFolder);
    QStringList importPaths;
    for (int i = 0; i < importedFiles; ++i) {
        const BookFormat format = BookFormat::allCases().at(i % 3);
        const QString title = QStringLiteral("新书%1").arg(i);
        const QString path = importFolder + u'/' + title + u'.' + format.rawValue();
        if (!writeBookFile(path, format, title, 100000 + i))
            return 1;
        importPaths << path;
    }

    QElapsedTimer t;
    t.start();
    AppState::Options options;
    options.backgroundWork = true;
    AppState state(std::make_unique<BookLibrary>(booksFolder, indexFile), options);
    std::printf("load and publish %d books: %.1f ms\n", count, ms(t));

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    provideQmlSingleton(&state);
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Window
        Window {
            width: 900; height: 760; visible: true
            Loader { objectName: "shelf"; anchors.fill: parent; active: false
                     source: "qrc:/qt/qml/Quillmere/shelf/LibraryView.qml" }
        })");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    renderFrame(window);
    QQuickItem *loader = findItem(window->contentItem(), QStringLiteral("shelf"));

    const double firstFrame = timedFrame(window, [&] { loader->setProperty("active", true); });
    std::printf("first frame of the shelf (%lld scans waiting): %.1f ms\n",
        qlonglong(unscanned(state.library())), firstFrame);

    StallWatch stall;
    t.restart();
    stall.start();
    if (!serveUntil(state.bookModel(), &BookListModel::published,
            [&] { return unscanned(state.library()) == 0; }))
        return 1;
    const double scanStall = stall.stop();
    std::printf("%d scans of real PDF and EPUB files applied: %.1f ms, longest GUI stall %.1f ms\n",
        waitingScans, ms(t), scanStall);
    figure("scans applied: longest GUI stall", scanStall);

    auto *list = qobject_cast<QQuickItem *>(findItem(window->contentItem(), "bookList"));
    auto *search = qobject_cast<QQuickItem *>(findItem(window->contentItem(), "searchField"));
    QObject *controller = findItem(window->contentItem(), QStringLiteral("libraryView"))
                              ->property("controller")
                              .value<QObject *>();
    if (!list || !search || !controller)
        return 1;
    if (const QString folder = qEnvironmentVariable("BENCH_SCREENSHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        window->grabWindow().save(folder + QStringLiteral("/shelf-%1.png").arg(count));
    }

    // The whole list, 120 px a frame, as a steady wheel would scroll it.
    const auto bottom = [&] {
        return std::max(0.0,
            list->property("contentHeight").toDouble() - list->height()
                + list->property("originY").toDouble());
    };
    std::vector<double> frames;
    for (double y = list->property("originY").toDouble(); y < bottom(); y += 120)
        frames.push_back(timedFrame(window, [&] { list->setProperty("contentY", y); }));
    const FrameStats scroll = stats(frames);
    std::printf("full scroll: %zu frames of 120 px; frames over 16 ms: %zu; worst frame %.2f ms "
                "(median %.2f, p99 %.2f)\n",
        scroll.frames, scroll.over16, scroll.worst, scroll.median, scroll.p99);
    figure("scroll: frames over 16 ms", double(scroll.over16));
    figure("scroll: worst frame", scroll.worst);
    figure("scroll: median frame", scroll.median);

    // Typing with the list at its top, key press to the frame that shows the result.
    timedFrame(window, [&] { list->setProperty("contentY", list->property("originY")); });
    search->forceActiveFocus();
    renderFrame(window);
    std::vector<std::pair<double, int>> typed;
    QString query;
    for (const QString &key : { QStringLiteral("卷"), QStringLiteral("1"), QStringLiteral("2") }) {
        query += key;
        const double time = timedFrame(window, [&] { sendKey(window, 0, {}, key); });
        typed.emplace_back(time, controller->property("displayedCount").toInt());
        std::printf("typed filter, key press to frame: \"%s\" %.1f ms (%d shown)\n",
            qPrintable(query), time, typed.back().second);
    }
    sendKey(window, Qt::Key_A, Qt::ControlModifier, {});
    renderFrame(window);
    const double cleared = timedFrame(window, [&] { sendKey(window, Qt::Key_Backspace, {}, {}); });
    std::printf("clearing the filter, key press to frame: %.1f ms (%d shown)\n", cleared,
        controller->property("displayedCount").toInt());
    figure("typed filter: \"卷\" (all shown)", typed.at(0).first);
    figure("typed filter: \"卷1\"", typed.at(1).first);
    figure("typed filter: \"卷12\"", typed.at(2).first);
    figure("clearing the filter", cleared);

    // Each order chosen with the list scrolled to its end, to the frame that shows it.
    for (const char *order : { "added", "title", "progress", "recent" }) {
        timedFrame(window, [&] { list->setProperty("contentY", bottom()); });
        timedFrame(window, [&] { list->setProperty("contentY", bottom()); });
        const double sorted = timedFrame(
            window, [&] { controller->setProperty("sortOrder", QString::fromLatin1(order)); });
        std::printf("first sort after a deep scroll, by %s: %.1f ms\n", order, sorted);
        figure(qPrintable(QStringLiteral("first sort after a deep scroll: %1")
                              .arg(QString::fromLatin1(order))),
            sorted);
    }

    // The import with the shelf on screen, then the scans of its PDF and EPUB files.
    timedFrame(window, [&] { list->setProperty("contentY", list->property("originY")); });
    const qsizetype before = state.books().size();
    t.restart();
    stall.start();
    state.importFiles(importPaths, {});
    if (!serveUntil(&state, &AppState::importFinished, [&] { return !state.isImporting(); }))
        return 1;
    const double importTime = ms(t);
    const double importStall = stall.stop();
    stall.start();
    if (!serveUntil(state.bookModel(), &BookListModel::published,
            [&] { return unscanned(state.library()) == 0; }))
        return 1;
    const double importScanStall = stall.stop();
    std::printf("import of %d files (%lld new books): %.1f ms, longest GUI stall %.1f ms; their "
                "scans applied: %.1f ms after the start, longest GUI stall %.1f ms\n",
        importedFiles, qlonglong(state.books().size() - before), importTime, importStall, ms(t),
        importScanStall);
    state.setAlertMessage(std::nullopt);
    figure("import of 100 files: longest GUI stall", importStall);
    figure("import's scans: longest GUI stall", importScanStall);
    return 0;
}

// Runs each size in its own process, so one run's caches don't flatter the next, and prints the
// figures side by side with their growth from the first size to the last.
int runAll(const char *self)
{
    const std::vector<int> sizes{ 5000, 20000, 40000 };
    std::vector<std::string> names;
    std::map<std::string, std::map<int, double>> figures;
    for (const int size : sizes) {
        std::fflush(stdout);
        const std::string command = std::string("'") + self + "' " + std::to_string(size);
        FILE *child = popen(command.c_str(), "r");
        if (!child)
            return 1;
        char line[4096];
        while (std::fgets(line, sizeof line, child)) {
            if (line[0] != '@') {
                std::fputs(line, stdout);
                continue;
            }
            const std::string text(line + 1);
            const size_t tab = text.find('\t');
            if (tab == std::string::npos)
                continue;
            const std::string name = text.substr(0, tab);
            if (figures.find(name) == figures.end())
                names.push_back(name);
            figures[name][size] = std::atof(text.c_str() + tab + 1);
        }
        if (pclose(child) != 0)
            return 1;
    }
    const double first = sizes.front();
    const double last = sizes.back();
    const double nlogn = last * std::log(last) / (first * std::log(first));
    std::printf(
        "\n%-44s %10s %10s %10s %12s\n", "figure (ms, or a count)", "5k", "20k", "40k", "40k / 5k");
    for (const std::string &name : names) {
        std::printf("%-44s", name.c_str());
        for (const int size : sizes)
            std::printf(" %10.2f", figures[name][size]);
        const double a = figures[name][sizes.front()];
        const double b = figures[name][sizes.back()];
        if (a > 0)
            std::printf(" %11.2fx\n", b / a);
        else
            std::printf(" %12s\n", "-");
    }
    std::printf("n log n from 5k to 40k books: %.2fx\n", nlogn);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (argc < 2)
        return runAll(argv[0]);
    return runOne(argc, argv, std::max(1, atoi(argv[1])));
}

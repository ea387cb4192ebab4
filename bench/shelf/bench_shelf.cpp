// A shelf of many books: publishing the list, the first frame of the screen with every PDF and
// EPUB waiting for its scan, the scans applied, a full scroll, sorting and typing.
// Usage: bench_shelf [book count]; without one it runs 500, 5,000 and 20,000 one after another.
// BENCH_SCREENSHOTS=<folder> saves the shelf as drawn. Runs headless (offscreen) by default.
#include "AppState.h"
#include "Application.h"
#include "BookLibrary.h"
#include "LibraryController.h"
#include "QmlSingletons.h"
#include "UuidText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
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

// Every tenth book has an extracted cover, as a scanned PDF or EPUB would.
QList<Book> largeLibrary(int count, const QString &booksFolder)
{
    // Also creates the parent folder, where main() then writes library.json; without it that file
    // could not be opened.
    QDir().mkpath(booksFolder);
    QImage art(300, 420, QImage::Format_RGB32);
    art.fill(QColor(120, 60, 40));
    QList<Book> books;
    books.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QUuid id = QUuid::createUuid();
        std::optional<QString> cover;
        if (i % 10 == 0) {
            cover = uuidText(id) + ".jpg";
            // The hue moves on by 70 degrees from one cover to the next, so neighbouring covers
            // differ in content.
            art.fill(QColor::fromHsv((i * 7) % 360, 160, 170));
            art.save(booksFolder + u'/' + *cover, "JPEG", 82);
        }
        const double progress = (i % 7) / 6.0;
        // Optional fields are left out in a pattern so that sorting and display meet gaps. Book 12
        // is titled 赤壁赋（卷12） and has no author, no second date, no cover and a progress of 5/6.
        // Only covers exist on disk; the .txt files named here are never written.
        books.append(Book(id,
            QStringLiteral("%1（卷%2）").arg(QString::fromUtf8(titles[i % 10])).arg(i),
            i % 3 ? std::optional(QStringLiteral("作者%1").arg(i % 97)) : std::nullopt,
            BookFormat::allCases().at(i % 3), uuidText(id) + ".txt", Date(700000000 + i),
            i % 2 ? std::optional(Date(710000000 + i)) : std::nullopt, progress, 0, std::nullopt,
            std::nullopt, {}, {}, cover, std::nullopt, std::nullopt, std::nullopt));
    }
    return books;
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Asks for a redraw and runs the event loop until the window has presented a frame, or for 5 s at
// most. The request makes a frame come even when nothing on screen has changed.
void waitForFrame(QQuickWindow *window)
{
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
}

// The longest time the GUI thread went without running its event loop: a 1 ms timer that
// notes the gaps between its ticks.
class StallMonitor : public QObject
{
public:
    StallMonitor()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // If one tick comes at 10 ms and the next at 60 ms, the gap recorded is 50 ms. An idle
            // loop therefore reads about 1 ms, not 0.
            m_longest = std::max(m_longest, ms(m_sinceTick));
            m_sinceTick.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        // Must be running before the first tick, which reads it.
        m_sinceTick.start();
        m_timer.start();
    }
    double longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
};

// Counts the books that still wait for a scan: those not in txt format and without a metadata
// date. It falls to 0 as results are applied, which is what main() waits for.
qsizetype unscanned(const BookLibrary &library)
{
    return std::count_if(library.books().cbegin(), library.books().cend(),
        [](const Book &b) { return b.format != BookFormat::txt && !b.metadataUpdatedAt; });
}

// Runs the event loop for the given time instead of sleeping, so timers and queued results are
// still handled on this thread.
void spin(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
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

} // namespace

int main(int argc, char *argv[])
{
    // Set before the application object exists; the processes started below inherit it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc < 2) {
        // Each size in a process of its own, so one run's caches don't flatter the next.
        for (const char *size : { "500", "5000", "20000" }) {
            // The child prints to the same output, so anything still buffered here would appear
            // after its lines.
            std::fflush(stdout);
            const int rc = std::system((std::string("'") + argv[0] + "' " + size).c_str());
            if (rc != 0)
                return 1;
        }
        return 0;
    }
    QGuiApplication app(argc, argv);
    // An argument that is not a number reads as 0 and becomes 1 book.
    const int count = std::max(1, atoi(argv[1]));
    std::printf("== %d books ==\n", count);

    QTemporaryDir dir;
    const QString booksFolder = dir.filePath("Quillmere/Books");
    const QString indexFile = dir.filePath("Quillmere/library.json");
    {
        const QList<Book> books = largeLibrary(count, booksFolder);
        QFile f(indexFile);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(Book::encodeList(books));
    }

    QElapsedTimer t;
    t.start();
    // Never restarted, unlike t, so it gives the total time up to the last scan.
    QElapsedTimer sinceStart;
    sinceStart.start();
    AppState::Options options;
    options.backgroundWork = true;
    AppState state(std::make_unique<BookLibrary>(booksFolder, indexFile), options);
    const qsizetype waiting = unscanned(state.library());
    std::printf("load and publish %d books (%lld waiting for their scan): %.1f ms\n", count,
        qlonglong(waiting), ms(t));

    {
        // Lives only in this block, so it no longer follows the state when the screen is measured.
        LibraryController controller(&state);
        t.restart();
        // Only 岳阳楼记 among the ten titles contains this text, and no author does, so one book in
        // ten has it: 50 of 500.
        controller.setSearchText(QStringLiteral("岳阳"));
        std::printf("filter by a query (%d shown): %.1f ms\n", controller.displayedCount(), ms(t));
        t.restart();
        controller.setSearchText(QString());
        std::printf("clear the query (%d shown): %.1f ms\n", controller.displayedCount(), ms(t));
        t.restart();
        // The same sort run on its own, to tell how much of the controller's time below is spent
        // outside sorting.
        const QList<Book> byTitle = sortedBooks(state.books(), BookSortOrder::title);
        const double sortOnly = ms(t);
        t.restart();
        controller.setSortOrder(BookSortOrder::title);
        std::printf("sort by title: %.1f ms (the sort itself %.1f ms, the rest publishing)\n",
            ms(t), sortOnly);
        t.restart();
        state.markOpened(state.books().last().id());
        std::printf("republish after one book moved to the top (shelf by title): %.1f ms\n", ms(t));
        // Switched before the clock restarts, so the next figure holds the republishing alone.
        controller.setSortOrder(BookSortOrder::recent);
        t.restart();
        state.markOpened(state.books().last().id());
        std::printf(
            "republish after one book moved to the top (shelf by recent): %.1f ms\n", ms(t));
        t.restart();
        state.library().updateProgress(state.books().at(count / 2).id(), 0.77);
        state.reload();
        std::printf("republish after a progress save: %.2f ms\n", ms(t));
    }

    // The style has to be chosen before any QML that uses Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    provideQmlSingleton(&state);
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    // The Loader starts inactive, so the window can draw an empty frame first and the time
    // measured after activation is that of the shelf, not of creating the window.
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
    waitForFrame(window);
    QQuickItem *loader = findItem(window->contentItem(), QStringLiteral("shelf"));

    t.restart();
    StallMonitor monitor;
    loader->setProperty("active", true);
    waitForFrame(window);
    std::printf("first frame of the shelf (%lld scans still waiting): %.1f ms\n",
        qlonglong(unscanned(state.library())), ms(t));
    // Started after the first frame, so building the shelf does not count as a stall.
    monitor.start();
    // The ten-minute limit counts from the loading of the library. Looking every 20 ms makes the
    // printed total late by about that much at most when the loop is not held up.
    while (unscanned(state.library()) > 0 && sinceStart.elapsed() < 600000)
        spin(20);
    std::printf("every scan result applied: %.1f ms after start; longest GUI-thread stall "
                "while they were applied: %.1f ms\n",
        ms(sinceStart), monitor.longest());
    if (const QString folder = qEnvironmentVariable("BENCH_SCREENSHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        window->grabWindow().save(folder + QStringLiteral("/shelf-%1.png").arg(count));
    }

    auto *list = qobject_cast<QQuickItem *>(findItem(window->contentItem(), "bookList"));
    if (!list)
        return 1;
    const double contentHeight = list->property("contentHeight").toDouble();
    const double viewHeight = list->height();
    // One wheel-like step per frame: layout (delegate creation and reuse) and drawing, both on
    // the GUI thread with the software renderer.
    std::vector<double> frames;
    // For a content height of 40,000 px and a view of 760 px, y runs from 0 to 39,120, which makes
    // 327 frames.
    for (double y = 0; y < contentHeight - viewHeight; y += 120) {
        QElapsedTimer frame;
        frame.start();
        list->setProperty("contentY", y);
        // Lays out the rows for the new position now, inside the timed span, before the grab draws
        // them.
        QMetaObject::invokeMethod(list, "forceLayout");
        const QImage image = window->grabWindow();
        frames.push_back(ms(frame));
        if (image.isNull())
            return 1;
    }
    std::sort(frames.begin(), frames.end());
    // Expects sorted times and rounds the position down: with 327 frames, 0.95 gives 309.7 and so
    // index 309.
    const auto at = [&](double q) { return frames.at(size_t(q * double(frames.size() - 1))); };
    std::printf("full scroll: %zu frames of 120 px over %.0f px\n", frames.size(), contentHeight);
    std::printf("  per frame (layout + draw): median %.2f ms, p95 %.2f ms, p99 %.2f ms, max %.2f "
                "ms\n",
        at(0.5), at(0.95), at(0.99), frames.back());
    std::printf("  frames over 16 ms: %zu\n",
        size_t(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16.0; })));

    // Changing the sort and typing with the list on screen.
    QObject *controller = findItem(window->contentItem(), QStringLiteral("libraryView"))
                              ->property("controller")
                              .value<QObject *>();
    const char *const orders[] = { "added", "title", "progress", "recent" };
    for (const char *order : orders) {
        t.restart();
        controller->setProperty("sortOrder", QString::fromLatin1(order));
        waitForFrame(window);
        std::printf("sort by %s on screen, to the next frame: %.1f ms\n", order, ms(t));
    }
    // One character, then two, then none: the query grows as if typed, and the last step brings
    // the full list back.
    for (const QString &query : { QStringLiteral("岳"), QStringLiteral("岳阳"), QString() }) {
        t.restart();
        controller->setProperty("searchText", query);
        waitForFrame(window);
        std::printf(
            "query \"%s\" on screen, to the next frame: %.1f ms\n", qPrintable(query), ms(t));
    }
    return 0;
}

// Opens a generated Chinese novel of about seven million UTF-16 units (20 MB as UTF-8) in the
// text view and prints: the line-table pass alone, the first frame after the text is handed
// in, a font-size change, GUI-thread work per scrolled frame and the size of the tables.

#include "textview/BookTextView.h"
#include "textview/TextLinePass.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <numeric>

using namespace quillmere;

namespace {

// Builds the text from a fixed seed, so runs lay out the same novel and their figures can be
// compared. Each turn of the loop appends either a heading (about one in forty) or an indented
// paragraph of 20 to 259 draws, until the target is reached.
QString generateNovel(qint64 units)
{
    const QString common = QStringLiteral(
        "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能"
        "下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量"
        "都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各"
        "重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立"
        "代");
    // The comma fills three of the eight places, so it is drawn three times as often as any other
    // mark.
    const QString marks = QStringLiteral("，，，。、；！？");
    QRandomGenerator random(20261227);
    QString text;
    text.reserve(units + 1000);
    int chapter = 1;
    while (text.size() < units) {
        if (random.bounded(40) == 0) {
            text += QStringLiteral("第%1章 风起\n").arg(chapter++);
            continue;
        }
        text += QStringLiteral("\u3000\u3000");
        const int length = 20 + int(random.bounded(240));
        for (int i = 0; i < length; ++i) {
            // The first five draws of a paragraph take no mark, so punctuation never opens it.
            if (i > 4 && random.bounded(12) == 0)
                text += marks.at(random.bounded(marks.size()));
            else if (random.bounded(400) == 0)
                text += QStringLiteral(" Qt ");
            else
                text += common.at(random.bounded(common.size()));
        }
        text += QStringLiteral("。\n");
    }
    // The last paragraph usually overshoots. The cut may fall inside it, but cannot split a
    // character, since those used here take one UTF-16 unit each.
    text.truncate(units);
    return text;
}

double ms(const QElapsedTimer &timer)
{
    // Dividing nanoseconds keeps the fractions of a millisecond that elapsed() would drop, and the
    // scroll figures need them.
    return timer.nsecsElapsed() / 1e6;
}

// Times the GUI-thread half of a frame: the visible lines, overlays and new tiles.
class TimedView : public BookTextView
{
public:
    using BookTextView::BookTextView;
    // Holds the latest polish alone: a frame that needs no polish leaves the earlier value
    // standing.
    double polishMs = 0;

protected:
    void updatePolish() override
    {
        QElapsedTimer timer;
        timer.start();
        BookTextView::updatePolish();
        polishMs = ms(timer);
    }
};

// Keeps the GUI thread's events running until the condition holds, and returns false on timeout.
// The condition is tested first, so one that already holds returns without handling an event.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Both variables are read when Qt starts up, so they must be set before the application object
    // is made. A value from the environment wins, which allows a run on a real display or another
    // backend.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QUICK_BACKEND").isEmpty())
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);

    QElapsedTimer timer;
    timer.start();
    const QString text = generateNovel(7'000'000);
    std::printf("generated novel: %lld UTF-16 units, %.1f MB as UTF-8, %.0f ms\n",
        qint64(text.size()), text.toUtf8().size() / 1e6, ms(timer));

    TextLineStyle style;
    style.fontPixelSize = 20;
    style.textWidth = 800 - 2 * 22;
    style.lineSpacing = 14;
    // Thread counts at an 800-point window, then a narrow 400-point one (twice the lines).
    for (const auto &[threads, windowWidth] : std::initializer_list<std::pair<int, int>>{
             { 1, 800 }, { 4, 800 }, { 8, 800 }, { 8, 400 } }) {
        // The margins of 22 on each side leave 756 for text in the 800-point window and 356 in the
        // 400-point one.
        style.textWidth = windowWidth - 2 * 22;
        // A new pool for each case keeps threads of the previous one from taking part.
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        std::shared_ptr<const TextLineTable> table;
        QMutex mutex;
        timer.restart();
        TextLinePass::start(
            pool, text, style, 1, [&](quint64, std::shared_ptr<const TextLineTable> t) {
                QMutexLocker lock(&mutex);
                table = std::move(t);
            });
        // Once this loop ends no pool thread is running, so the table can be read below without
        // the lock.
        while (!pool.waitForDone(1)) { }
        std::printf("line-table pass, %d thread(s), %d pt window: %.0f ms, %d lines, tables "
                    "%.2f MB = %.1f %% of the text's %.1f MB\n",
            threads, windowWidth, ms(timer), table->lineCount(), table->memoryBytes() / 1e6,
            100.0 * double(table->memoryBytes()) / double(text.size() * 2), text.size() * 2 / 1e6);
    }

    QQuickWindow window;
    window.resize(800, 1000);
    auto *view = new TimedView(window.contentItem());
    view->setSize(QSizeF(800, 1000));
    window.show();
    // A window that is not exposed draws no frames, and the waits on swapped frames below would
    // run into their timeout.
    waitFor([&] { return window.isExposed(); });

    QElapsedTimer frame;
    double syncMs = 0;
    bool synced = false;
    // Direct connections run the handlers at the moment of the signal, on the thread that emits
    // it. Queued ones would time the event loop rather than the synchronisation.
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window, [&] { frame.start(); },
        Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::afterSynchronizing, &window,
        [&] {
            syncMs = ms(frame);
            synced = true;
        },
        Qt::DirectConnection);
    int swapped = 0;
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&] { ++swapped; }, Qt::DirectConnection);

    // The count is taken after the layout has ended, so an earlier frame cannot satisfy the wait.
    // The update asks for a new frame in case none is pending.
    auto frameAfterLayout = [&] {
        waitFor([&] { return !view->isBusy(); });
        const int before = swapped;
        view->update();
        waitFor([&] { return swapped > before; });
    };

    timer.restart();
    view->setText(text);
    bool landed = false;
    QObject::connect(view, &BookTextView::layoutFinished, view, [&] { landed = true; });
    waitFor([&] { return landed; });
    const double landedMs = ms(timer);
    frameAfterLayout();
    std::printf("first frame after the text is handed in: %.0f ms (table landed at %.0f ms)\n",
        ms(timer), landedMs);

    // Starts the font change at 0.4 of the scrollable range, so the fraction printed afterwards
    // shows how well the place was kept: 0.4000 is exact.
    view->setContentY((view->contentHeight() - view->height()) * 0.4);
    landed = false;
    double shownMs = -1;
    // Keeps the time of the first page shown and ignores later ones; -1 in the output means that
    // none was reported.
    const QMetaObject::Connection shown = QObject::connect(
        view, &BookTextView::pageShown, view, [&] { shownMs = shownMs < 0 ? ms(timer) : shownMs; });
    timer.restart();
    view->setFontSize(22);
    waitFor([&] { return landed; });
    QObject::disconnect(shown);
    const int before = swapped;
    waitFor([&] { return swapped > before; });
    std::printf("font size 20 -> 22 relaid and shown: %.0f ms (first page at %.0f ms), fraction "
                "kept at %.4f\n",
        ms(timer), shownMs, view->contentY() / (view->contentHeight() - view->height()));

    // A well-annotated book: 2,000 highlights, one every 3,500 units, and a long selection.
    std::vector<BookTextHighlight> highlights;
    // Starts run from 100 to 6,996,600, which makes 2,000 highlights in 7,000,000 units.
    for (qint64 at = 100; at < text.size(); at += 3500)
        highlights.push_back({ at, 120, QColor(255, 204, 0) });
    view->setHighlights(highlights);
    view->select(text.size() / 3, text.size() / 3);

    std::vector<double> syncs;
    std::vector<double> frames;
    std::vector<double> guiWork;
    for (int i = 0; i < 600; ++i) {
        // Cleared before the move, so a frame swapped without a synchronisation adds no stale
        // syncMs to the samples below.
        synced = false;
        const int last = swapped;
        QElapsedTimer whole;
        whole.start();
        view->setContentY(view->contentY() + 23);
        waitFor([&] { return swapped > last; });
        frames.push_back(ms(whole));
        if (synced) {
            syncs.push_back(syncMs);
            // Polishing runs on the GUI thread and synchronising holds it up, so their sum is the
            // time a frame keeps that thread from other work.
            guiWork.push_back(syncMs + view->polishMs);
        }
    }
    std::sort(syncs.begin(), syncs.end());
    std::sort(frames.begin(), frames.end());
    std::sort(guiWork.begin(), guiWork.end());
    // Needs sorted input, hence the sorts above. The index is rounded down: with 600 samples, 0.5
    // picks index 299, 0.95 picks 569 and 1.0 the last, the maximum. No samples give 0.
    auto at = [](const std::vector<double> &v, double q) {
        return v.empty() ? 0.0 : v[std::size_t(q * double(v.size() - 1))];
    };
    std::printf("scroll frames (%zu, 23 px each, 2000 highlights, a selection): GUI-thread work "
                "(polish + sync) median %.2f ms, "
                "p95 %.2f ms, max %.2f ms; sync alone median %.2f ms; whole frame incl. software "
                "rendering median %.2f ms, p95 %.2f ms\n",
        guiWork.size(), at(guiWork, 0.5), at(guiWork, 0.95), at(guiWork, 1.0), at(syncs, 0.5),
        at(frames, 0.5), at(frames, 0.95));
    // This table was laid out at font size 22, so its line count is not that of the passes timed
    // at 20.
    if (const TextLineTable *table = view->lineTable())
        std::printf("view tables: %d lines, %.2f MB = %.1f %% of the text's %.1f MB\n",
            table->lineCount(), table->memoryBytes() / 1e6,
            100.0 * double(table->memoryBytes()) / double(text.size() * 2), text.size() * 2 / 1e6);
    return 0;
}

// Opens generated novels of 20, 80 and 200 MB (GB18030 and UTF-8; uniform paragraphs of common
// characters, and text with a real book's statistics) in the text reader's real screen and
// prints, for each: the tap (the screen made, as the shelf makes it) to the first page
// drawn, with the split between the loading pipeline and the text view, and a font-size change
// from the new size to the page drawn with it. Then the peak memory of three opens in a row of
// the 200 MB book against one. Prints only; never fails on a figure.
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "BookTextView.h"
#include "LibraryController.h"
#include "TxtReaderController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include "../support/BenchMeasures.h"
#include "../support/GeneratedNovel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

using namespace quillmere;
using namespace benchsupport;

namespace {

// Common characters of narrative prose.
const QString pool = QStringLiteral(
    "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过"
    "天去能对小多然于心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些所"
    "同日手又行意动方期它头经长儿回位分爱老因很给名法间斯知世什两次使身者被高已亲其进此话常与活正感"
    "见明问力理尔点文几定本公特做外孩相西果走将月十实向声车全信重三机工物气每并别真打太新比才便夫"
    "再");

// A novel with the statistics of a real one: a few thousand characters drawn by frequency (the
// most common far more often), sentences of varied length ending in 。！？ or ……, commas,
// enumeration commas and quotes inside them, now and then a number or a Latin name, paragraphs from
// a one-line reply to a page of narration, dialogue lines in quotes with who said them, a blank
// line between paragraphs and a titled heading every 40 to 80 paragraphs.
QString realisticNovel()
{
    QRandomGenerator random(20270103);
    // A book's few thousand characters: the common ones first, then the rest of the 3,755 of
    // GB 2312's first level in a shuffled order, so a page shows hundreds of different glyphs.
    QString characters = pool;
    {
        QByteArray levelOne;
        for (int lead = 0xB0; lead <= 0xD7; ++lead) {
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                if (lead == 0xD7 && trail > 0xF9)
                    break;
                levelOne += char(lead);
                levelOne += char(trail);
            }
        }
        UErrorCode status = U_ZERO_ERROR;
        UConverter *converter = ucnv_open("gb18030", &status);
        QString decoded(levelOne.size(), Qt::Uninitialized);
        const int32_t n = ucnv_toUChars(converter, reinterpret_cast<UChar *>(decoded.data()),
            int32_t(decoded.size()), levelOne.constData(), int32_t(levelOne.size()), &status);
        ucnv_close(converter);
        decoded.truncate(U_SUCCESS(status) ? n : 0);
        QString rest;
        for (const QChar c : std::as_const(decoded)) {
            if (!pool.contains(c))
                rest += c;
        }
        for (qsizetype i = rest.size() - 1; i > 0; --i)
            std::swap(rest[i], rest[qsizetype(random.bounded(quint32(i + 1)))]);
        characters += rest;
    }
    const auto character = [&] {
        // About Zipf's law: the index of a draw falls off like 1/rank.
        const double u = random.generateDouble();
        const int rank = int(std::pow(double(characters.size()), u)) - 1;
        return characters.at(std::clamp(rank, 0, int(characters.size()) - 1));
    };
    const QStringList names = { QStringLiteral("林秋"), QStringLiteral("沈默"),
        QStringLiteral("老周"), QStringLiteral("Anna"), QStringLiteral("苏小姐") };
    const QStringList saying = { QStringLiteral("说"), QStringLiteral("问"),
        QStringLiteral("低声道"), QStringLiteral("笑着说"), QStringLiteral("叹了口气") };
    QString text;
    text.reserve(11000000);
    const auto sentence = [&](int minimum, int spread) {
        const int length = minimum + int(random.bounded(spread));
        for (int i = 0; i < length; ++i) {
            text += character();
            const quint32 mark = random.bounded(1000);
            if (i + 1 < length && mark < 90)
                text += u'，';
            else if (i + 1 < length && mark < 100)
                text += u'、';
            else if (mark < 102)
                text += QString::number(1 + random.bounded(2000));
            else if (mark < 104)
                text += names.at(int(random.bounded(names.size())));
        }
        const quint32 end = random.bounded(20);
        text += end < 15 ? QStringLiteral("。")
            : end < 17   ? QStringLiteral("！")
            : end < 19   ? QStringLiteral("？")
                         : QStringLiteral("……");
    };
    int chapter = 0;
    int untilHeading = 0;
    int paragraphs = 0;
    while (text.size() < 10500000) {
        if (untilHeading-- <= 0) {
            text += QStringLiteral("第%1章　").arg(++chapter);
            for (int i = 2 + int(random.bounded(6)); i > 0; --i)
                text += character();
            text += QStringLiteral("\r\n\r\n");
            untilHeading = 40 + int(random.bounded(40));
        }
        text += QStringLiteral("\u3000\u3000");
        const quint32 kind = random.bounded(100);
        if (kind < 40) {
            // A line of dialogue, most of them short.
            text += u'“';
            for (int n = 1 + int(random.bounded(3)); n > 0; --n)
                sentence(2, 20);
            text += u'”';
            if (random.bounded(2) == 0)
                text += names.at(int(random.bounded(names.size())))
                    + saying.at(int(random.bounded(saying.size()))) + u'。';
        } else if (kind < 48) {
            // A short beat: "嗯。", "……"
            sentence(1, 4);
        } else if (kind < 92) {
            for (int n = 1 + int(random.bounded(6)); n > 0; --n)
                sentence(6, 34);
        } else {
            // A page of narration.
            for (int n = 15 + int(random.bounded(40)); n > 0; --n)
                sentence(6, 34);
        }
        // Now and then, as in a book that quotes one, a word in a script of its own.
        if (++paragraphs == 3 || random.bounded(3000) == 0)
            text += paragraphs % 2 ? QStringLiteral("（古叙利亚文 ܫܠܡܐ）")
                                   : QStringLiteral("（梵文 नमस्ते）");
        text += QStringLiteral("\r\n\r\n");
    }
    return text;
}

// The novel's bytes repeated up to the size, cut after a line break.
QByteArray sized(const QByteArray &novel, qsizetype megabytes)
{
    const qsizetype target = megabytes * 1000 * 1000;
    QByteArray bytes;
    bytes.reserve(target + novel.size());
    while (bytes.size() < target)
        bytes += novel;
    const qsizetype cut = bytes.lastIndexOf("\r\n", target);
    bytes.truncate(cut > 0 ? cut + 2 : target);
    return bytes;
}

struct Opened
{
    std::unique_ptr<QQuickView> view;
    BookTextView *page = nullptr;
    double textReady = 0;
    double laidOut = 0;
    double drawn = 0;
    double exact = 0;
    std::atomic<int> swaps{ 0 };
    std::atomic<qint64> lastSwap{ 0 };
    QElapsedTimer timer;
};

// The tap: the shelf makes the reader's screen with the book's map and shows it.
std::unique_ptr<Opened> open(QQmlEngine &engine, const Book &book)
{
    auto opened = std::make_unique<Opened>();
    Opened *o = opened.get();
    o->view = std::make_unique<QQuickView>(&engine, nullptr);
    o->view->setResizeMode(QQuickView::SizeRootObjectToView);
    o->view->resize(1100, 760);
    QObject::connect(
        o->view.get(), &QQuickWindow::frameSwapped, o->view.get(),
        [o] {
            o->lastSwap = o->timer.nsecsElapsed();
            ++o->swaps;
        },
        Qt::DirectConnection);
    o->timer.start();
    o->view->setInitialProperties({ { "book", LibraryController::bookMap(book) } });
    o->view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/txtreader/TXTReaderView.qml")));
    if (o->view->status() != QQuickView::Ready)
        return nullptr;
    o->view->show();
    auto *txt = qobject_cast<TxtReaderController *>(
        o->view->rootObject()->property("controller").value<QObject *>());
    if (!waitFor([&] { return !txt->isLoading(); }))
        return nullptr;
    o->textReady = ms(o->timer);
    if (txt->contentState() != TxtReaderController::Reading) {
        std::fprintf(stderr, "the novel did not open: %s\n", qPrintable(txt->errorMessageText()));
        return nullptr;
    }
    waitFor([&] {
        o->page = qobject_cast<BookTextView *>(
            o->view->rootObject()->property("textView").value<QObject *>());
        return o->page && !o->page->isBusy();
    });
    o->laidOut = ms(o->timer);
    const int before = o->swaps;
    waitFor([&] { return o->swaps > before; });
    o->drawn = o->lastSwap / 1e6;
    waitFor([&] { return o->page->isExact(); });
    o->exact = ms(o->timer);
    return opened;
}

// From a new size to the first frame drawn with it.
// From a new size to the first frame drawn with it, and to the whole table.
std::pair<double, double> fontChange(Opened &o, double size)
{
    bool shown = false;
    bool exact = false;
    const auto onShown = QObject::connect(o.page, &BookTextView::pageShown, [&] { shown = true; });
    const auto onExact
        = QObject::connect(o.page, &BookTextView::layoutFinished, [&] { exact = true; });
    o.timer.restart();
    o.page->setFontSize(size);
    waitFor([&] { return shown; });
    const int before = o.swaps;
    waitFor([&] { return o.swaps > before; }, 5000);
    const double drawn = o.lastSwap / 1e6;
    waitFor([&] { return exact; });
    const double whole = ms(o.timer);
    QObject::disconnect(onShown);
    QObject::disconnect(onExact);
    return { drawn, whole };
}

// Qt's complaints that a font cannot shape a script the text asks for, counted and kept off
// stderr so the count is printed once; everything else goes through.
std::atomic<int> fontWarnings{ 0 };
QtMessageHandler passOn = nullptr;

void countFontWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QStringLiteral("OpenType support missing")))
        ++fontWarnings;
    else
        passOn(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    passOn = qInstallMessageHandler(countFontWarnings);
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QUICK_BACKEND").isEmpty())
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);

    AppTestEnvironment &env = AppTestEnvironment::instance();
    QTemporaryDir sources;
    QQmlEngine engine;
    env.registerWith(engine);
    std::printf("%d threads, window 1100 x 760\n", QThread::idealThreadCount());

    struct Kind
    {
        const char *name;
        QByteArray novel;
    };
    std::vector<Kind> kinds;
    {
        const QString text = benchsupport::generateNovel(pool);
        kinds.push_back({ "GB18030", benchsupport::toGb18030(text) });
        kinds.push_back({ "UTF-8", text.toUtf8() });
        const QString real = realisticNovel();
        kinds.push_back({ "GB18030, real-book statistics", benchsupport::toGb18030(real) });
        kinds.push_back({ "UTF-8, real-book statistics", real.toUtf8() });
    }

    std::optional<Book> largest;
    for (const Kind &kind : kinds) {
        for (const qsizetype megabytes : { 20, 80, 200 }) {
            const QString source
                = sources.filePath(QStringLiteral("%1-%2.txt").arg(kind.name).arg(megabytes));
            {
                const QByteArray bytes = sized(kind.novel, megabytes);
                QFile file(source);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                    std::fprintf(stderr, "cannot write the novel\n");
                    return 1;
                }
            }
            const Book book = env.appState().library().importBook(source, true, std::nullopt);
            QFile::remove(source);
            env.appState().reload();
            if (megabytes == 200 && !largest)
                largest = book;
            auto opened = open(engine, book);
            if (!opened) {
                std::fprintf(stderr, "the %s novel did not open\n", kind.name);
                return 1;
            }
            const auto [change, changeExact] = fontChange(*opened, opened->page->fontSize() + 2);
            std::printf("%3lld MB %-29s: tap to first page %5.0f ms (text ready %5.0f, whole line "
                        "table %5.0f); font change shown %5.0f ms (whole table %5.0f)\n",
                qlonglong(megabytes), kind.name, opened->drawn, opened->textReady, opened->exact,
                change, changeExact);
            std::fflush(stdout);
        }
    }

    // Three opens of the 200 MB GB18030 book in a row, each closed before the next.
    kinds.clear();
    QCoreApplication::processEvents();
    std::printf("resident before the opens: %lld MB\n", statusKilobytes("VmRSS:") / 1024);
    qint64 firstPeak = 0;
    for (int run = 1; run <= 3; ++run) {
        if (run == 1)
            resetPeak();
        {
            auto opened = open(engine, *largest);
            if (!opened)
                return 1;
            QMetaObject::invokeMethod(opened->view->rootObject(), "close");
        }
        // Let the closed reader's deferred deletions run.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const qint64 peak = statusKilobytes("VmHWM:") / 1024;
        if (run == 1)
            firstPeak = peak;
        std::printf("200 MB GB18030 open %d: peak resident %lld MB, resident after close %lld MB\n",
            run, peak, statusKilobytes("VmRSS:") / 1024);
        std::fflush(stdout);
    }
    std::printf("three opens in a row peak %.0f %% of one open\n",
        100.0 * double(statusKilobytes("VmHWM:") / 1024) / double(firstPeak));
    std::printf(
        "\"OpenType support missing\" warnings over all the opens: %d\n", fontWarnings.load());
    return 0;
}

// Opens a generated 20 MB GB18030 novel through the text reader's controller, from the tap
// (the controller made and shown) to the text ready for the view, and prints the time next to
// the pipeline's own steps run directly. Prints only; never fails on a figure.
#include "AppState.h"
#include "BookLibrary.h"
#include "ContentsModel.h"
#include "SearchSession.h"
#include "TextChapterDetector.h"
#include "TextChunker.h"
#include "TextDecoder.h"
#include "TxtReaderController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "../support/GeneratedNovel.h"

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace quillmere;

namespace {

// Common characters of narrative prose.
const QString pool = QStringLiteral(
    "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过"
    "天去能对小多然于心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些所"
    "同日手又行意动方期它头经长儿回位分爱老因很给名法间斯知世什两次使身者被高已亲其进此话常与活正感"
    "见明问力理尔点文几定本公特做外孩相西果走将月十实向声车全信重三机工物气每并别真打太新比才便夫"
    "再");

// Times a single run, unlike the controller's figure, which is the best of five.
double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QString source = root.filePath("novel.txt");
    {
        const QByteArray bytes = benchsupport::toGb18030(benchsupport::generateNovel(pool));
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write the novel\n");
            return 1;
        }
    }
    // The library lives in the temporary directory, so the run leaves the user's own books alone
    // and its files go when root is destroyed.
    AppState appState(std::make_unique<BookLibrary>(root.filePath("Quillmere/Books"),
                          root.filePath("Quillmere/library.json")),
        AppState::Options{});
    const Book book = appState.library().importBook(source, false, std::nullopt);
    appState.reload();
    // The library's own file for the book is measured, and the direct pipeline at the end decodes
    // this same path, so both figures cover the same bytes.
    const QString copy = *appState.library().fileURL(book);
    std::printf("novel: %.1f MB GB18030, %d threads\n", QFile(copy).size() / 1e6,
        QThread::idealThreadCount());

    constexpr int runs = 5;
    double best = 1e300;
    // Belongs to the run with the best total; it is not a minimum of its own.
    double bestOrganizing = 0;
    qsizetype units = 0;
    int chapters = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        // Zero means not decoded yet. The handler below stores only the first moment progress
        // reaches 1, so later signals cannot move it.
        double decodedAt = 0;
        timer.start();
        // Built after the timer starts, so the controller's construction counts as part of the
        // tap.
        TxtReaderController reader(appState, book);
        QEventLoop loop;
        QObject::connect(&reader, &TxtReaderController::loadProgressChanged, &loop, [&] {
            if (reader.loadProgress() >= 1 && decodedAt == 0)
                decodedAt = timer.nsecsElapsed() / 1e6;
        });
        QObject::connect(&reader, &TxtReaderController::contentStateChanged, &loop, [&] {
            if (!reader.isLoading())
                loop.quit();
        });
        reader.appear();
        // Loading may already be over when appear() returns. quit() has no effect on a loop that
        // is not running, so entering exec() then could wait forever.
        if (reader.isLoading())
            loop.exec();
        const double total = timer.nsecsElapsed() / 1e6;
        // Loading also ends when the book fails to open, so the state is checked before the time
        // is accepted.
        if (reader.contentState() != TxtReaderController::Reading) {
            std::fprintf(
                stderr, "the novel did not open: %s\n", qPrintable(reader.errorMessageText()));
            return 1;
        }
        if (total < best) {
            best = total;
            // With a total of 400 ms and decoding finished at 250 ms, this keeps 150 ms.
            bestOrganizing = total - decodedAt;
        }
        units = reader.text().size();
        chapters = reader.chapterModel()->count();
        // Runs once, after the last total is taken, so searching adds nothing to the opening
        // times.
        if (run == runs - 1) {
            // The search sheet searches on the GUI thread at every keystroke.
            SearchSession &search = *reader.searchSession();
            // This novel is generated without an extra word and the pool lacks the first two
            // characters, so the query cannot match and the whole text has to be scanned. The
            // second query is the pool's first character, which turns up often enough for 200 hits
            // to be found early.
            const double missing
                = milliseconds([&] { search.setQuery(QStringLiteral("琥珀色的")); });
            const double common = milliseconds([&] { search.setQuery(QStringLiteral("的")); });
            std::printf("search keystroke: a word not in the book %.0f ms, a common one (200 "
                        "hits) %.1f ms\n",
                missing, common);
        }
        // Closed while the reader, its event loop and the application state still exist; the
        // reader and the loop are destroyed at the end of each pass.
        reader.close();
    }
    std::printf(
        "tap to text ready (decode, normalise, chapters; best of %d): %.0f ms\n", runs, best);
    std::printf(
        "  of which after the file was decoded (\"正在整理文本…\"): %.0f ms\n", bestOrganizing);
    std::printf("  %lld UTF-16 units, %d chapters\n", qlonglong(units), chapters);

    // The same steps called directly on this thread, for comparison.
    DecodedTextFile decoded;
    QString normalized;
    // Each step runs once and feeds the next, so the order matters. The sum leaves out the
    // controller's own work, and comparing it with the total above shows roughly what that adds.
    const double decode = milliseconds([&] { decoded = TextDecoder::decodeFile(copy); });
    const double normalize
        = milliseconds([&] { normalized = TextChunker::normalize(decoded.text); });
    const double detect = milliseconds([&] { TextChapterDetector::detect(normalized); });
    std::printf(
        "pipeline alone: decode %.0f ms, normalise %.0f ms, chapters %.0f ms, sum %.0f ms\n",
        decode, normalize, detect, decode + normalize + detect);
    // No view exists in this program, so the times above stop at the text being ready and include
    // no layout or drawing.
    std::printf("the first page on screen adds the text view's own first layout (its benchmark)\n");
    return 0;
}

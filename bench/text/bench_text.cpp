// Decodes, normalises and scans a generated 20 MB GB18030 novel, then searches it, and prints
// the times next to glibc iconv on the same file. Prints only; never fails on a figure.
#include "TextChapterDetector.h"
#include "TextChunker.h"
#include "TextDecoder.h"
#include "TextSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "../support/GeneratedNovel.h"

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace quillmere;

namespace {

using benchsupport::novelChapterEvery;
using benchsupport::novelParagraphs;
// 100,000 / 200 = 500, and generateNovel adds the word where p % 500 == 250. It therefore lands in
// paragraphs 250, 750 … 99,750: 200 places, as many as the 200 passed to find below.
constexpr int wordEvery = novelParagraphs / 200;
const QString word = QStringLiteral("琥珀");

// Common characters of narrative prose; none of them is in the searched word.
const QString pool = QStringLiteral(
    "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过"
    "天去能对小多然于心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些所"
    "同日手又行意动方期它头经长儿回位分爱老因很给名法间斯知世什两次使身者被高已亲其进此话常与活正感"
    "见明问力理尔点文几定本公特做外孩相西果走将月十实向声车全信重三机工物气每并别真打太新比才便夫再"
    "书部水像眼等体却加电主界门利海受听表德少克代员许稜先口由死安写性马光白或住难望教命花结乐色更");

// The best of a few runs, in milliseconds.
double bestOf(int runs, const std::function<void()> &work)
{
    // Starts above any real time so the first run replaces it; with zero runs this value would
    // come back unchanged.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        // Keeps the minimum, not the mean: other load on the machine can only lengthen a run.
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"novel.txt"_qs);
    {
        // The block frees the converted bytes and closes the file before anything reads it. QFile
        // buffers writes, so size() or a decode inside the block could see a file that is still
        // short. toGb18030 returns an empty array when conversion fails, which the isEmpty() check
        // below catches.
        const QByteArray bytes
            = benchsupport::toGb18030(benchsupport::generateNovel(pool, word, wordEvery));
        QFile file(path);
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly)
            || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "could not write the novel\n");
            return 1;
        }
    }
    const qint64 size = QFile(path).size();
    std::printf("novel: %.1f MB GB18030, %d paragraphs, a heading every %d\n", double(size) / 1e6,
        novelParagraphs, novelChapterEvery);

    const int runs = 5;
    // Declared outside the timed lambdas because each step reads what the previous one left here:
    // decoded feeds normalize, normalized feeds detect and find. Reordering the measurements would
    // time empty input.
    DecodedTextFile decoded;
    QString normalized;
    QList<TextChapter> chapters;
    const double decodeMs = bestOf(runs, [&] { decoded = TextDecoder::decodeFile(path); });
    const double normalizeMs
        = bestOf(runs, [&] { normalized = TextChunker::normalize(decoded.text); });
    const double chaptersMs
        = bestOf(runs, [&] { chapters = TextChapterDetector::detect(normalized); });
    // The decoded file and the text are locals here, so this figure also includes freeing them on
    // every run, and it need not equal the sum of the three steps above.
    const double pipelineMs = bestOf(runs, [&] {
        const DecodedTextFile file = TextDecoder::decodeFile(path);
        const QString text = TextChunker::normalize(file.text);
        chapters = TextChapterDetector::detect(text);
    });
    QList<TextSearchResult> hits;
    const double searchMs
        = bestOf(runs, [&] { hits = TextSearch::find(word, normalized, 200, 24); });

    std::printf("detected %s, %lld UTF-16 units, %lld chapters, %lld hits for the word\n",
        qPrintable(decoded.encodingName()), qlonglong(normalized.size()),
        qlonglong(chapters.size()), qlonglong(hits.size()));
    std::printf("decode (detect + read + convert)  %8.1f ms\n", decodeMs);
    std::printf("normalise                         %8.1f ms\n", normalizeMs);
    std::printf("chapter detection                 %8.1f ms\n", chaptersMs);
    std::printf("whole pipeline                    %8.1f ms   (aim: under 500 ms)\n", pipelineMs);
    std::printf("search, 200 hits                  %8.1f ms   (aim: under 50 ms)\n", searchMs);
    {
        // The worst case of a naive matcher: a long query that nearly matches everywhere.
        const QString text(1000000, u'a');
        // The text has no 'b', so nothing matches, yet 999 units agree before the last one fails.
        // A matcher that restarts at each of the 999,001 possible positions would make about a
        // billion comparisons.
        const QString query = QString(999, u'a') + u'b';
        const double hostileMs
            = bestOf(runs, [&] { hits = TextSearch::find(query, text, 200, 24); });
        std::printf("search, 1M units, 1,000-unit query %7.1f ms   (%lld hits)\n", hostileMs,
            qlonglong(hits.size()));
        const QString whole = normalized.left(1000000);
        // Takes 999 units from the middle of the searched text and ends them with '!', which the
        // generator never writes. The query thus agrees with the text at unit 500,000 up to its
        // last unit and still misses.
        const QString miss = whole.mid(500000, 999) + u'!';
        const double missMs = bestOf(runs, [&] { hits = TextSearch::find(miss, whole, 200, 24); });
        std::printf("search, 1M units of the novel, 1,000-unit miss %6.1f ms\n", missMs);
    }

    // A missing iconv ends the run with success, since the figures above are already printed.
    if (QStandardPaths::findExecutable(u"iconv"_qs).isEmpty()) {
        std::printf("iconv: not installed\n");
        return 0;
    }
    // The time includes starting the process. Output goes to the null device so no disk write is
    // counted, and -1 waits without a time limit.
    const double iconvMs = bestOf(runs, [&] {
        QProcess iconv;
        iconv.setStandardOutputFile(QProcess::nullDevice());
        iconv.start(u"iconv"_qs, { u"-f"_qs, u"GB18030"_qs, u"-t"_qs, u"UTF-8"_qs, path });
        iconv.waitForFinished(-1);
    });
    // A ratio under 1 means the decoder was faster: 90 ms against iconv's 60 ms prints 1.50.
    std::printf("iconv -f GB18030 -t UTF-8         %8.1f ms   (decode / iconv: %.2f, aim: 2)\n",
        iconvMs, decodeMs / iconvMs);
    return 0;
}

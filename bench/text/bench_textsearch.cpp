// Searches books of 20, 80 and 200 MB, in UTF-8 and in GB18030, for a word whose first 200
// hits are all near the start: the answer is the same at every size, so the time should be.
// Each book is written, decoded and normalised as the reader would before it is searched.
// Prints only; never fails on a figure.
#include "TextChunker.h"
#include "TextDecoder.h"
#include "TextSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "../support/GeneratedNovel.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace quillmere;

namespace {

const QString word = QStringLiteral("琥珀");
const QString pool = QStringLiteral(
    "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过"
    "天去能对小多然于心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些所"
    "同日手又行意动方期它头经长儿回位分爱老因很给名法间斯知世什两次使身者被高已亲其进此话常与活正感"
    "见明问力理尔点文几定本公特做外孩相西果走将月十实向声车全信重三机工物气每并别真打太新比才便夫再"
    "书部水像眼等体却加电主界门利海受听表德少克代员许稜先口由死安写性马光白或住难望教命花结乐色更");

double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

QByteArray encodedAs(const QString &text, const char *converterName)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(converterName, &status);
    QByteArray bytes(text.size() * 3 + 16, Qt::Uninitialized);
    const int32_t n = ucnv_fromUChars(converter, bytes.data(), int32_t(bytes.size()),
        reinterpret_cast<const UChar *>(text.constData()), int32_t(text.size()), &status);
    ucnv_close(converter);
    bytes.truncate(U_SUCCESS(status) ? n : 0);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The word ends every tenth paragraph of the opening (its 200th hit about 2,000 paragraphs
    // in) and never appears after it.
    const QString opening = benchsupport::generateNovel(pool, word, 10).left(400000);
    const QString rest = benchsupport::generateNovel(pool);

    struct Encoding
    {
        const char *name;
        const char *converter;
        double bytesPerUnit;
    };
    const Encoding encodings[] = { { "UTF-8", "UTF-8", 3.0 }, { "GB18030", "gb18030", 2.0 } };
    const int sizesMB[] = { 20, 80, 200 };

    std::printf("TXT search, 200 hits near the start (best of 5)\n");
    for (const Encoding &encoding : encodings) {
        double first = 0;
        for (const int mb : sizesMB) {
            const QString path = dir.filePath(u"book.txt"_qs);
            {
                const qsizetype units = qsizetype(mb * 1e6 / encoding.bytesPerUnit);
                QString text = opening;
                text.reserve(units);
                while (text.size() < units)
                    text += QStringView(rest).first(std::min(rest.size(), units - text.size()));
                const QByteArray bytes = encodedAs(text, encoding.converter);
                QFile file(path);
                if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly)
                    || file.write(bytes) != bytes.size()) {
                    std::fprintf(stderr, "could not write the book\n");
                    return 1;
                }
            }
            const qint64 size = QFile(path).size();
            QString normalized;
            {
                const DecodedTextFile decoded = TextDecoder::decodeFile(path);
                normalized = TextChunker::normalize(decoded.text);
            }
            QList<TextSearchResult> hits;
            const double searchMs
                = bestOf(5, [&] { hits = TextSearch::find(word, normalized, 200, 24); });
            if (mb == sizesMB[0])
                first = searchMs;
            std::printf("  %-7s %5.0f MB %11lld units: %3lld hits, last at %7lld  %7.2f ms"
                        "   (x%.2f of 20 MB; aim: within 1.5)\n",
                encoding.name, double(size) / 1e6, qlonglong(normalized.size()),
                qlonglong(hits.size()),
                hits.isEmpty() ? -1LL : qlonglong(hits.last().range.location), searchMs,
                searchMs / first);
        }
    }
    return 0;
}

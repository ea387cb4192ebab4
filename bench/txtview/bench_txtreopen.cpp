// Reopening a large book at its saved fraction: for generated novels past the preview threshold
// (a 200 MB one of even paragraphs, a 20 MB one of short dialogue lines and long paragraphs, a
// 20 MB one opening with a long list of chapters) it opens the text view at 0.1, 0.5 and 0.9,
// then three more times at the fraction each open reported, and prints how many lines the top
// line lies from where the whole table puts the asked fraction: for the preview, once the whole
// table has landed, and on each reopening. Prints only; never fails on a figure.
#include "BookTextView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>

#include "../support/BenchMeasures.h"
#include "../support/GeneratedNovel.h"

#include <cstdio>
#include <functional>

using namespace quillmere;

namespace {

const QString pool = QStringLiteral(
    "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过"
    "天去能对小多然于心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些所"
    "同日手又行意动方期它头经长儿回位分爱老因很给名法间斯知世什两次使身者被高已亲其进此话常与活正感"
    "见明问力理尔点文几定本公特做外孩相西果走将月十实向声车全信重三机工物气每并别真打太新比才便夫"
    "再");

// The novel repeated up to about the size its GB18030 file would have (two bytes a character),
// cut after a line break.
QString sized(const QString &novel, qsizetype megabytes)
{
    const qsizetype units = megabytes * 1000 * 1000 / 2;
    QString text;
    text.reserve(units + novel.size());
    while (text.size() < units)
        text += novel;
    const qsizetype cut = text.lastIndexOf(QStringLiteral("\r\n"), units);
    text.truncate(cut > 0 ? cut + 2 : units);
    return text;
}

struct Open
{
    double reported = -1;
    int previewLine = 0; // the preview's top line, placed in the whole table
    int landedLine = 0;
    int exactLine = 0; // the whole table's top line for the asked fraction
};

Open open(QQuickWindow &window, const QString &text, double fraction)
{
    Open result;
    auto *view = new BookTextView(window.contentItem());
    view->setSize(window.size());
    view->setFontSize(20);
    view->setLineHeight(1.7);
    view->setInitialProgress(fraction);
    qint64 previewOffset = -1;
    QObject::connect(view, &BookTextView::pageShown, view, [&] {
        if (previewOffset < 0) {
            const TextLineTable *table = view->lineTable();
            previewOffset = table->lineStart(table->lineAtY(view->contentY() - view->kTopInset));
        }
    });
    QObject::connect(view, &BookTextView::progress, view, [&](double f) {
        if (result.reported < 0)
            result.reported = f;
    });
    view->setText(text);
    if (!benchsupport::waitFor([&] { return view->isExact() && result.reported >= 0; }, 300000)) {
        std::fprintf(stderr, "the text was never laid out\n");
        std::exit(1);
    }
    const TextLineTable *table = view->lineTable();
    const double span = std::max(0.0, view->contentHeight() - view->height());
    result.exactLine = table->lineAtY(fraction * span - BookTextView::kTopInset);
    result.landedLine = table->lineAtY(view->contentY() - BookTextView::kTopInset);
    result.previewLine = table->lineForOffset(previewOffset);
    delete view;
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QUICK_BACKEND").isEmpty())
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.resize(760, 700);
    window.show();
    std::printf("view 760 x 700, 20 px, line height 1.7; drift in lines of the whole table\n");

    struct Novel
    {
        const char *name;
        QString text;
    };
    // Many books open with a list of their chapters: short lines unlike the rest.
    QString contents;
    for (int chapter = 1; chapter <= 3000; ++chapter)
        contents += QStringLiteral("第%1章 风起云涌\r\n").arg(chapter);
    const Novel novels[] = {
        { "200 MB even paragraphs", sized(benchsupport::generateNovel(pool), 200) },
        { " 20 MB dialogue + long", sized(benchsupport::generateDialogueNovel(pool), 20) },
        { " 20 MB contents first ", contents + sized(benchsupport::generateNovel(pool), 20) },
    };
    for (const Novel &novel : novels) {
        for (const double asked : { 0.1, 0.5, 0.9 }) {
            const Open first = open(window, novel.text, asked);
            std::printf("%s (%lld units) at %.1f: preview %+d lines, landed %+d lines, "
                        "reported %.6f;",
                novel.name, qlonglong(novel.text.size()), asked,
                first.previewLine - first.exactLine, first.landedLine - first.exactLine,
                first.reported);
            double fraction = first.reported;
            for (int reopen = 1; reopen <= 3; ++reopen) {
                const Open again = open(window, novel.text, fraction);
                std::printf(" reopen %d %+d lines (%.6f)", reopen,
                    again.landedLine - first.exactLine, again.reported);
                fraction = again.reported;
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    return 0;
}

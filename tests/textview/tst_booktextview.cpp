/*
 * Checks how BookTextView lays out, scrolls, paints, selects and zooms text by driving a real view
 * and reading back its signals, geometry and pixels. Most tests build a Page, which puts a view in
 * its own window with a spy on its progress signal. Layout finishes some time after the text is
 * set, so these tests wait for the first report before they scroll, measure or grab an image. The
 * menu, copy and pinch size tests use a bare view with no window, and the word test calls
 * TextWordBoundary directly. A slot ending in _data supplies the rows for the slot it is named
 * after.
 */
#include "textview/BookTextView.h"
#include "textview/TextPinchZoom.h"
#include "textview/TextSelectionMenu.h"
#include "textview/TextWordBoundary.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cmath>
#include <limits>
#include <memory>

using namespace quillmere;

namespace {

// Two paragraphs, each closed by a line break, with full-width punctuation and no spaces, so lines
// have to break between characters.
const QString kChinese = QStringLiteral(
    "江南的雨总是下得不紧不慢，像一位耐心的老先生，在青石板上一笔一划地写着谁也读不懂的字。"
    "她撑着油纸伞走过石桥，桥下的乌篷船缓缓划过，船夫哼着一支古老的调子。\n"
    "茶馆里坐满了人，说书先生一拍醒木，满堂便安静下来。他讲的是三百年前的一桩旧案，"
    "讲到紧要处，窗外恰好响起一声闷雷。\n");

// Sixty copies make 120 paragraphs, far taller than the default 320 pixel page, so there is a long
// span to scroll. The result is the same on each call, which lets tests work out offsets from a
// fresh copy.
QString longText()
{
    QString text;
    for (int i = 0; i < 60; ++i)
        text += kChinese;
    return text;
}

// NaN fails every ordered comparison, so a plain clamp to 0..1 cannot be relied on to catch it.
// Tests pass it as a progress value to pin down that it means the top.
double nan()
{
    return std::numeric_limits<double>::quiet_NaN();
}

// A window holding one view, sized like a small reader page.
struct Page
{
    // Owns the view through its content item, so the raw pointer below is never deleted here and
    // is valid as long as the Page is.
    QQuickWindow window;
    BookTextView *view;
    // Declared last and so destroyed first: the spy is gone before the window takes down the view
    // it listens to.
    std::unique_ptr<QSignalSpy> reports;

    // The size, font and starting fraction are set before the text, so the first layout already
    // has them. The spy is attached before control returns to an event loop, and the window is
    // shown last.
    explicit Page(const QString &text, double initialProgress = 0, QSize size = { 420, 320 })
    {
        window.resize(size);
        view = new BookTextView(window.contentItem());
        view->setSize(QSizeF(size));
        view->setFontFamily(QStringLiteral("Noto Serif CJK SC"));
        view->setFontSize(20);
        view->setLineHeight(1.7);
        view->setInitialProgress(initialProgress);
        view->setText(text);
        reports = std::make_unique<QSignalSpy>(view, &BookTextView::progress);
        window.show();
    }

    // Runs the event loop until a report arrives or the default timeout of five seconds passes. It
    // returns false on a timeout, so callers wrap it in QVERIFY.
    bool waitForFirstReport()
    {
        return QTest::qWaitFor([&] { return reports->count() > 0; });
    }
    // Needs at least one report, as taking the last entry of an empty spy is invalid.
    double lastReport() const { return reports->last().at(0).toDouble(); }
    // The largest contentY, and the divisor that turns a position into a fraction. It is 0 when
    // the text fits the view, so tests that divide by it use long text.
    double span() const { return std::max(0.0, view->contentHeight() - view->height()); }
};

// Paragraphs of uneven length, so an estimate of their lines is off.
QString unevenText(qsizetype units)
{
    // Paragraphs are added until the text reaches the asked size, so it can run over by part of
    // one paragraph. The longest is 304 characters, 23 Latin ones and a line break, 328 units in
    // all, which the 500 spare units cover.
    QString text;
    text.reserve(units + 500);
    // A fixed seed gives the same text on each call, so reopened books and stored offsets can be
    // compared between runs.
    quint32 seed = 7;
    while (text.size() < units) {
        // Unsigned arithmetic wraps at 32 bits by definition. From 7 the first step gives
        // 3429651764; shifted right by 8 and taken modulo 300 that is 277, so the first paragraph
        // has 282 characters.
        seed = seed * 1103515245 + 12345;
        const int length = 5 + int((seed >> 8) % 300);
        text += QString(length, QChar(0x6C34));
        // About a third of the paragraphs mix in Latin words, whose widths differ from the Han
        // character, so characters per line vary too.
        if (seed % 3 == 0)
            text += QStringLiteral(" Chapter words in Latin");
        text += u'\n';
    }
    return text;
}

// A snapshot of what stands at the top of the view. It holds a text offset and not just a y,
// because y values from an estimated table and from the exact one cannot be compared.
struct Top
{
    bool exact = false;
    qint64 offset = 0;
    // How far the top edge of the view lies below the top of that line, in pixels.
    double delta = 0;
    // The number of progress reports seen so far, which shows whether anything was reported before
    // this moment.
    qsizetype reports = 0;
};

Top topOf(const Page &page)
{
    const TextLineTable *table = page.view->lineTable();
    // Table positions start at the first line, while contentY also counts the inset above it, so
    // the inset is taken off before the lookup. At contentY 0 this gives a negative y.
    const double y = page.view->contentY() - BookTextView::kTopInset;
    const int line = table->lineAtY(y);
    return { page.view->isExact(), table->lineStart(line), y - table->lineY(line),
        page.reports->count() };
}

// Builds one highlight in the form the view takes them, a map with a start, a length and a colour.
// Nothing is checked here, so tests can pass negative or huge ranges.
QVariantMap highlight(qint64 location, qint64 length, const QColor &color)
{
    return { { "location", location }, { "length", length }, { "color", color } };
}

// The colour expected where a layer is painted over a background. The alpha is a separate
// argument, and any alpha inside the top colour is ignored. Red at 0.38 over white keeps red at
// 255 and leaves green and blue at 0.62, about 158.
QColor blend(const QColor &over, double alpha, const QColor &under)
{
    return QColor::fromRgbF(float(over.redF() * alpha + under.redF() * (1 - alpha)),
        float(over.greenF() * alpha + under.greenF() * (1 - alpha)),
        float(over.blueF() * alpha + under.blueF() * (1 - alpha)));
}

// Allows 3 steps of 255 per channel for rounding in the renderer. Alpha is not compared.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
        && std::abs(a.blue() - b.blue()) <= 3;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests. It calls
// initTestCase once before the others, and runs a test once for each row of its _data slot.
class TestBookTextView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void largeTextShowsAPreviewFirst();
    void reopeningKeepsThePlace_data();
    void reopeningKeepsThePlace();
    void firstRestoreAndReport_data();
    void firstRestoreAndReport();
    void nothingBeforeTheText();
    void scrollReportsClampedFraction();
    void whatRelaysTheText_data();
    void whatRelaysTheText();
    void supersededPassNeverLands_data();
    void supersededPassNeverLands();
    void highlightsCutToTheText_data();
    void highlightsCutToTheText();
    void layersFollowTheScroll_data();
    void layersFollowTheScroll();
    void pinchSizes_data();
    void pinchSizes();
    void ctrlWheelZooms();
    void selectionMenu_data();
    void selectionMenu();
    void wordsByIcu_data();
    void wordsByIcu();
    void mouseSelection();
    void pointAndOffsetRoundTrip();
    void copyGivesTheSource();
    void scrollToRange_data();
    void scrollToRange();
    void scrollToCharacterRange_data();
    void scrollToCharacterRange();
    void scrollToFractionAnimatesUnlessReduceMotion();
    void keyboardScrolls();
    void themesScreenshots();
};

// A large text shows the lines around its place before the whole table is laid out; a move in
// the preview keeps its text at the top when the table lands, and only then is the exact
// fraction reported.
void TestBookTextView::largeTextShowsAPreviewFirst()
{
    // Well above the size from which a preview is shown, so the whole table takes noticeably
    // longer than the first page.
    const QString text = unevenText(BookTextView::kPreviewFrom + 500000);
    Page page(text, 0.5, { 600, 400 });
    std::vector<Top> shown;
    QImage preview;
    // The first signal is the preview: its image is taken and the page is moved before the
    // snapshot, so the snapshot holds the moved place. The null check makes this happen once;
    // later signals, including those after the font change, are just recorded.
    QObject::connect(page.view, &BookTextView::pageShown, page.view, [&] {
        if (preview.isNull()) {
            preview = page.window.grabWindow();
            page.view->setContentY(page.view->contentY() + 100); // a few lines read on
        }
        shown.push_back(topOf(page));
    });
    QTRY_VERIFY_WITH_TIMEOUT(page.view->isExact(), 20000);
    QVERIFY(preview.save(QStringLiteral(QUILLMERE_SCREENSHOT_DIR "/textview-preview.png")));
    QVERIFY(page.window.grabWindow().save(
        QStringLiteral(QUILLMERE_SCREENSHOT_DIR "/textview-preview-exact.png")));
    // Exactly one preview and one exact page. A third signal would mean that the page was shown
    // again without need.
    QCOMPARE(shown.size(), std::size_t(2));
    QVERIFY(!shown[0].exact);
    // The scroll by 100 was made before this snapshot, so a count of 0 proves that moving within
    // the preview reports nothing.
    QCOMPARE(shown[0].reports, 0);
    QVERIFY(shown[1].exact);
    // The same line is at the top, shifted by less than a pixel, although its y may have changed
    // when the real heights above it replaced the estimates.
    QCOMPARE(shown[1].offset, shown[0].offset);
    QVERIFY(std::abs(shown[1].delta - shown[0].delta) < 1);
    QCOMPARE(page.reports->count(), 1);
    QCOMPARE(page.lastReport(), page.view->contentY() / page.span());
    // The estimate put the page near the asked place.
    QVERIFY2(
        std::abs(page.lastReport() - 0.5) < 0.05, qPrintable(QString::number(page.lastReport())));

    // A font change keeps the fraction of the scrollable height, not the line at the top: the
    // preview stands near it, the whole table on it.
    const Top before = topOf(page);
    const double fraction = page.lastReport();
    // Drops the first two snapshots, so that index 0 is again the preview and index 1 the exact
    // page, this time for the new size.
    shown.clear();
    page.view->setFontSize(26);
    QTRY_VERIFY_WITH_TIMEOUT(!shown.empty() && shown.back().exact, 20000);
    QCOMPARE(shown.size(), std::size_t(2));
    QVERIFY(!shown[0].exact);
    // The preview for the new size adds no report to those counted before the change.
    QCOMPARE(shown[0].reports, before.reports);
    QVERIFY(std::abs(page.view->contentY() / page.span() - fraction) < 1e-9);
    QVERIFY(std::abs(page.lastReport() - fraction) < 1e-9);
    const TextLineTable *table = page.view->lineTable();
    // Looks up the line the preview had at its top in the exact table, which gives its true place
    // as a fraction. With a span of 100000, a line at 52000 gives 0.52, within the 0.05 allowed
    // around 0.5.
    const double previewAt
        = (BookTextView::kTopInset + table->lineY(table->lineForOffset(shown[0].offset)))
        / page.span();
    QVERIFY2(std::abs(previewAt - fraction) < 0.05, qPrintable(QString::number(previewAt)));
}

void TestBookTextView::reopeningKeepsThePlace_data()
{
    QTest::addColumn<double>("fraction");
    QTest::newRow("0.1") << 0.1;
    QTest::newRow("0.5") << 0.5;
    QTest::newRow("0.9") << 0.9;
}

// A large book left alone after opening lands on the exact fraction asked, where a small text
// would be, not on the preview's estimate; so reopening at the fraction it reports shows the same
// text, time after time.
void TestBookTextView::reopeningKeepsThePlace()
{
    QFETCH(double, fraction);
    const QString text = unevenText(BookTextView::kPreviewFrom + 500000);
    // Filled in on the first opening and then held fixed, so the later openings are compared with
    // the first place and a small drift cannot build up unseen.
    qint64 expected = -1;
    double asked = fraction;
    for (int open = 0; open < 3; ++open) {
        Page page(text, asked, { 600, 400 });
        std::vector<Top> shown;
        // Connected before the event loop runs again, so the preview is caught too. Nothing is
        // scrolled here: the page must land on the asked fraction only if the reader has not
        // moved.
        QObject::connect(
            page.view, &BookTextView::pageShown, page.view, [&] { shown.push_back(topOf(page)); });
        QTRY_VERIFY_WITH_TIMEOUT(page.view->isExact() && page.reports->count() > 0, 20000);
        QCOMPARE(shown.size(), std::size_t(2));
        QVERIFY(!shown[0].exact);
        const TextLineTable *table = page.view->lineTable();
        const double span = page.span();
        if (open == 0) {
            // Works out from the exact table which line belongs at the asked fraction: fraction
            // times span is a contentY, and taking off the inset makes it a table position.
            expected = table->lineStart(table->lineAtY(fraction * span - BookTextView::kTopInset));
            // The preview stood near the place, estimated.
            const double previewAt
                = (BookTextView::kTopInset + table->lineY(table->lineForOffset(shown[0].offset)))
                / span;
            QVERIFY2(std::abs(previewAt - fraction) < 0.05, qPrintable(QString::number(previewAt)));
        }
        QCOMPARE(topOf(page).offset, expected);
        QCOMPARE(page.reports->count(), 1);
        QVERIFY(std::abs(page.lastReport() - fraction) < 1e-9);
        // The next opening starts from what this one reported, as a reader that stores its place
        // would do.
        asked = page.lastReport();
    }
}

void TestBookTextView::initTestCase()
{
    // Saving an image does not create folders, so without this the screenshot checks would fail in
    // a fresh build folder. The macro must expand to a string literal, since it is joined with
    // others at compile time.
    QDir().mkpath(QStringLiteral(QUILLMERE_SCREENSHOT_DIR));
}

void TestBookTextView::firstRestoreAndReport_data()
{
    QTest::addColumn<bool>("longText");
    QTest::addColumn<double>("initial");
    QTest::addColumn<double>("reported");

    QTest::newRow("NaN opens at the top") << true << nan() << 0.0;
    // Infinity is treated like NaN and not as a very large fraction: it opens at the top, while
    // the finite 1.7 is cut to 1 and opens at the end.
    QTest::newRow("infinity opens at the top")
        << true << std::numeric_limits<double>::infinity() << 0.0;
    QTest::newRow("1.7 opens at the end") << true << 1.7 << 1.0;
    QTest::newRow("negative opens at the top") << true << -0.4 << 0.0;
    QTest::newRow("a fraction is kept") << true << 0.25 << 0.25;
    // Text that fits has nothing left to scroll, so it counts as read to the end whatever fraction
    // was asked for.
    QTest::newRow("short text reports 1") << false << 0.0 << 1.0;
    QTest::newRow("short text with NaN reports 1") << false << nan() << 1.0;
}

void TestBookTextView::firstRestoreAndReport()
{
    QFETCH(bool, longText);
    QFETCH(double, initial);
    QFETCH(double, reported);

    // The fetched bool hides the function of the same name, so the function has to be called with
    // a leading ::.
    Page page(longText ? ::longText() : QStringLiteral("短短一行。"), initial);
    // Checked before any events run, so the view must count as busy from the moment it gets its
    // text.
    QVERIFY(page.view->isBusy());
    QVERIFY(page.waitForFirstReport());
    // Leaves time for a second report, which would otherwise arrive after the count was checked.
    QTest::qWait(50);
    QCOMPARE(page.reports->count(), 1);
    QCOMPARE(page.lastReport(), reported);
    QCOMPARE(page.view->currentProgress(), reported);
    if (longText) {
        QVERIFY(page.span() > 1000);
        QCOMPARE(page.view->contentY(), reported * page.span());
    } else {
        QCOMPARE(page.view->contentY(), 0.0);
    }
}

void TestBookTextView::nothingBeforeTheText()
{
    // A view waiting for its text never reports: an empty page would otherwise report 1.
    Page page(QString(), 0.4);
    // The Page only lends its window; this second view, which has not been given a text, is the
    // one under test. It belongs to the content item.
    BookTextView *waiting = new BookTextView(page.window.contentItem());
    waiting->setSize(QSizeF(300, 300));
    QSignalSpy reports(waiting, &BookTextView::progress);
    QTest::qWait(100);
    QCOMPARE(reports.count(), 0);
    // Still busy with generation 0: no layout pass has been started, and the view does not pass
    // for an empty, finished page.
    QVERIFY(waiting->isBusy());
    QCOMPARE(waiting->layoutGeneration(), quint64(0));

    // An empty text handed in is a text that fits the view.
    waiting->setText(QString());
    QTRY_COMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0).at(0).toDouble(), 1.0);
}

void TestBookTextView::scrollReportsClampedFraction()
{
    Page page(longText());
    QVERIFY(page.waitForFirstReport());
    // The report is read on the next line with no wait, so setContentY must send it before it
    // returns.
    page.view->setContentY(page.span() / 2);
    QCOMPARE(page.lastReport(), 0.5);
    // Below the range the position itself is cut to 0 and not just the reported fraction.
    page.view->setContentY(-300);
    QCOMPARE(page.view->contentY(), 0.0);
    QCOMPARE(page.lastReport(), 0.0);
    page.view->setContentY(page.span() + 500);
    QCOMPARE(page.lastReport(), 1.0);
}

void TestBookTextView::whatRelaysTheText_data()
{
    // Properties are set by name, so one test body serves each row. The last column tells changes
    // that only repaint from changes that move lines.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("relays");

    QTest::newRow("background only")
        << QByteArray("backgroundColor") << QVariant(QColor(16, 16, 16)) << false;
    QTest::newRow("text colour") << QByteArray("textColor") << QVariant(QColor(Qt::red)) << false;
    QTest::newRow("highlights") << QByteArray("highlights")
                                << QVariant(QVariantList{ highlight(10, 40, QColor(Qt::yellow)) })
                                << false;
    // The starting fraction is used up by the first layout; changing it later must neither lay out
    // again nor move the page.
    QTest::newRow("initial progress") << QByteArray("initialProgress") << QVariant(0.9) << false;
    QTest::newRow("margin") << QByteArray("horizontalMargin") << QVariant(40.0) << true;
    QTest::newRow("font size") << QByteArray("fontSize") << QVariant(26.0) << true;
    QTest::newRow("font family") << QByteArray("fontFamily")
                                 << QVariant(QStringLiteral("Noto Sans CJK SC")) << true;
    QTest::newRow("line height") << QByteArray("lineHeight") << QVariant(2.2) << true;
    QTest::newRow("paragraph spacing") << QByteArray("paragraphSpacing") << QVariant(1.5) << true;
    QTest::newRow("indent") << QByteArray("paragraphIndent") << QVariant(true) << true;
}

void TestBookTextView::whatRelaysTheText()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(bool, relays);

    // Opens at 0.3 and then moves to 0.6, so a restore that wrongly went back to the starting
    // fraction would be noticed.
    Page page(longText(), 0.3);
    QVERIFY(page.waitForFirstReport());
    page.view->setContentY(page.span() * 0.6);
    QCOMPARE(page.lastReport(), 0.6);
    const int reportsBefore = int(page.reports->count());
    const quint64 generation = page.view->layoutGeneration();
    const double heightBefore = page.view->contentHeight();
    // Created after the first layout has landed, so it counts just the passes caused by the
    // change.
    QSignalSpy landed(page.view, &BookTextView::layoutFinished);

    // For a name that is not a declared property, setProperty stores a dynamic one and returns
    // false, so a misspelt row fails here.
    QVERIFY(page.view->setProperty(property.constData(), value));
    // The rows that expect no layout need this wait: without it, a pass that was started by
    // mistake would not have had time to show.
    QTest::qWait(100);
    if (!relays) {
        QCOMPARE(page.view->layoutGeneration(), generation);
        QCOMPARE(landed.count(), 0);
        QCOMPARE(page.view->contentHeight(), heightBefore);
        return;
    }
    QTRY_COMPARE(landed.count(), 1);
    QCOMPARE(page.view->layoutGeneration(), generation + 1);
    // The same fraction of the new scrollable height, and the restore itself reports nothing.
    QCOMPARE(page.view->contentY(), 0.6 * page.span());
    QCOMPARE(int(page.reports->count()), reportsBefore);
    // The restore is silent, so a move of one pixel is needed to get a report and see that it
    // continues from 0.6.
    page.view->setContentY(page.view->contentY() + 1);
    QVERIFY(std::abs(page.lastReport() - 0.6) < 0.01);
}

void TestBookTextView::supersededPassNeverLands_data()
{
    QTest::addColumn<int>("finishMs");
    QTest::newRow("asked for at once") << 0;
    // Its workers done and its table posted before the change is asked for, as under load.
    QTest::newRow("asked for after the pass finished") << 300;
}

void TestBookTextView::supersededPassNeverLands()
{
    QFETCH(int, finishMs);
    Page page(longText());
    QVERIFY(page.waitForFirstReport());
    const double height20 = page.view->contentHeight();
    QSignalSpy landed(page.view, &BookTextView::layoutFinished);
    // The moment the pass for 30 has started, ask for 14: that pass is superseded before its
    // table can be handed over, whenever its workers finish.
    connect(page.view, &BookTextView::layoutGenerationChanged, page.view, [&] {
        // Generation 1 is the first layout, 2 the pass for size 30 and 3 the pass for size 14.
        // Setting 14 inside this handler raises the signal again with 3, and the check stops that
        // nested call from going further.
        if (page.view->layoutGeneration() != 2)
            return;
        // Blocks the thread that would receive the table. Workers can finish meanwhile, but their
        // result has to wait in the queue until after the newer size is asked for.
        QThread::msleep(finishMs);
        page.view->setFontSize(14);
    });
    page.view->setFontSize(30);
    QTRY_COMPARE(landed.count(), 1);
    // One layout has landed by now; this gives the superseded one time to turn up as a second.
    QTest::qWait(100);
    QCOMPARE(landed.count(), 1);
    QCOMPARE(page.view->layoutGeneration(), quint64(3));
    // Text at 14 is shorter than at 20 and text at 30 would be taller, so the height shows which
    // pass landed.
    QVERIFY(page.view->contentHeight() < height20);
}

void TestBookTextView::highlightsCutToTheText_data()
{
    QTest::addColumn<QVariantList>("highlights");
    QTest::addColumn<QList<int>>("offsets");
    QTest::addColumn<QList<QColor>>("colors"); // invalid: the page background shows

    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    const QColor none;
    // The text is 30 units long.
    QTest::newRow("negative start loses the units before the text")
        << QVariantList{ highlight(-5, 10, red) } << QList<int>{ 0, 4, 5, 8 }
        << QList<QColor>{ red, red, none, none };
    QTest::newRow("wholly before the text paints nothing")
        << QVariantList{ highlight(-100, 20, red) } << QList<int>{ 0, 5 }
        << QList<QColor>{ none, none };
    QTest::newRow("past the end is cut at the end")
        << QVariantList{ highlight(27, 100, red) } << QList<int>{ 26, 27, 29 }
        << QList<QColor>{ none, red, red };
    QTest::newRow("starting at the end paints nothing")
        << QVariantList{ highlight(30, 5, red) } << QList<int>{ 28, 29 }
        << QList<QColor>{ none, none };
    // In the last entry the start plus the length does not fit in 64 bits. The range must still
    // count as lying beyond the text and not wrap round to a negative end.
    QTest::newRow("far outside and zero length paint nothing") << QVariantList{
        highlight(std::numeric_limits<qint64>::max() / 2, 10, red), highlight(3, 0, red),
        highlight(5, -4, blue), highlight(std::numeric_limits<qint64>::max() - 5, 10, blue)
    } << QList<int>{ 0, 3, 10 } << QList<QColor>{ none, none, none };
    // Red covers 0 to 9 and blue 5 to 14. In the overlap the expected colour at 7 is blue alone
    // over the background, not a mix of the two.
    QTest::newRow("the later note wins where two overlap")
        << QVariantList{ highlight(0, 10, red), highlight(5, 10, blue) }
        << QList<int>{ 2, 7, 12, 17 } << QList<QColor>{ red, blue, blue, none };
    QTest::newRow("an earlier note under a later one stays hidden")
        << QVariantList{ highlight(4, 2, red), highlight(0, 10, blue) } << QList<int>{ 2, 4, 5 }
        << QList<QColor>{ blue, blue, blue };
}

void TestBookTextView::highlightsCutToTheText()
{
    QFETCH(QVariantList, highlights);
    QFETCH(QList<int>, offsets);
    QFETCH(QList<QColor>, colors);

    // The window is wide enough for one line, so each offset has its own box at the same height to
    // sample.
    Page page(QString(30, QChar(0x6C34)), 0, { 900, 200 }); // "水" × 30 on one line
    QVERIFY(page.waitForFirstReport());
    const QColor background(255, 255, 255);
    page.view->setBackgroundColor(background);
    page.view->setTextColor(Qt::transparent); // only the highlight layer shows
    page.view->setHighlightsVariant(highlights);
    const QImage image = page.window.grabWindow();
    for (int i = 0; i < offsets.size(); ++i) {
        // The box is in view coordinates and is used directly as a pixel position, which holds
        // because the view fills the window from its top left corner and the image is taken at a
        // pixel ratio of 1.
        const QRectF box = page.view->rectForOffset(offsets[i]);
        QVERIFY(!box.isEmpty());
        const QColor expected
            = colors[i].isValid() ? blend(colors[i], 0.38, background) : background;
        const QColor seen = image.pixelColor(box.center().toPoint());
        QVERIFY2(near(seen, expected),
            qPrintable(QStringLiteral("offset %1: %2, expected %3")
                           .arg(offsets[i])
                           .arg(seen.name(), expected.name())));
    }
}

void TestBookTextView::layersFollowTheScroll_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<double>("pinchScale");

    QTest::newRow("top") << 0.0 << 1.0;
    QTest::newRow("scrolled to a fractional offset") << 0.3137 << 1.0;
    QTest::newRow("end") << 1.0 << 1.0;
    QTest::newRow("scaled by a pinch") << 0.3137 << 1.3;
}

void TestBookTextView::layersFollowTheScroll()
{
    QFETCH(double, fraction);
    QFETCH(double, pinchScale);

    // With the line breaks removed the text is one paragraph, so no short line in the middle can
    // cut off the units sampled below.
    Page page(longText().remove(QLatin1Char('\n')), fraction);
    QVERIFY(page.waitForFirstReport());
    const QColor background(255, 255, 255);
    const QColor red(255, 0, 0);
    page.view->setBackgroundColor(background);
    page.view->setTextColor(Qt::transparent);
    // Paint and select units on the lines now in view, then sample them where they are drawn.
    const qint64 top = page.view->offsetAt(QPointF(30, 60));
    page.view->setHighlightsVariant({ highlight(top, 3, red) });
    page.view->select(top + 5, 3);
    QRectF marked = page.view->rectForOffset(top + 1);
    QRectF selected = page.view->rectForOffset(top + 6);
    QRectF plain = page.view->rectForOffset(top + 12);
    // The three samples must share a line; otherwise the plain one would prove nothing about the
    // layers beside it.
    QVERIFY(marked.top() == plain.top() && selected.top() == plain.top());
    if (pinchScale != 1) {
        page.view->pinchBegan();
        page.view->pinchChanged(pinchScale);
        // The page is drawn at the scale of the size the pinch would lead to, after its limits.
        // Here 1.3 times 20 is 26, within 14 to 32, so the scale stays 1.3; a pinch of 3 would be
        // shown at 1.6.
        const double scale = std::clamp(pinchScale * 20, 14.0, 32.0) / 20;
        // The boxes were measured before the pinch, and the view scales from its top left corner,
        // so position and size are multiplied alike.
        for (QRectF *box : { &marked, &selected, &plain })
            *box = QRectF(box->topLeft() * scale, box->size() * scale);
    }
    const QImage image = page.window.grabWindow();
    QVERIFY(near(image.pixelColor(marked.center().toPoint()), blend(red, 0.38, background)));
    // The selection colour carries its own alpha, which has to be passed separately because blend
    // ignores it.
    QVERIFY(near(image.pixelColor(selected.center().toPoint()),
        blend(page.view->selectionColor(), page.view->selectionColor().alphaF(), background)));
    QVERIFY(near(image.pixelColor(plain.center().toPoint()), background));
}

void TestBookTextView::pinchSizes_data()
{
    QTest::addColumn<double>("startSize");
    QTest::addColumn<QList<double>>("scales");
    QTest::addColumn<QList<double>>("asked");

    QTest::newRow("1.1 asks for 22") << 20.0 << QList<double>{ 1.1 } << QList<double>{ 22 };
    // A size is asked for when the rounded result differs from the last one. 20 times 1.02 is
    // 20.4, which rounds back to 20, so nothing is sent.
    QTest::newRow("1.02 asks for nothing") << 20.0 << QList<double>{ 1.02 } << QList<double>{};
    QTest::newRow("3 is lowered to 32") << 20.0 << QList<double>{ 3 } << QList<double>{ 32 };
    QTest::newRow("0.1 is raised to 14") << 20.0 << QList<double>{ 0.1 } << QList<double>{ 14 };
    // The scales 1.12 and 1.08 give 22.4 and 21.6, which both round to 22, the size already asked
    // for.
    QTest::newRow("repeats are asked once")
        << 20.0 << QList<double>{ 1.1, 1.1, 1.12, 1.08, 1.1 } << QList<double>{ 22 };
    QTest::newRow("back to the start asks again")
        << 20.0 << QList<double>{ 1.1, 1.0 } << QList<double>{ 22, 20 };
    // 19 times 1.5 is exactly 28.5, a half that tells this rounding from rounding to the even
    // number, which would give 28.
    QTest::newRow("halves round away from zero")
        << 19.0 << QList<double>{ 1.5 } << QList<double>{ 29 };
}

void TestBookTextView::pinchSizes()
{
    QFETCH(double, startSize);
    QFETCH(QList<double>, scales);
    QFETCH(QList<double>, asked);

    BookTextView view;
    view.setFontSize(startSize);
    QSignalSpy spy(&view, &BookTextView::fontSizeChange);
    view.pinchBegan();
    QVERIFY(view.isPinching());
    // Each scale is measured from the start of the pinch and not from the previous step: 1.1
    // followed by 1.0 leads back to the starting size.
    for (double scale : scales)
        view.pinchChanged(scale);
    view.pinchEnded();
    QVERIFY(!view.isPinching());
    QList<double> seen;
    for (const auto &args : spy)
        seen.append(args.at(0).toDouble());
    QCOMPARE(seen, asked);

    // The view never changes its own size; a later pinch starts from what the reader hands in.
    QCOMPARE(view.fontSize(), startSize);
}

void TestBookTextView::ctrlWheelZooms()
{
    Page page(longText());
    QVERIFY(page.waitForFirstReport());
    QSignalSpy spy(page.view, &BookTextView::fontSizeChange);
    const QPointF at(100, 100);
    for (int i = 0; i < 2; ++i) {
        // An angle of 120 is one notch of an ordinary mouse wheel. Both events are sent with no
        // event loop in between, as in a quick turn of the wheel.
        QWheelEvent wheel(at, page.window.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
            Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&page.window, &wheel);
    }
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toDouble(), 21.0);
    // The view keeps its font size of 20 throughout, so the second notch can reach 22 only by
    // counting on from the size last asked for.
    QCOMPARE(spy.at(1).at(0).toDouble(), 22.0);
    // A wheel has no release event, so the zoom must end by itself after a while. The position is
    // then still 0, which shows that the wheel did not scroll as well.
    QTRY_VERIFY(!page.view->isPinching());
    QCOMPARE(page.view->contentY(), 0.0);
}

void TestBookTextView::selectionMenu_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("quote");

    QTest::newRow("empty selection")
        << QStringLiteral("一段文字") << 1 << 0 << QStringList{ "selectAll" } << QString();
    // The five selected units are two spaces, a line break, a space and U+3000, the full-width
    // space. They can be copied, but leave no quote to highlight or note.
    QTest::newRow("white space and newlines only")
        << QStringLiteral("甲  \n \u3000乙") << 1 << 5 << QStringList{ "copy", "selectAll" }
        << QString();
    // Location 3 with length 6 takes in the space on each side of the word.
    QTest::newRow("a word with spaces around")
        << QStringLiteral("say word here") << 3 << 6
        << QStringList{ "highlight", "note", "copy", "selectAll" } << QStringLiteral("word");
    QTest::newRow("Chinese across a paragraph break")
        << QStringLiteral("第一段。\n第二段") << 2 << 5
        << QStringList{ "highlight", "note", "copy", "selectAll" } << QStringLiteral("段。\n第二");
}

void TestBookTextView::selectionMenu()
{
    QFETCH(QString, text);
    QFETCH(int, location);
    QFETCH(int, length);
    QFETCH(QStringList, actions);
    QFETCH(QString, quote);

    // No window and no layout: the menu and the quote must come from the text and the selection
    // alone.
    BookTextView view;
    view.setText(text);
    view.select(location, length);
    QStringList seen;
    QStringList titles;
    for (const QVariant &item : view.selectionMenu()) {
        seen.append(item.toMap().value("action").toString());
        titles.append(item.toMap().value("title").toString());
    }
    QCOMPARE(seen, actions);
    // The titles are checked in order, so highlight must come first and note second.
    if (actions.contains("highlight"))
        QCOMPARE(titles.mid(0, 2), (QStringList{ "划线", "笔记" }));

    QSignalSpy highlights(&view, &BookTextView::quickHighlight);
    QSignalSpy notes(&view, &BookTextView::quickNote);
    // Both actions are triggered even when the menu does not offer them; without a quote they must
    // send nothing.
    view.triggerMenuAction("highlight");
    view.triggerMenuAction("note");
    if (quote.isEmpty()) {
        QCOMPARE(highlights.count() + notes.count(), 0);
        return;
    }
    for (QSignalSpy *spy : { &highlights, &notes }) {
        QCOMPARE(spy->count(), 1);
        // The range as selected (spaces kept), the quote trimmed.
        QCOMPARE(spy->at(0).at(0).toLongLong(), qint64(location));
        QCOMPARE(spy->at(0).at(1).toLongLong(), qint64(length));
        QCOMPARE(spy->at(0).at(2).toString(), quote);
    }
    // Acting on a selection leaves it in place.
    QCOMPARE(view.selectionStart(), location);
    QCOMPARE(view.selectionLength(), length);
}

void TestBookTextView::wordsByIcu_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("word");

    // Chinese has no spaces between words, so finding this one takes a dictionary. Offset 2 is the
    // first character of the expected word.
    QTest::newRow("a Han word, not one character")
        << QStringLiteral("我们今天去公园散步") << 2 << QStringLiteral("今天");
    QTest::newRow("a Latin word") << QStringLiteral("read the novel now") << 11
                                  << QStringLiteral("novel");
    // Offset 5 is the line break itself, which belongs to no word, so the word that ends there is
    // taken.
    QTest::newRow("end of a paragraph takes the word before")
        << QStringLiteral("hello\nworld") << 5 << QStringLiteral("hello");
    // The offset equals the length of the text, one past the last character, and must still be
    // accepted.
    QTest::newRow("end of the text") << QStringLiteral("前言 序章") << 5 << QStringLiteral("序章");
    QTest::newRow("a blank line has no word") << QStringLiteral("a\n\nb") << 2 << QString();
}

void TestBookTextView::wordsByIcu()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QString, word);

    // The end is exclusive, so end minus start is the length. With no word the two are equal and
    // the result is empty.
    const auto [start, end] = TextWordBoundary::wordAt(text, offset);
    QCOMPARE(text.mid(start, end - start), word);
}

void TestBookTextView::mouseSelection()
{
    const QString text
        = QStringLiteral("我们今天去公园散步，看见许多孩子在草地上放风筝。\n第二段。");
    Page page(text, 0, { 900, 200 });
    QVERIFY(page.waitForFirstReport());
    // Looks the box up on each call, so points stay right if the layout moves.
    auto centre = [&](int offset) { return page.view->rectForOffset(offset).center().toPoint(); };

    QTest::mouseDClick(&page.window, Qt::LeftButton, Qt::NoModifier, centre(3));
    QCOMPARE(page.view->selectedText(), QStringLiteral("今天"));

    // Eight pixels left of the centre of a character about 20 wide is close to its leading edge,
    // so the click falls in the gap before offset 0. That gap is the anchor for the shift click
    // below.
    QTest::mouseClick(&page.window, Qt::LeftButton, Qt::NoModifier, centre(0) - QPoint(8, 0));
    QCOMPARE(page.view->selectionLength(), 0);
    // Right of the centre of offset 6 the nearest gap is 7, so the range from 0 has 7 units.
    QTest::mouseClick(&page.window, Qt::LeftButton, Qt::ShiftModifier, centre(6) + QPoint(8, 0));
    QCOMPARE(page.view->selectionStart(), 0);
    QCOMPARE(page.view->selectionLength(), 7);

    // A drag from the first paragraph into the second.
    QTest::mousePress(&page.window, Qt::LeftButton, Qt::NoModifier, centre(20) - QPoint(8, 0));
    QTest::mouseMove(&page.window, centre(24));
    QTest::mouseMove(&page.window, centre(27) + QPoint(8, 0));
    QTest::mouseRelease(&page.window, Qt::LeftButton, Qt::NoModifier, centre(27) + QPoint(8, 0));
    QCOMPARE(page.view->selectionStart(), 20);
    QCOMPARE(page.view->selectionLength(), 8);

    // A press held on the selection asks for the menu and keeps the selection; a click clears it.
    QSignalSpy menus(page.view, &BookTextView::menuRequested);
    QTest::mousePress(&page.window, Qt::LeftButton, Qt::NoModifier, centre(22));
    // The button is still down while this waits, so the request must come from holding it and not
    // from the release.
    QTRY_COMPARE(menus.count(), 1);
    QTest::mouseRelease(&page.window, Qt::LeftButton, Qt::NoModifier, centre(22));
    QCOMPARE(page.view->selectionLength(), 8);
    QTest::mouseClick(&page.window, Qt::LeftButton, Qt::NoModifier, centre(22));
    QCOMPARE(page.view->selectionLength(), 0);
    QTest::mouseClick(&page.window, Qt::RightButton, Qt::NoModifier, centre(2));
    QCOMPARE(menus.count(), 2);
}

void TestBookTextView::pointAndOffsetRoundTrip()
{
    Page page(longText(), 0.5);
    // Indent and spacing shift lines both ways, so the round trip also covers space that belongs
    // to no character.
    page.view->setParagraphIndent(true);
    page.view->setParagraphSpacing(0.8);
    QVERIFY(page.waitForFirstReport());
    const qint64 first = page.view->offsetAt(QPointF(0, 0));
    const qint64 last = page.view->offsetAt(QPointF(page.view->width(), page.view->height()));
    QVERIFY(last - first > 100);
    int checked = 0;
    for (qint64 offset = first; offset < last; ++offset) {
        const QRectF box = page.view->rectForOffset(offset);
        if (box.width() <= 0 || box.top() < 0 || box.bottom() > page.view->height())
            continue; // a paragraph break, or cut by the view's edge
        // The second argument asks for the character under the point. At the centre of a box the
        // gaps on both sides are equally near, so the nearest gap would not be a clear answer.
        QCOMPARE(page.view->offsetAt(box.center(), true), offset);
        // Between characters: the nearest gap, on the line under the point.
        QCOMPARE(page.view->offsetAt(box.topLeft() + QPointF(1, box.height() / 2)), offset);
        ++checked;
    }
    // Guards against a loop that skips each box and passes without checking anything.
    QVERIFY(checked > 50);
}

void TestBookTextView::copyGivesTheSource()
{
    // A no-break space, a line break and a double space: text taken from a laid-out document or
    // tidied on the way could lose any of them.
    const QString text = QStringLiteral("甲\u00a0乙\n丙  丁");
    BookTextView view;
    view.setText(text);
    view.select(0, text.size());
    view.copy();
    QClipboard *clipboard = QGuiApplication::clipboard();
    QCOMPARE(clipboard->text(), text);
    view.selectAll();
    QCOMPARE(view.selectionLength(), text.size());
    QCOMPARE(view.selectedText(), text);
}

void TestBookTextView::scrollToRange_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("selectedStart"); // -1: nothing changes
    QTest::addColumn<int>("selectedLength");

    const int size = int(longText().size());
    QTest::newRow("in the middle") << size / 2 << 6 << size / 2 << 6;
    // The end of the text is a valid place for an empty range, while one unit further is refused.
    QTest::newRow("at the end selects an empty range") << size << 4 << size << 0;
    QTest::newRow("past the end is cut") << size - 3 << 10 << size - 3 << 3;
    QTest::newRow("beyond the end does nothing") << size + 1 << 2 << -1 << 0;
    QTest::newRow("negative does nothing") << -1 << 2 << -1 << 0;
}

void TestBookTextView::scrollToRange()
{
    QFETCH(int, location);
    QFETCH(int, length);
    QFETCH(int, selectedStart);
    QFETCH(int, selectedLength);

    Page page(longText());
    QVERIFY(page.waitForFirstReport());
    // Leaves a known selection behind, so a refused request can be told from one that selected
    // something.
    page.view->select(5, 2);
    page.view->scrollToRange(location, length);
    if (selectedStart < 0) {
        QCOMPARE(page.view->selectionStart(), 5);
        QCOMPARE(page.view->contentY(), 0.0);
        return;
    }
    QCOMPARE(page.view->selectionStart(), selectedStart);
    QCOMPARE(page.view->selectionLength(), selectedLength);
    // At the end of the text there is no character to measure, so the last one stands in for it.
    const QRectF box
        = page.view->rectForOffset(std::min<int>(selectedStart, longText().size() - 1));
    QVERIFY(box.top() >= 0);
    QVERIFY(box.bottom() <= page.view->height());
}

void TestBookTextView::scrollToCharacterRange_data()
{
    QTest::addColumn<qint64>("location");
    // The key says how the expected position is worked out, because line tops and the span are
    // known only after layout.
    QTest::addColumn<QString>("expected"); // "12", "line", "span"

    QTest::newRow("offset 0 sits 12 below the top") << qint64(0) << "12";
    QTest::newRow("a middle chapter sits 12 below the top") << qint64(3000) << "line";
    QTest::newRow("near the end it is cut to the span") << qint64(999999) << "span";
    QTest::newRow("negative goes to the first line") << qint64(-20) << "12";
}

void TestBookTextView::scrollToCharacterRange()
{
    QFETCH(qint64, location);
    QFETCH(QString, expected);

    Page page(longText());
    QVERIFY(page.waitForFirstReport());
    // Moves away first, so that ending at 12 shows a real scroll and not a page that never moved.
    page.view->setContentY(200);
    page.view->scrollToCharacterRange(location, 5);
    if (expected == "12")
        QCOMPARE(page.view->contentY(), 12.0);
    else if (expected == "span")
        QCOMPARE(page.view->contentY(), page.span());
    else
        QCOMPARE(page.view->contentY(), page.view->lineTopForOffset(location) - 12);
}

void TestBookTextView::scrollToFractionAnimatesUnlessReduceMotion()
{
    Page page(longText());
    QVERIFY(page.waitForFirstReport());
    page.view->setReduceMotion(true);
    // Animation is asked for, but reduced motion wins, so the final position and its report are
    // there as soon as the call returns.
    page.view->scrollToFraction(0.5, true);
    QCOMPARE(page.view->contentY(), 0.5 * page.span());
    QCOMPARE(page.lastReport(), 0.5);

    page.view->setReduceMotion(false);
    page.view->scrollToFraction(1.7, true);
    // Read straight after the call: still short of the end, which proves that the page did not
    // jump. The target is the end, since 1.7 is cut to 1.
    QVERIFY(page.view->contentY() < page.span());
    QTRY_COMPARE(page.view->contentY(), page.span());
    QCOMPARE(page.lastReport(), 1.0);

    page.view->scrollToFraction(nan(), false);
    QCOMPARE(page.view->contentY(), 0.0);
    QCOMPARE(page.lastReport(), 0.0);
}

void TestBookTextView::keyboardScrolls()
{
    Page page(longText());
    QVERIFY(page.waitForFirstReport());
    // Key events go to the item with active focus, so without this the view would not get them.
    page.view->forceActiveFocus();
    QTest::keyClick(&page.window, Qt::Key_End);
    QCOMPARE(page.view->contentY(), page.span());
    QCOMPARE(page.lastReport(), 1.0);
    QTest::keyClick(&page.window, Qt::Key_Home);
    QCOMPARE(page.view->contentY(), 0.0);
    QTest::keyClick(&page.window, Qt::Key_PageDown);
    const double page1 = page.view->contentY();
    // A page step is shorter than the view, so some lines stay visible to read on from, but longer
    // than half of it.
    QVERIFY(page1 > page.view->height() / 2 && page1 < page.view->height());
    QTest::keyClick(&page.window, Qt::Key_Space);
    // Space moves by the same step as Page Down, and with Shift it goes back by the same amount.
    QCOMPARE(page.view->contentY(), 2 * page1);
    QTest::keyClick(&page.window, Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(page.view->contentY(), page1);
    QTest::keyClick(&page.window, Qt::Key_Down);
    QVERIFY(page.view->contentY() > page1);
    QTest::keyClick(&page.window, Qt::Key_Up);
    QCOMPARE(page.view->contentY(), page1);
}

void TestBookTextView::themesScreenshots()
{
    struct Theme
    {
        // Becomes part of the name of the image file, so it must be unique among the themes.
        const char *name;
        QColor background;
        QColor text;
    };
    const Theme themes[] = {
        { "paper", QColor::fromRgbF(0.992f, 0.984f, 0.965f),
            QColor::fromRgbF(0.11f, 0.11f, 0.12f) },
        { "sepia", QColor::fromRgbF(0.945f, 0.906f, 0.816f),
            QColor::fromRgbF(0.23f, 0.18f, 0.12f) },
        { "green", QColor::fromRgbF(0.894f, 0.933f, 0.878f),
            QColor::fromRgbF(0.13f, 0.19f, 0.13f) },
        { "night", QColor::fromRgbF(0.063f, 0.063f, 0.063f),
            QColor::fromRgbF(0.84f, 0.82f, 0.78f) },
    };
    Page page(longText(), 0, { 480, 640 });
    page.view->setParagraphIndent(true);
    page.view->setParagraphSpacing(0.5);
    QVERIFY(page.waitForFirstReport());
    // The second and third ranges overlap from 110 to 119, so the screenshots also show how one
    // note covers another.
    page.view->setHighlightsVariant({ highlight(12, 30, QColor(255, 204, 0)),
        highlight(100, 20, QColor(52, 199, 89)), highlight(110, 25, QColor(0, 122, 255)) });
    page.view->select(160, 40);
    // Colours change without a new layout, so one page serves each theme and the images can be
    // compared line by line.
    for (const Theme &theme : themes) {
        page.view->setBackgroundColor(theme.background);
        page.view->setTextColor(theme.text);
        const QImage image = page.window.grabWindow();
        const QString path = QStringLiteral(QUILLMERE_SCREENSHOT_DIR "/textview-%1.png")
                                 .arg(QLatin1String(theme.name));
        QVERIFY(image.save(path));
        // The page background shows below the last line's margin.
        QVERIFY(near(image.pixelColor(3, 3), theme.background));
    }

    // While a pinch lasts the page is shown scaled, before any relayout.
    const quint64 generation = page.view->layoutGeneration();
    page.view->pinchBegan();
    page.view->pinchChanged(1.3);
    const QImage pinched = page.window.grabWindow();
    QVERIFY(pinched.save(QStringLiteral(QUILLMERE_SCREENSHOT_DIR "/textview-pinch.png")));
    page.view->pinchEnded();
    // Ending the pinch only asks for a new size. Nobody answers here, so no layout may have been
    // started.
    QCOMPARE(page.view->layoutGeneration(), generation);
}

// Creates a GUI application, which windows and the clipboard need. The moc file has to be included
// below, because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestBookTextView)
#include "tst_booktextview.moc"

/*
 * Runs search sessions, contents sheets and highlight painting over small TXT, EPUB and PDF
 * samples and compares what comes out with tables of expected values. Qt Test fills a table from a
 * _data slot and then calls the slot of the same name once per row, where the format name picks
 * the backend, the sheet or the way of painting. Book builds a session over its sample;
 * SheetWindow shows a QML sheet and hands it a session or a model, and ViewProbe finds the sheet's
 * items by name. Hits and rows arrive through the event loop, so the tests wait for them before
 * they compare.
 */
#include "AppTestEnvironment.h"
#include "BookTextView.h"
#include "ContentsModel.h"
#include "EpubContents.h"
#include "EpubDecorations.h"
#include "EpubFixture.h"
#include "EpubSearchBackend.h"
#include "PdfOutlineContents.h"
#include "PdfSearchBackend.h"
#include "SearchSession.h"
#include "TxtContents.h"
#include "TxtSearchBackend.h"
#include "ViewProbe.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace quillmere;

// What each reader's sheets say and wait, and how strongly each paints a highlight, for TXT, EPUB
// and PDF side by side.
namespace {

// Holds 啼鸟 once and 水 nowhere. searchTexts() needs both: the first query must give one hit, and
// the queries 水 and 水流 must miss.
const QString kTxtText = QStringLiteral("春眠不觉晓，处处闻啼鸟。\n夜来风雨声，花落知多少。\n");

// A session over a small book of the format, whose text holds `found` once.
struct Book
{
    // Declared before the session so that it is destroyed after it: the EPUB file stays on disk
    // for as long as the session and its backend live.
    QTemporaryDir dir;
    std::unique_ptr<SearchSession> session;

    explicit Book(const QString &format)
    {
        if (format == u"TXT") {
            auto *backend = new TxtSearchBackend;
            // The session owns the backend from here on. The raw pointer is kept only to give the
            // backend its text, and stays valid while the session lives.
            session = std::make_unique<SearchSession>(std::unique_ptr<SearchBackend>(backend));
            backend->setText(kTxtText);
        } else if (format == u"EPUB") {
            const QString path = dir.filePath(QStringLiteral("book.epub"));
            QVERIFY(minimalEpub3().write(path));
            auto *backend = new EpubSearchBackend;
            session = std::make_unique<SearchSession>(std::unique_ptr<SearchBackend>(backend));
            // The title given here is the label that rows() expects over the EPUB hit.
            backend->setSource(path, { { QStringLiteral("第一章"), {} } });
        } else {
            auto *backend = new PdfSearchBackend;
            session = std::make_unique<SearchSession>(std::unique_ptr<SearchBackend>(backend));
            backend->setFilePath(QStringLiteral(QUILLMERE_PDF_FIXTURES "/text.pdf"));
        }
    }
};

// The word to search for in each sample. It has to occur exactly once there, since searchTexts()
// compares the hit count with 1 and rows() looks at the first row only.
QString foundIn(const QString &format)
{
    if (format == u"TXT")
        return QStringLiteral("啼鸟");
    if (format == u"EPUB")
        return QStringLiteral("正文");
    return QStringLiteral("world");
}

// The page numbers 111 and 888 pair a digit that is narrow in many fonts with a wide one, so
// contents() can tell equal cells from the font's own widths. The third entry has no detail, which
// leaves six digits in all.
QList<ContentsEntry> threeEntries()
{
    return { { QStringLiteral("0"), QStringLiteral("一"), 0, true, QStringLiteral("第 111 页") },
        { QStringLiteral("1"), QStringLiteral("二"), 1, true, QStringLiteral("第 888 页") },
        { QStringLiteral("2"), QStringLiteral("三"), 0, false, QString() } };
}

ContentsModel::Sheet contentsSheet(const QString &format)
{
    if (format == u"TXT")
        return txtContentsSheet();
    if (format == u"EPUB")
        return epubContentsSheet();
    return pdfOutlineSheet();
}

QColor blend(const QColor &over, double alpha, const QColor &under)
{
    return QColor::fromRgbF(float(over.redF() * alpha + under.redF() * (1 - alpha)),
        float(over.greenF() * alpha + under.greenF() * (1 - alpha)),
        float(over.blueF() * alpha + under.blueF() * (1 - alpha)));
}

// Allows two steps per channel for rounding while painting. That still tells the two strengths in
// use apart: on white, 0.38 leaves blue at 158 and 0.4 leaves it at 153. Alpha is not compared.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
        && std::abs(a.blue() - b.blue()) <= 2;
}

// A window holding one of the reader's sheets, opened.
struct SheetWindow
{
    QQuickView view{ &sharedEngine(), nullptr };
    QQuickItem *sheet = nullptr;

    // `type` is the QML type name, pasted into the source, and `property` is the name under which
    // the sheet takes `value`. The sheet gets a bare pointer, so callers declare the model or the
    // book before the window, which makes it outlive the sheet.
    SheetWindow(const QByteArray &type, const char *property, QObject *value)
    {
        QQmlComponent component(&sharedEngine());
        component.setData("import QtQuick\nimport Quillmere\nItem { width: 640; height: 720\n"
                + type + " { objectName: \"sheet\" } }",
            QUrl(QStringLiteral("qrc:/tests/values.qml")));
        // create() returns null when the QML does not load. The errors are logged, no sheet is
        // opened, and the test fails later when it looks for the sheet's items.
        auto *root = qobject_cast<QQuickItem *>(component.create());
        if (!root)
            qWarning() << component.errors();
        view.setContent(QUrl(), &component, root);
        view.resize(640, 720);
        view.show();
        QObject *found = root ? root->findChild<QObject *>(QStringLiteral("sheet")) : nullptr;
        if (found) {
            // Set before open(), so the sheet already has its data when it opens.
            found->setProperty(property, QVariant::fromValue(value));
            QMetaObject::invokeMethod(found, "open");
        }
    }
};

} // namespace

class ReaderValuesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void searchTexts_data();
    void searchTexts();
    void pause_data();
    void pause();
    void contents_data();
    void contents();
    void rows_data();
    void rows();
    void highlightAlpha_data();
    void highlightAlpha();
};

// Qt Test calls this once, before the first row of any test.
void ReaderValuesTest::initTestCase()
{
    sharedEngine();
}

// An empty `searching` does two jobs: it is the notice expected during the wait, and it tells
// searchTexts() that the format keeps its older hits listed.
void ReaderValuesTest::searchTexts_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("hint");
    // While the first hits are awaited.
    QTest::addColumn<QString>("searching");

    QTest::newRow("TXT") << "TXT"
                         << "搜索本书内容"
                         << "输入关键词搜索全书内容。"
                         << "";
    QTest::newRow("EPUB") << "EPUB"
                          << "搜索 EPUB 内容"
                          << "输入关键词搜索 EPUB 全文。"
                          << "正在搜索…";
    QTest::newRow("PDF") << "PDF"
                         << "搜索 PDF 内容"
                         << "输入关键词搜索 PDF 全文。"
                         << "正在搜索…";
}

// The sheet's words in every state, and while a newer query runs only the words of that query's
// own state: the older hits where the format keeps them, else its wait; never the hint or another
// query's not-found.
void ReaderValuesTest::searchTexts()
{
    QFETCH(QString, format);
    QFETCH(QString, prompt);
    QFETCH(QString, hint);
    QFETCH(QString, searching);

    Book book(format);
    SearchSession &session = *book.session;
    QCOMPARE(session.title(), QStringLiteral("搜索"));
    QCOMPARE(session.prompt(), prompt);
    QCOMPARE(session.notice(), hint);
    // A query of nothing but white space counts as empty: the hint stays and no search is started.
    session.setQuery(QStringLiteral(" \n "));
    QCOMPARE(session.notice(), hint);
    QCOMPARE(session.searchesStarted(), 0);

    // The first search after opening.
    session.setQuery(foundIn(format));
    // The state changes within setQuery(), even for EPUB and PDF, whose search itself starts only
    // after the typing pause that pause() measures.
    QCOMPARE(session.state(), SearchSession::Searching);
    QCOMPARE(session.notice(), searching);
    QTRY_VERIFY_WITH_TIMEOUT(!session.isSearching(), 10000);
    QCOMPARE(session.count(), 1);
    QCOMPARE(session.headerText(), QStringLiteral("1 个结果（最多显示 200 个）"));
    QCOMPARE(session.notice(), QString());

    // The spaces around the word are trimmed before it is searched and quoted, so the notice below
    // says 「水」 without them.
    session.setQuery(QStringLiteral(" 水 "));
    // The new query has no hits yet. TXT still lists the one from the query before and so stays in
    // Results; the others have already emptied their list.
    if (searching.isEmpty()) {
        QCOMPARE(session.state(), SearchSession::Results);
        QCOMPARE(session.count(), 1);
    } else {
        QCOMPARE(session.count(), 0);
    }
    QCOMPARE(session.notice(), searching);
    QTRY_VERIFY_WITH_TIMEOUT(!session.isSearching(), 10000);
    QCOMPARE(session.notice(), QStringLiteral("没有找到「水」相关的文字。"));
    QCOMPARE(session.headerText(), QString());

    // After a miss, typing on: not the older query's not-found.
    session.setQuery(QStringLiteral(" 水流"));
    // Holds for TXT too: the last search found nothing, so there are no older hits to keep and the
    // state cannot be Results.
    QCOMPARE(session.state(), SearchSession::Searching);
    QCOMPARE(session.notice(), searching);
    QCOMPARE(session.notFoundText(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!session.isSearching(), 10000);
    QCOMPARE(session.notice(), QStringLiteral("没有找到「水流」相关的文字。"));

    session.setQuery(QString());
    QCOMPARE(session.notice(), hint);
}

void ReaderValuesTest::pause_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("pauseMs"); // 0: at once

    QTest::newRow("TXT") << "TXT" << 0;
    QTest::newRow("EPUB") << "EPUB" << 300;
    QTest::newRow("PDF") << "PDF" << 250;
}

// A search has not started just before the pause and has started just after it. Timers that
// have all expired fire in the order of their ends, so the checks hold however late the
// process gets to run them.
void ReaderValuesTest::pause()
{
    QFETCH(QString, format);
    QFETCH(int, pauseMs);

    Book book(format);
    SearchSession &session = *book.session;
    // With no pause the search starts inside setQuery(), so the count is checked without running
    // the event loop. The timers below would make no sense here, as pauseMs - margin would be
    // negative.
    if (pauseMs == 0) {
        session.setQuery(foundIn(format));
        QCOMPARE(session.searchesStarted(), 1);
        return;
    }
    // For EPUB the checks fall at 280 and 320 ms around a pause of 300. -1 means that a timer has
    // not fired yet, which differs from a count of 0.
    constexpr int margin = 20;
    int before = -1;
    int after = -1;
    // Started before the query and the other one after it, so that the three timers end in the
    // order check, search, check. Starting this one after setQuery() would eat into the margin.
    QTimer::singleShot(
        pauseMs - margin, Qt::PreciseTimer, this, [&] { before = session.searchesStarted(); });
    session.setQuery(foundIn(format));
    QTimer::singleShot(
        pauseMs + margin, Qt::PreciseTimer, this, [&] { after = session.searchesStarted(); });
    QCOMPARE(session.searchesStarted(), 0);
    // Runs the event loop until the later timer has fired; the earlier one has fired by then as
    // well.
    QTRY_VERIFY_WITH_TIMEOUT(after >= 0, 10000);
    QCOMPARE(before, 0);
    QCOMPARE(after, 1);
    // Lets the search finish before the book and its temporary directory go.
    QTRY_VERIFY_WITH_TIMEOUT(!session.isSearching(), 10000);
}

// An empty header or empty text means that the format shows none, and contents() then expects the
// label to be hidden.
void ReaderValuesTest::contents_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("header"); // over three rows
    QTest::addColumn<QString>("empty");
    QTest::addColumn<int>("titleLines"); // 0: no limit

    QTest::newRow("TXT") << "TXT"
                         << "3 个章节"
                         << "没有识别到章节标题。\n目前能识别「第一章」「序章」「Chapter "
                            "1」「一、」这类短标题行。"
                         << 0;
    QTest::newRow("EPUB") << "EPUB"
                          << ""
                          << "" << 0;
    QTest::newRow("PDF")
        << "PDF"
        << "3 个目录项"
        << "这个 PDF 没有内置目录。\n可以在导出 PDF 时勾选「书签/目录」，再导入试试。" << 2;
}

// The contents sheet's title, header and empty text, and how its titles wrap; page numbers in
// digits of equal width.
void ReaderValuesTest::contents()
{
    QFETCH(QString, format);
    QFETCH(QString, header);
    QFETCH(QString, empty);
    QFETCH(int, titleLines);

    // The model starts without entries, so the sheet first shows its empty state. The entries are
    // set while it is open, which also checks that the sheet follows the model.
    ContentsModel model(contentsSheet(format));
    QCOMPARE(model.title(), QStringLiteral("目录"));
    QCOMPARE(model.headerText(), QString());
    SheetWindow window("ContentsSheet", "model", &model);
    QQuickItem *emptyText = ViewProbe::item(window.view, QStringLiteral("contentsEmptyText"));
    QVERIFY(emptyText);
    QTRY_COMPARE(ViewProbe::isShown(emptyText), !empty.isEmpty());
    QCOMPARE(emptyText->property("text").toString(), empty);

    model.setEntries(threeEntries());
    QCOMPARE(model.headerText(), header);
    // Rows are created some time after the entries are set. The lookups below need rows 0 and 1,
    // so this waits for the second.
    QTRY_VERIFY(ViewProbe::item(window.view, QStringLiteral("contentsRow_1")));
    QQuickItem *headerLabel = ViewProbe::item(window.view, QStringLiteral("contentsHeader"));
    QVERIFY(headerLabel);
    QCOMPARE(ViewProbe::isShown(headerLabel), !header.isEmpty());
    // Item names repeat from row to row, so the search is limited to one row.
    QQuickItem *title
        = ViewProbe::item(ViewProbe::item(window.view, QStringLiteral("contentsRow_0")),
            QStringLiteral("contentsTitle"));
    QVERIFY(title);
    const int lines = title->property("maximumLineCount").toInt();
    // A QML Text without a line limit reports the largest int as maximumLineCount. Such a huge
    // value is turned into the table's 0, while PDF's 2 passes unchanged.
    QCOMPARE(lines >= 1000 ? 0 : lines, titleLines);

    QQuickItem *first
        = ViewProbe::item(ViewProbe::item(window.view, QStringLiteral("contentsRow_0")),
            QStringLiteral("contentsDetail"));
    QQuickItem *second
        = ViewProbe::item(ViewProbe::item(window.view, QStringLiteral("contentsRow_1")),
            QStringLiteral("contentsDetail"));
    QVERIFY(first && second);
    QVERIFY(first->width() > 0);
    // Both details have the same characters apart from the digits, so their widths agree only if a
    // 1 takes as much room as an 8.
    QCOMPARE(first->width(), second->width());
    // Each digit sits in a cell of one width, whatever the face's own figures.
    QList<qreal> digitCells;
    for (QQuickItem *row : { first, second }) {
        for (QQuickItem *cell : row->childItems()) {
            const QString text = cell->property("text").toString();
            // Keeps the children that show a single digit and skips the rest of the text, such as
            // 第 and 页.
            if (text.size() == 1 && text.at(0).isDigit())
                digitCells << cell->width();
        }
    }
    // Three digits from each of two rows. Checked before first() is called below, which must not
    // be done on an empty list.
    QCOMPARE(digitCells.size(), 6);
    QCOMPARE(std::count(digitCells.cbegin(), digitCells.cend(), digitCells.first()), 6);
}

// The weight 0 for TXT is a filler: rows() returns before it compares weights when the label is
// empty.
void ReaderValuesTest::rows_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("label"); // empty: the row has none
    QTest::addColumn<int>("weight");

    QTest::newRow("TXT") << "TXT"
                         << "" << 0;
    QTest::newRow("EPUB") << "EPUB"
                          << "第一章" << int(QFont::DemiBold);
    QTest::newRow("PDF") << "PDF"
                         << "第 1 页" << int(QFont::Normal);
}

// A hit's row: the section title semibold in the accent colour over an EPUB snippet, the page
// at regular weight over a PDF one, the snippet alone for TXT.
void ReaderValuesTest::rows()
{
    QFETCH(QString, format);
    QFETCH(QString, label);
    QFETCH(int, weight);

    Book book(format);
    SheetWindow window("SearchSheet", "session", book.session.get());
    book.session->setQuery(foundIn(format));
    // The time limit has to cover the typing pause, the search and the creation of the row.
    QTRY_VERIFY_WITH_TIMEOUT(ViewProbe::item(window.view, QStringLiteral("resultRow_0")), 10000);
    QQuickItem *row = ViewProbe::item(window.view, QStringLiteral("resultRow_0"));
    QQuickItem *labelItem = ViewProbe::item(row, QStringLiteral("resultLabel"));
    QVERIFY(labelItem);
    // The label item exists in TXT rows too, but is not visible there.
    QCOMPARE(labelItem->isVisible(), !label.isEmpty());
    if (label.isEmpty())
        return;
    QCOMPARE(labelItem->property("text").toString(), label);
    QCOMPARE(labelItem->property("font").value<QFont>().weight(), weight);
    // Compared by name, as #rrggbb, so that both colours are first reduced to eight bits per
    // channel; this one is #2e705e.
    QCOMPARE(labelItem->property("color").value<QColor>().name(),
        QColor::fromRgbF(0.18f, 0.44f, 0.37f).name());
}

void ReaderValuesTest::highlightAlpha_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("alpha");

    QTest::newRow("TXT") << "TXT" << 0.38;
    QTest::newRow("EPUB") << "EPUB" << 0.4;
    QTest::newRow("PDF") << "PDF" << 0.4;
}

// A yellow highlight over a white page, as each reader paints it.
void ReaderValuesTest::highlightAlpha()
{
    // Each branch paints in its own way and leaves a grabbed image and a point inside the
    // highlight; the comparison at the end is shared.
    QFETCH(QString, format);
    QFETCH(double, alpha);

    const QColor yellow(255, 204, 0);
    const QColor page(255, 255, 255);
    const QColor expected = blend(yellow, alpha, page);
    QImage image;
    QPoint at;
    if (format == u"TXT") {
        QQuickWindow window;
        window.resize(600, 200);
        auto *view = new BookTextView(window.contentItem());
        view->setSize(QSizeF(600, 200));
        view->setFontSize(20);
        view->setBackgroundColor(page);
        view->setTextColor(Qt::transparent); // only the highlight shows
        // Twenty times the same character. The highlight covers the first ten, and the pixel is
        // taken at the centre of offset 4, well away from its ends.
        view->setText(QString(20, QChar(0x6C34)));
        window.show();
        // The highlight is set and the character's rectangle is read only once the view reports
        // its layout as exact.
        QTRY_VERIFY_WITH_TIMEOUT(view->isExact(), 10000);
        view->setHighlightsVariant(
            { QVariantMap{ { "location", 0 }, { "length", 10 }, { "color", yellow } } });
        image = window.grabWindow();
        at = view->rectForOffset(4).center().toPoint();
    } else if (format == u"EPUB") {
        // The page script paints each box in the colour it is handed.
        const QString locator = QStringLiteral(
            R"({"href":"OEBPS/text/c1.xhtml","type":"application/xhtml+xml","text":{"highlight":"正文"}})");
        // The locator's href is the same path that is passed to forResource(), so the note belongs
        // to that resource and yields one box.
        const ReadingNote note({ .quote = QStringLiteral("正文"),
            .epubLocator = locator,
            .epubSelectionLocator = locator,
            .color = HighlightColor::yellow });
        const QVariantList boxes
            = EpubDecorations::forResource({ note }, QStringLiteral("OEBPS/text/c1.xhtml"));
        QCOMPARE(boxes.size(), 1);
        // Checks the colour text for the page script, rgba(255,204,0,0.4). The box's `tint` is
        // painted below, so that the strength is also measured as a pixel.
        QCOMPARE(boxes.first().toMap().value(QStringLiteral("css")).toString(),
            QStringLiteral("rgba(255,204,0,%1)").arg(alpha));
        QQmlComponent component(&sharedEngine());
        component.setData("import QtQuick\nRectangle { width: 100; height: 100; color: \"white\"\n"
                          "Rectangle { anchors.fill: parent; color: \""
                + boxes.first().toMap().value(QStringLiteral("tint")).toString().toLatin1()
                + "\" } }",
            QUrl());
        QQuickView view(&sharedEngine(), nullptr);
        view.setContent(QUrl(), &component, component.create());
        view.show();
        // The window must be exposed before it is grabbed, or there may be no painted frame to
        // read.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        image = view.grabWindow();
        at = QPoint(50, 50);
    } else {
        // The PDF page's highlight layer, as the document view fills it.
        QQmlComponent component(&sharedEngine());
        // The strength comes from Style.highlightAlpha, not from the test row, whose value serves
        // only as the expectation.
        component.setData("import QtQuick\nimport Quillmere\nRectangle { width: 100; height: 100;"
                          " color: \"white\"\nRectangle { anchors.fill: parent;"
                          " color: Style.tint(HighlightColors.color(\"yellow\"),"
                          " Style.highlightAlpha) } }",
            QUrl(QStringLiteral("qrc:/tests/pdfhighlight.qml")));
        QQuickView view(&sharedEngine(), nullptr);
        view.setContent(QUrl(), &component, component.create());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        image = view.grabWindow();
        at = QPoint(50, 50);
    }
    const QColor seen = image.pixelColor(at);
    // A failure prints both colours, since the bare result of near() would not show how far apart
    // they are.
    QVERIFY2(near(seen, expected),
        qPrintable(QStringLiteral("%1, expected %2").arg(seen.name(), expected.name())));
}

// Sets up a GUI application, which the windows above need. The moc file is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ReaderValuesTest)
#include "tst_readervalues.moc"

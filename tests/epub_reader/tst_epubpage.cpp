/*
 * Builds small EPUB books in memory, imports them through the app and checks how the reader shows
 * them in a live web engine. A test makes its book with bookOf, gets an id from importBook, shows
 * it with openReader and then questions the page through evaluate, which runs JavaScript in it and
 * waits for the answer. The QML engine is made once for the run, while the window is replaced by
 * openReader and dropped after each test. The main function must prepare the web engine before it
 * makes the application object.
 */
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "EpubFixture.h"
#include "EpubReaderController.h"
#include "EpubWebEngine.h"
#include "ReaderSettings.h"
#include "UserDefaults.h"
#include "UuidText.h"
#include "ViewProbe.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace quillmere;

namespace {

// The result is stored before answers is raised, so once the count has grown the value is ready.
// The count is needed because two scripts may give equal results, or undefined, and the property
// alone would not show that an answer came.
const char *hostQml = R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 900; height: 700; visible: true
    property alias loader: loader
    property var result: undefined
    property int answers: 0
    function open(id) { loader.setSource("qrc:/qt/qml/Quillmere/epubreader/EPUBReaderView.qml", { book: { bookId: id } }) }
    function evaluate(view, code) { view.runJavaScript(code, function(r) { result = r; answers++ }) }
    Loader { id: loader; anchors.fill: parent }
}
)";

const QByteArray xhtmlType = "application/xhtml+xml";

struct Chapter
{
    QByteArray name; // under OEBPS/
    // Goes into the manifest as the declared media type. The engine may still be given another
    // one, as the malformed XHTML row expects.
    QByteArray type;
    QByteArray data;
    // When set, this value is passed with the archive entry in place of the plain add, so a
    // chapter can carry a checksum that was not taken from its data.
    std::optional<quint32> crc = std::nullopt;
};

// A book of the given chapters, each in the spine, with a contents entry per chapter.
EpubFixture bookOf(const QByteArray &title, const QList<Chapter> &chapters,
    const QList<std::pair<QByteArray, QByteArray>> &resources = {})
{
    // Kept across calls so that each book has its own identifier. Adding it to 100000000000 keeps
    // the last UUID group at twelve digits: the first book ends in 100000000001.
    static int serial = 0;
    ++serial;
    QByteArray manifest
        = "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
          "properties=\"nav\"/>";
    QByteArray spine = "<spine>";
    QByteArray toc = "<nav epub:type=\"toc\"><ol>";
    // Manifest ids count from zero and are independent of the file names: c1.xhtml as the first
    // chapter has the id c0 and the contents label 第1章. The spine refers to the id, the contents
    // to the file.
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const QByteArray id = "c" + QByteArray::number(i);
        manifest += "<item id=\"" + id + "\" href=\"" + chapters.at(i).name + "\" media-type=\""
            + chapters.at(i).type + "\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        toc += "<li><a href=\"" + chapters.at(i).name + "\">第" + QByteArray::number(i + 1)
            + "章</a></li>";
    }
    // Resources are listed in the manifest but not in the spine, so they are no part of the
    // reading order. The suffix decides the type, and a name that is neither .svg nor .css, such
    // as data.xml, is declared as application/xml.
    for (qsizetype i = 0; i < resources.size(); ++i) {
        const QByteArray type = resources.at(i).first.endsWith(".svg") ? "image/svg+xml"
            : resources.at(i).first.endsWith(".css")                   ? "text/css"
                                                                       : "application/xml";
        manifest += "<item id=\"r" + QByteArray::number(i) + "\" href=\"" + resources.at(i).first
            + "\" media-type=\"" + type + "\"/>";
    }
    EpubFixture epub;
    epub.addContainer();
    epub.add("OEBPS/content.opf",
        packageDocument("3.0",
            "<dc:identifier id=\"uid\">urn:uuid:3f6e5d3c-1111-4222-8333-"
                + QByteArray::number(100000000000LL + serial) + "</dc:identifier><dc:title>" + title
                + "</dc:title><dc:language>zh</dc:language>",
            manifest, spine + "</spine>"));
    epub.add("OEBPS/nav.xhtml", navDocument(toc + "</ol></nav>"));
    for (const Chapter &chapter : chapters) {
        if (chapter.crc)
            epub.entries.append({ "OEBPS/" + chapter.name, chapter.data, true, chapter.crc, {} });
        else
            epub.add("OEBPS/" + chapter.name, chapter.data);
    }
    for (const auto &[name, data] : resources)
        epub.add("OEBPS/" + name, data);
    return epub;
}

// Both parts are pasted in unescaped, so the caller answers for well-formed markup; one unclosed
// tag makes the whole page malformed. The title stands before the given head, where a script in
// that head can find and change it.
QByteArray page(const QByteArray &body, const QByteArray &head = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html "
           "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>章</title>"
        + head + "</head><body>" + body + "</body></html>";
}

// Every way a chapter's own script could run; each sets window.ran or adds a frame.
const QByteArray attempts
    = "<p id=\"text\">正文</p><img src=\"missing.png\" alt=\"\" onerror=\"window.ran = "
      "'onerror'\"/>"
      "<a id=\"link\" href=\"javascript:void(window.ran = 'link')\">链接</a>"
      "<iframe src=\"javascript:parent.ran = 'frame url'\"></iframe>"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" "
      "onload=\"window.ran = 'svg'\"><script>window.ran = 'svg script';</script></svg>";

} // namespace

// The pages the navigator shows, in the real engine: their policy and style, the book's script
// kept out, the publisher's sizes scaled, the measure, and chapters the archive refuses.
class EpubPageTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: this one runs once before the tests, cleanup runs after
    // each test and each data row, and a slot ending in _data supplies the rows of its namesake.
    void initTestCase();
    void cleanup();
    void sandboxIsOffForRootAlone();
    void noBookScriptRuns_data();
    void noBookScriptRuns();
    void framesOfTheBookRunNoScript();
    void refusedChapterShowsItsFailure();
    void fontScaleReachesEveryText();
    void readingMeasure_data();
    void readingMeasure();

private:
    // Returns a null id when the file cannot be written, so callers check the id before opening
    // the reader.
    QUuid importBook(const EpubFixture &epub, const QString &fileName);
    // With waitForPage false it returns as soon as the web view exists, when the page may not have
    // reported a position yet.
    void openReader(const QUuid &bookID, QSize size = QSize(900, 700), bool waitForPage = true);
    // Gives the text "no answer" when the page stays silent for ten seconds, so a comparison with
    // an expected value fails instead of hanging.
    QVariant evaluate(const QString &script);
    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.get()); }
    EpubReaderController *controller() const;
    QQuickItem *webView() const;
    QQuickItem *item(const char *name) const
    {
        return ViewProbe::item(*window(), QString::fromLatin1(name));
    }

    // Borrowed from the environment's single instance, not owned.
    AppTestEnvironment *m_env = nullptr;
    // Declared before the window because members are destroyed in reverse order: the window must
    // go before the engine that created its objects.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_window;
};

void EpubPageTest::initTestCase()
{
    m_env = &AppTestEnvironment::instance();
    // Points the reader's settings at the test's own store. This is how a font size written to
    // m_env->defaults() reaches an open page.
    ReaderSettings::useSharedStore(&m_env->defaults());
    m_engine = std::make_unique<QQmlEngine>();
    m_env->registerWith(*m_engine);
}

void EpubPageTest::cleanup()
{
    // The window goes first, so the font size is put back with no page left to restyle. This also
    // runs after a failed test, which keeps a size of 14 or 32 from leaking into the next one.
    m_window.reset();
    m_env->defaults().setDouble(QStringLiteral("reader.fontSize"), 20);
}

// Walks from the window to the loader, its loaded item and that item's controller. Until the view
// is loaded a step gives null and so does this, which lets openReader poll it. The window itself
// must exist.
EpubReaderController *EpubPageTest::controller() const
{
    QObject *loader = m_window->property("loader").value<QObject *>();
    QObject *reader = loader ? loader->property("item").value<QObject *>() : nullptr;
    return reader ? reader->property("controller").value<EpubReaderController *>() : nullptr;
}

QQuickItem *EpubPageTest::webView() const
{
    return item("epubWebView");
}

QUuid EpubPageTest::importBook(const EpubFixture &epub, const QString &fileName)
{
    const QString path = m_env->root() + u'/' + fileName;
    if (!epub.write(path))
        return {};
    return m_env->importFile(path);
}

void EpubPageTest::openReader(const QUuid &bookID, QSize size, bool waitForPage)
{
    // Drops the old window before the new one is built; otherwise both would exist until the later
    // reset.
    m_window.reset();
    QQmlComponent component(m_engine.get());
    // The address serves as the base for relative names and error messages; the QML itself comes
    // from hostQml.
    component.setData(hostQml, QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/EpubPageTestHost.qml")));
    m_window.reset(component.create());
    QVERIFY2(m_window, qPrintable(component.errorString()));
    window()->resize(size);
    // QML functions with untyped parameters take QVariant arguments, so the id text is wrapped in
    // one for the call to match.
    QMetaObject::invokeMethod(m_window.get(), "open", Q_ARG(QVariant, QVariant(uuidText(bookID))));
    // The waits follow the order in which things appear: the controller comes with the loaded
    // view, then the book is open for reading, then the web view can be found. A position, awaited
    // last, shows that a page has loaded.
    QTRY_VERIFY(controller());
    QTRY_COMPARE(controller()->contentState(), EpubReaderController::Reading);
    QTRY_VERIFY(webView());
    if (waitForPage)
        QTRY_VERIFY_WITH_TIMEOUT(controller()->currentLocator().has_value(), 20000);
}

QVariant EpubPageTest::evaluate(const QString &script)
{
    // The count is read before the script is sent. Reading it afterwards could miss an answer that
    // had already come and wait for another.
    const int before = m_window->property("answers").toInt();
    QMetaObject::invokeMethod(m_window.get(), "evaluate",
        Q_ARG(QVariant, QVariant::fromValue<QObject *>(webView())), Q_ARG(QVariant, script));
    if (!QTest::qWaitFor([&] { return m_window->property("answers").toInt() > before; }, 10000))
        return QStringLiteral("no answer");
    return m_window->property("result");
}

void EpubPageTest::sandboxIsOffForRootAlone()
{
    // This test's engine was started as root (see main): without the switch it could not run.
    QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
    QTemporaryFile notice;
    QVERIFY(notice.open());
    // The same file is opened a second time by name, since the function under test writes to a C
    // stream while the test reads through Qt.
    std::FILE *file = std::fopen(qPrintable(notice.fileName()), "w");
    QVERIFY(file);
    QVERIFY(!turnOffSandboxForRoot(1000, file));
    QVERIFY(turnOffSandboxForRoot(0, file));
    // Closing flushes the stream's buffer; before that the text might not be in the file for
    // readAll.
    std::fclose(file);
    const QByteArray written = notice.readAll();
    // Both calls share the file, so exactly one newline means that the root call wrote its one
    // line and the call for user 1000 added none.
    QCOMPARE(written.count('\n'), 1);
    QVERIFY(written.contains("root") && written.contains("sandbox"));
}

void EpubPageTest::noBookScriptRuns_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("served");

    // Changes the title as well as the marker, so the title check in the test catches this script
    // a second way.
    const QByteArray inline_ = "<script>window.ran = 'inline'; document.title = 'ran';</script>";
    QTest::newRow("XHTML") << xhtmlType << page(attempts, inline_) << xhtmlType;
    // The book adds a policy of its own that allows inline script. Policies on one page are all
    // enforced together, so a looser one cannot lift a stricter one.
    QTest::newRow("XHTML with a refresh to a script address")
        << xhtmlType
        << page(attempts,
               "<meta http-equiv=\"refresh\" content=\"0;url=javascript:window.ran='refresh'\"/>"
               "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src "
               "'unsafe-inline'\"/>"
                   + inline_)
        << xhtmlType;
    // A plain text search for the first head tag would land inside the comment, and anything
    // inserted there would have no effect. The next row does the same with an attribute value.
    QTest::newRow("HTML: a comment holding a head") << QByteArray("text/html")
                                                    << "<!DOCTYPE html><!-- <head> --><html><head>"
            + inline_ + "<title>章</title></head><body>" + attempts + "</body></html>"
                                                    << QByteArray("text/html");
    QTest::newRow("HTML: an attribute holding a head") << QByteArray("text/html")
                                                       << "<html data-x=\"<head>\"><head>" + inline_
            + "<title>章</title></head><body>" + attempts + "</body></html>"
                                                       << QByteArray("text/html");
    // An HTML parser ends this comment at --!> and meets a live script. A scanner that knows only
    // --> would take the script for part of the comment.
    QTest::newRow("HTML: a comment its parsers end in different places") << QByteArray("text/html")
                                                                         << "<!-- x --!>" + inline_
            + " --><html><head><title>章</title></head><body>" + attempts + "</body></html>"
                                                                         << QByteArray("text/html");
    QTest::newRow("XHTML: a comment holding a head in the prolog")
        << xhtmlType
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- <head> -->\n<html "
           "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>章</title>"
            + inline_ + "</head><body>" + attempts + "</body></html>"
        << xhtmlType;
    // No tag here is literally named head, since the namespace prefix is part of each tag. The
    // document has no link either, which is why the test clicks only if one is found.
    QTest::newRow("XHTML: prefixed elements")
        << xhtmlType
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x:html "
                      "xmlns:x=\"http://www.w3.org/1999/xhtml\"><x:head><x:title>章</x:title>"
                      "<x:script>window.ran = 'inline';</x:script></x:head><x:body>"
                      "<x:p id=\"text\">正文</x:p><x:img src=\"missing.png\" alt=\"\" "
                      "onerror=\"window.ran = 'onerror'\"/></x:body></x:html>")
        << xhtmlType;
    // An open br and the entity nbsp, which XML does not define without a DTD, are errors in XHTML
    // but fine in HTML. The row expects the page to be shown as HTML, with its text intact.
    QTest::newRow("malformed XHTML")
        << xhtmlType << page(attempts + "<br>&nbsp;", inline_) << QByteArray("text/html");
}

void EpubPageTest::noBookScriptRuns()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, served);
    // The file name comes from the row's name, so the rows do not overwrite each other: "HTML: a
    // comment holding a head" becomes HTML_a_comment_holding_a_head.epub.
    const QUuid id = importBook(bookOf("脚本", { { "c1.xhtml", type, document } }),
        QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u':')
            + QStringLiteral(".epub"));
    QVERIFY(!id.isNull());
    openReader(id);
    // A click on the script link and time for handlers, frames and refreshes.
    evaluate(QStringLiteral("(function () { const a = document.getElementById('link');"
                            " if (a) a.click(); return 0; })()"));
    // A fixed wait, because a script that stays out gives no signal to wait for. Checking at once
    // could pass before a slow handler had its turn.
    QTest::qWait(700);
    // String() turns a missing marker into the text "undefined", which cannot be confused with an
    // evaluate call that got no answer.
    QCOMPARE(
        evaluate(QStringLiteral("String(window.ran)")).toString(), QStringLiteral("undefined"));
    QCOMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("章"));
    QCOMPARE(
        evaluate(QStringLiteral("document.contentType")).toString(), QString::fromLatin1(served));
    QCOMPARE(
        evaluate(QStringLiteral("document.querySelector('parsererror') === null")).toBool(), true);
    // Keeping script out must not cost the reader the chapter's text.
    QCOMPARE(evaluate(QStringLiteral("document.getElementById('text').textContent")).toString(),
        QStringLiteral("正文"));
    // Our policy and style open the real head.
    QCOMPARE(evaluate(QStringLiteral("document.head.firstElementChild.getAttribute('http-equiv')"))
                 .toString(),
        QStringLiteral("Content-Security-Policy"));
    QVERIFY(evaluate(QStringLiteral("document.head.firstElementChild.getAttribute('content')"))
                .toString()
                .contains(QStringLiteral("script-src 'none'")));
    QCOMPARE(evaluate(QStringLiteral("document.head.children[1].id")).toString(),
        QStringLiteral("quillmere-style"));
    // The computed colour shows that the reader's style is in force and not just present in the
    // head.
    QCOMPARE(evaluate(QStringLiteral("getComputedStyle(document.documentElement).backgroundColor"))
                 .toString(),
        QStringLiteral("rgb(253, 251, 246)"));
    // Neither the script link nor the refresh may have led the view away from the book, and the
    // first chapter must still be the current one.
    QVERIFY(evaluate(QStringLiteral("location.href")).toString().startsWith(u"epub:"));
    QCOMPARE(controller()->resourceIndex(), 0);
}

// The outer page may not read variables in a frame of another origin, but it may read how many
// frames that frame holds. That number is the signal here. createElementNS is used because plain
// createElement makes no HTML frame in an SVG or XML document.
void EpubPageTest::framesOfTheBookRunNoScript()
{
    // A frame with script of its own shows it by adding a frame inside itself.
    const QByteArray adds = "document.documentElement.appendChild(document.createElementNS("
                            "'http://www.w3.org/1999/xhtml', 'iframe'))";
    // The script text uses only single quotes, so it fits unchanged into double-quoted attributes
    // such as onload, src and srcdoc.
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"" + adds
        + "\"><script>" + adds + "</script><rect width=\"5\" height=\"5\"/></svg>";
    // An element in the XHTML namespace is a real script even inside a generic XML document,
    // whatever its prefix.
    const QByteArray xml
        = "<root><h:script xmlns:h=\"http://www.w3.org/1999/xhtml\">" + adds + "</h:script></root>";
    const QByteArray body = "<p id=\"text\">正文</p>"
                            "<iframe src=\"data:text/html,&lt;script&gt;"
        + adds
        + "&lt;/script&gt;\"></iframe><iframe src=\"pic.svg\"></iframe>"
          "<iframe src=\"data.xml\"></iframe><iframe srcdoc=\"&lt;script&gt;"
        + adds + "&lt;/script&gt;\"></iframe><iframe src=\"c2.xhtml\"></iframe>";
    const QUuid id = importBook(
        bookOf("框架",
            { { "c1.xhtml", xhtmlType, page(body) },
                { "c2.xhtml", xhtmlType, page("<p>二</p>", "<script>" + adds + "</script>") } },
            { { "pic.svg", svg }, { "data.xml", xml } }),
        QStringLiteral("frames.epub"));
    QVERIFY(!id.isNull());
    openReader(id);
    QTest::qWait(800);
    // All five frames must exist first: data address, SVG, XML, srcdoc and second chapter. Without
    // this check, missing frames could pass for quiet ones. A script running in pic.svg would make
    // the second number in the list below more than zero.
    QCOMPARE(evaluate(QStringLiteral("window.frames.length")).toInt(), 5);
    QCOMPARE(evaluate(QStringLiteral("(function () { const counts = [];"
                                     " for (let i = 0; i < window.frames.length; ++i)"
                                     "  counts.push(window.frames[i].length);"
                                     " return counts.join(','); })()"))
                 .toString(),
        QStringLiteral("0,0,0,0,0"));
}

void EpubPageTest::refusedChapterShowsItsFailure()
{
    QByteArray huge = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html "
                      "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>大</title></head><body>";
    // This makes 10485760 bytes of text, so with its markup the chapter is a little over 10 MiB.
    huge += QByteArray(10 * 1024 * 1024, 'a');
    huge += "</body></html>";
    // The second chapter carries a checksum unrelated to its data and the third is the huge one;
    // both are expected to be refused. The first and last are ordinary, to show that reading works
    // before and after.
    const QUuid id
        = importBook(bookOf("坏章",
                         { { "c1.xhtml", xhtmlType, page("<p id=\"text\">第一章</p>") },
                             { "c2.xhtml", xhtmlType, page("<p>第二章</p>"), 0x1234 },
                             { "c3.xhtml", xhtmlType, huge },
                             { "c4.xhtml", xhtmlType, page("<p id=\"text\">第四章</p>") } }),
            QStringLiteral("refused.epub"));
    QVERIFY(!id.isNull());
    openReader(id);
    QCOMPARE(controller()->chapterError(), QString());
    QQuickItem *failure = item("epubFailure");
    QVERIFY(failure && !failure->isVisible());

    const QString refused
        = QStringLiteral("无法打开 EPUB。它可能已损坏、受 DRM 保护，或者格式不受支持。");
    for (const char *href : { "OEBPS/c2.xhtml", "OEBPS/c3.xhtml" }) {
        controller()->goToLocatorJson(
            QStringLiteral(R"({"href":"%1","type":"application/xhtml+xml"})")
                .arg(QLatin1String(href)));
        // In the second round the same message may still stand from the first, so the later wait
        // for the page address is what ties the checks to the new chapter.
        QTRY_COMPARE(controller()->chapterError(), refused);
        // The failure belongs to the chapter alone: the book stays open for reading, and the
        // scrubber checked below stays in view.
        QCOMPARE(controller()->contentState(), EpubReaderController::Reading);
        QTRY_VERIFY(failure->isVisible());
        QCOMPARE(item("epubFailureMessage")->property("text").toString(), refused);
        // No error page of the engine, even out of sight: an empty page of ours.
        QTRY_VERIFY(
            evaluate(QStringLiteral("location.href")).toString().endsWith(QLatin1String(href)));
        QCOMPARE(evaluate(QStringLiteral("document.body.textContent")).toString(), QString());
        QCOMPARE(
            evaluate(QStringLiteral("document.head.firstElementChild.getAttribute('http-equiv')"))
                .toString(),
            QStringLiteral("Content-Security-Policy"));
        QVERIFY(item("epubScrubber")->isVisible());
    }
    QTest::qWait(200);
    QVERIFY(window()->grabWindow().save(
        ViewProbe::screenshotPath(QStringLiteral("epub-chapter-refused"))));

    // The rest of the book reads on.
    controller()->goToLocatorJson(
        QStringLiteral(R"({"href":"OEBPS/c4.xhtml","type":"application/xhtml+xml"})"));
    QTRY_COMPARE(controller()->chapterError(), QString());
    // While the old page is still shown there is no such element, and the script gives null
    // instead of throwing. That reads as an empty text, so the wait goes on.
    QTRY_COMPARE(evaluate(QStringLiteral("document.getElementById('text') && "
                                         "document.getElementById('text').textContent"))
                     .toString(),
        QStringLiteral("第四章"));
    QVERIFY(!failure->isVisible());
    QVERIFY(webView()->isVisible());
}

void EpubPageTest::fontScaleReachesEveryText()
{
    // The sizes come in percent, pixels, em, points and the font shorthand. The page adds an
    // inline size, a style in its head and a div with no size of its own, so each route to a
    // text's size is measured.
    const QByteArray css = "html{font-size:100%}h1{font-size:24px}h2{font-size:1.5em}"
                           "p{font-size:10.5pt;line-height:1.2}.small{font: 9pt/1.4 serif}";
    const QByteArray body
        = "<h1 id=\"h1\">标题</h1><h2 id=\"h2\">小标题</h2><h3 id=\"h3\">三级</h3>"
          "<p id=\"p\">正文<span class=\"small\" id=\"small\">小字</span></p>"
          "<p id=\"inline\" style=\"font-size:12px\">行内</p><div id=\"plain\">无</div>";
    const QUuid id = importBook(bookOf("字号",
                                    { { "c1.xhtml", xhtmlType,
                                        page(body,
                                            "<link rel=\"stylesheet\" href=\"book.css\"/>"
                                            "<style>h3{font-size:16pt}</style>") } },
                                    { { "book.css", css } }),
        QStringLiteral("sizes.epub"));
    QVERIFY(!id.isNull());
    // The order of this list fixes the indexes used below: 0 is h1 and 3 is the paragraph.
    // parseFloat drops the unit, so "24px" gives 24.
    const QString measure = QStringLiteral(
        "['h1', 'h2', 'h3', 'p', 'small', 'inline', 'plain'].map(function (id) {"
        " return parseFloat(getComputedStyle(document.getElementById(id)).fontSize); })");
    m_env->defaults().setDouble(QStringLiteral("reader.fontSize"), 14);
    openReader(id);
    // The three sheets are the reader's own, the linked book.css and the style in the head.
    // Measuring before the linked one has loaded would miss most of the publisher's sizes.
    QTRY_COMPARE(evaluate(QStringLiteral("document.styleSheets.length")).toInt(), 3);
    const QVariantList small = evaluate(measure).toList();
    // Changed while the page is open, so the new size must reach a page already shown.
    m_env->defaults().setDouble(QStringLiteral("reader.fontSize"), 32);
    QTRY_VERIFY(evaluate(measure).toList() != small);
    const QVariantList large = evaluate(measure).toList();
    QTest::qWait(200);
    QVERIFY(window()->grabWindow().save(ViewProbe::screenshotPath(QStringLiteral("epub-font-32"))));
    // A failed evaluate gives an empty list; without these checks the loop would have nothing to
    // compare, or would read past the end.
    QCOMPARE(small.size(), 7);
    QCOMPARE(large.size(), 7);
    for (int i = 0; i < small.size(); ++i) {
        // Every text grows by the same factor, so the publisher's proportions stay.
        const double ratio = large.at(i).toDouble() / small.at(i).toDouble();
        // The expected factor is 32 / 14, about 2.29: a heading of 16.8 pixels at the small
        // setting must come to about 38.4 at the large one.
        QVERIFY2(qAbs(ratio - 32.0 / 14.0) < 0.05,
            qPrintable(QStringLiteral("%1: %2 -> %3")
                           .arg(i)
                           .arg(small.at(i).toDouble())
                           .arg(large.at(i).toDouble())));
    }
    // At the default size the publisher's own sizes hold.
    m_env->defaults().setDouble(QStringLiteral("reader.fontSize"), 20);
    QTRY_COMPARE(evaluate(measure).toList().at(0).toDouble(), 24.0);
    // The stylesheet asks for 10.5pt, and at 96 pixels to 72 points that is 10.5 * 96 / 72 = 14
    // pixels.
    QCOMPARE(evaluate(measure).toList().at(3).toDouble(), 14.0);
}

void EpubPageTest::readingMeasure_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("screenshot");
    QTest::newRow("1100") << QSize(1100, 760) << QStringLiteral("epub-measure-1100");
    QTest::newRow("1920") << QSize(1920, 1080) << QStringLiteral("epub-measure-1920");
    QTest::newRow("narrow") << QSize(420, 700) << QStringLiteral("epub-measure-420");
}

void EpubPageTest::readingMeasure()
{
    QFETCH(QSize, size);
    QFETCH(QString, screenshot);
    // The book is imported by whichever row runs first and reused by the others, which differ only
    // in window size.
    static QUuid id;
    if (id.isNull()) {
        // The passage has 33 characters, so twelve copies give 396. The paragraph must run well
        // past one line, or the count below would measure the text and not the line.
        QByteArray text;
        for (int i = 0; i < 12; ++i)
            text += "水陆草木之花，可爱者甚蕃。晋陶渊明独爱菊。自李唐来，世人甚爱牡丹。";
        QByteArray body = "<h1>爱莲说</h1>";
        // Only the first paragraph gets the id, and it holds plain text with no inner elements
        // because the measuring script reads its first child as one text node.
        for (int i = 0; i < 4; ++i)
            body += "<p" + QByteArray(i == 0 ? " id=\"long\"" : "") + ">" + text + "</p>";
        id = importBook(
            bookOf("行长",
                { { "c1.xhtml", xhtmlType, page(body, "<style>body{margin:0 5px}</style>") } }),
            QStringLiteral("measure.epub"));
    }
    QVERIFY(!id.isNull());
    openReader(id, size);
    // The window opens at 900 wide and is then resized, so measuring waits until the page has the
    // new width.
    QTRY_COMPARE(evaluate(QStringLiteral("window.innerWidth")).toInt(), size.width());
    // Takes the box of one character after another and stops at the first whose top is more than 2
    // pixels from that of the first character. If the 41st character begins the second line, the
    // result is 40.
    const int perLine = evaluate(
        QStringLiteral(
            "(function () { const t = document.getElementById('long').firstChild;"
            " const r = document.createRange(); let top = null; let n = 0;"
            " for (let i = 0; i < t.data.length; ++i) { r.setStart(t, i); r.setEnd(t, i + 1);"
            "  const b = r.getBoundingClientRect(); if (top === null) top = b.top;"
            "  else if (Math.abs(b.top - top) > 2) break; ++n; } return n; })()"))
                            .toInt();
    // Holds the gap to the left of the paragraph, the gap to its right and the top padding of the
    // root element, in that order.
    const QVariantList box = evaluate(
        QStringLiteral(
            "(function () { const b = document.getElementById('long').getBoundingClientRect();"
            " return [b.left, window.innerWidth - b.right,"
            " getComputedStyle(document.documentElement).paddingTop]; })()"))
                                 .toList();
    QCOMPARE(box.size(), 3);
    // The upper limit holds at every width. At 1920 it shows that the line is held back by the
    // measure and does not grow with the window.
    QVERIFY2(perLine <= 45, qPrintable(QString::number(perLine)));
    if (size.width() >= 1100) {
        QVERIFY2(perLine >= 30, qPrintable(QString::number(perLine)));
        // Centred, with the window's insets above.
        QVERIFY(qAbs(box.at(0).toDouble() - box.at(1).toDouble()) < 20);
        QCOMPARE(box.at(2).toString(), QStringLiteral("62px"));
    } else {
        // The book asks for a body margin of 5 pixels, yet the text must stay at least 16 from the
        // edge of a narrow window.
        QVERIFY2(box.at(0).toDouble() >= 16, qPrintable(QString::number(box.at(0).toDouble())));
        QCOMPARE(box.at(2).toString(), QStringLiteral("34px"));
    }
    QTest::qWait(300);
    QVERIFY(window()->grabWindow().save(ViewProbe::screenshotPath(screenshot)));
}

int main(int argc, char *argv[])
{
    // As the program does, but as root whoever runs it: the engine only starts here because
    // the sandbox is turned off for root.
    prepareEpubWebEngine(0);
    QGuiApplication app(argc, argv);
    // Made after the application object and so destroyed before it: the window and the QML engine
    // it owns are gone while the application still exists.
    EpubPageTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_epubpage.moc"

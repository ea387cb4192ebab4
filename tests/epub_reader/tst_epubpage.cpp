/*
 * Drives the EPUB reader in a real QML window and web engine and checks what the shown page really
 * holds. Small builders at the top write chapters as raw markup, bookOf packs them into an EPUB,
 * importBook puts it in the library, and openReader waits until the page is up. From then on the
 * tests question the page through evaluate, which runs code in a script world apart from the
 * page's own. Local TCP and UDP listeners, shared by the whole run, count whatever a book's script
 * sends. The engine must be prepared before the application object exists, which is why main is
 * written out here.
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
#include <QNetworkDatagram>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>
#include <QUdpSocket>

#include <cstdio>
#include <memory>

using namespace quillmere;

namespace {

// The host window for each test. setSource hands the book in as an initial property, so the reader
// has it while it is being created. runJavaScript answers later through a callback, so evaluate
// stores the value in result and then raises answers; the counter is what shows that an answer
// came, since the value itself may be null or undefined.
const char *hostQml = R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 900; height: 700; visible: true
    property alias loader: loader
    property var result: undefined
    property int answers: 0
    function open(id) { loader.setSource("qrc:/qt/qml/Quillmere/epubreader/EPUBReaderView.qml", { book: { bookId: id } }) }
    // The page's own world runs no script: the page is read from our script's world.
    function evaluate(view, code) { view.runJavaScript(code, 1, function(r) { result = r; answers++ }) }
    // Console lines of a book's script, from any frame.
    property int scriptLines: 0
    function watchConsole(view) {
        scriptLines = 0
        view.javaScriptConsoleMessage.connect(function(level, message) {
            if (message.indexOf("book script ran") >= 0)
                scriptLines++
        })
    }
    Loader { id: loader; anchors.fill: parent }
}
)";

const QByteArray xhtmlType = "application/xhtml+xml";

// Serves for chapters and for resources alike. It is an aggregate, so test rows can write it as {
// name, type, data } and add a fourth value only where the checksum matters.
struct Chapter
{
    QByteArray name; // under OEBPS/
    QByteArray type;
    QByteArray data;
    // When set, this checksum is stored for the chapter in place of the one belonging to its data.
    // bookOf reads it for chapters only.
    std::optional<quint32> crc = std::nullopt;
};

// A book of the given chapters, each in the spine, with a contents entry per chapter.
// Resources without a type are typed by their names' ends.
EpubFixture bookOf(
    const QByteArray &title, const QList<Chapter> &chapters, const QList<Chapter> &resources = {})
{
    // Gives each book of the run its own identifier. Adding it to 100000000000 keeps the last
    // group of the UUID at twelve digits: the first book ends in 100000000001, the second in
    // 100000000002.
    static int serial = 0;
    ++serial;
    QByteArray manifest
        = "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
          "properties=\"nav\"/>";
    QByteArray spine = "<spine>";
    QByteArray toc = "<nav epub:type=\"toc\"><ol>";
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        // Chapters take the ids c0, c1 and so on, and resources r0, r1, so the two lists cannot
        // clash in the manifest. The spine refers to the same id, which makes list order the
        // reading order.
        const QByteArray id = "c" + QByteArray::number(i);
        manifest += "<item id=\"" + id + "\" href=\"" + chapters.at(i).name + "\" media-type=\""
            + chapters.at(i).type + "\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        toc += "<li><a href=\"" + chapters.at(i).name + "\">第" + QByteArray::number(i + 1)
            + "章</a></li>";
    }
    for (qsizetype i = 0; i < resources.size(); ++i) {
        const QByteArray &name = resources.at(i).name;
        QByteArray type = resources.at(i).type;
        // A given type is kept exactly as written, capitals and parameters included, since some
        // rows test just that. A name ending in none of the three, such as data.xml, becomes
        // application/xml.
        if (type.isEmpty()) {
            type = name.endsWith(".svg") ? "image/svg+xml"
                : name.endsWith(".css")  ? "text/css"
                : name.endsWith(".xsl")  ? "application/xslt+xml"
                                         : "application/xml";
        }
        manifest += "<item id=\"r" + QByteArray::number(i) + "\" href=\"" + name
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
        // This asks whether a checksum was given, not whether it is non-zero, so a stated 0 would
        // count too. Such an entry goes straight into the fixture's list, because add takes no
        // checksum here.
        if (chapter.crc)
            epub.entries.append({ "OEBPS/" + chapter.name, chapter.data, true, chapter.crc, {} });
        else
            epub.add("OEBPS/" + chapter.name, chapter.data);
    }
    for (const Chapter &resource : resources)
        epub.add("OEBPS/" + resource.name, resource.data);
    return epub;
}

QByteArray page(const QByteArray &body, const QByteArray &head = {})
{
    // The XML declaration and its newline are 39 bytes long. The XSLT row cuts them off with
    // mid(39) to put its own prolog in front, so a change to this first line has to be matched
    // there.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html "
           "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>章</title>"
        + head + "</head><body>" + body + "</body></html>";
}

// A peer connection that gathers candidates against STUN and TURN servers on the UDP listener.
QByteArray peerScript()
{
    // The data channel gives the offer something to connect, and setLocalDescription is the step
    // that starts candidate gathering. Keeping the object on window holds it alive and lets a test
    // read its iceGatheringState. The try block lets the rest of a script go on where the
    // constructor is absent or throws.
    return "try { var peer = new RTCPeerConnection({ iceServers: [{ urls: "
           "['stun:127.0.0.1:UDP', 'turn:127.0.0.1:UDP?transport=udp'], username: 'u', "
           "credential: 'c' }] }); peer.createDataChannel('d'); peer.createOffer().then("
           "function (offer) { return peer.setLocalDescription(offer); }); window.peer = peer; }"
           " catch (e) {}";
}

// A book's script, were it to run anywhere in the page: it marks the top page, writes a console
// line, and tries the network by TCP and, through a peer connection, by UDP. TCP and UDP stand
// for the listeners' ports. No double quote, ampersand or "<", so it fits any markup.
QByteArray bookScript(const QByteArray &label)
{
    // The label ends up inside single-quoted strings, so it must hold no single quote itself. It
    // comes back in data-ran, in the console line and in the request path, so a failing comparison
    // names the route by which the script ran.
    return "top.document.title = 'ran'; top.document.documentElement.setAttribute('data-ran', '"
        + label + "'); console.log('book script ran: " + label + "'); fetch('http://127.0.0.1:TCP/"
        + label + "').catch(function () {}); new Image().src = 'http://127.0.0.1:TCP/i'; "
        + peerScript();
}

// The ordinary ways for a page's script to run.
QByteArray attempts(const QByteArray &label)
{
    // Each route adds its own ending to the label, so "x" gives "x onerror", "x link" and so on.
    // The missing picture is there to fail and fire onerror; the link does nothing until the test
    // clicks the element with the id "link". The paragraph with the id "text" is what the test
    // later reads back.
    return "<p id=\"text\">正文</p><img src=\"missing.png\" alt=\"\" onerror=\""
        + bookScript(label + " onerror")
        + "\"/><a id=\"link\" href=\"javascript:" + bookScript(label + " link")
        + "\">链接</a><iframe src=\"javascript:" + bookScript(label + " frame url")
        + "\"></iframe><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" "
          "onload=\""
        + bookScript(label + " svg") + "\"><script>" + bookScript(label + " svg script")
        + "</script></svg>";
}

QByteArray inlineScript(const QByteArray &label)
{
    return "<script>" + bookScript(label) + "</script>";
}

// A frame whose document is held in an attribute, written for XML.
QByteArray srcdocFrame(const QByteArray &label)
{
    // The prefix binds the element to the XHTML namespace, so it is a real frame even inside SVG
    // or plain XML, where an unprefixed iframe would be an unknown element. The escaped brackets
    // turn into a script tag once the attribute has been parsed.
    return "<h:iframe xmlns:h=\"http://www.w3.org/1999/xhtml\" srcdoc=\"&lt;script&gt;"
        + bookScript(label) + "&lt;/script&gt;\"/>";
}

QByteArray svgWithAFrame(const QByteArray &label)
{
    // foreignObject is SVG's place for elements of other namespaces, so the frame is laid out and
    // loaded there. The text element carries the id "text" so that this picture meets the same
    // text check as an ordinary chapter when it is a page of its own.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\">"
           "<foreignObject width=\"300\" height=\"150\">"
        + srcdocFrame(label)
        + "</foreignObject><text id=\"text\" x=\"10\" y=\"180\">正文</text></svg>";
}

} // namespace

// The pages the navigator shows, in the real engine: their policy and style, the book's script
// kept out, the publisher's sizes scaled, the measure, and chapters the archive refuses.
class EpubPageTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared: initTestCase once at the start, cleanup
    // after every test function and after every data row. A slot ending in _data supplies the rows
    // for the one it is named after.
    void initTestCase();
    void cleanup();
    void sandboxIsOffForRootAlone();
    void noBookScriptRuns_data();
    void noBookScriptRuns();
    void peerConnectionsSendNothing();
    void framesOfTheBookRunNoScript();
    void refusedChapterShowsItsFailure();
    void fontScaleReachesEveryText();
    void readingMeasure_data();
    void readingMeasure();

private:
    QUuid importBook(const EpubFixture &epub, const QString &fileName);
    void openReader(const QUuid &bookID, QSize size = QSize(900, 700), bool waitForPage = true);
    QVariant evaluate(const QString &script);
    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.get()); }
    EpubReaderController *controller() const;
    QQuickItem *webView() const;
    QQuickItem *item(const char *name) const
    {
        return ViewProbe::item(*window(), QString::fromLatin1(name));
    }

    // Points at the shared instance, which is not owned here.
    AppTestEnvironment *m_env = nullptr;
    // Where a book's script would reach the network, and what it would write.
    QTcpServer m_tcp;
    QUdpSocket m_udp;
    // Both counts grow from the listeners' signals, so they move only while the event loop runs. A
    // test sets the ones it checks back to zero before it opens its book.
    int m_connections = 0;
    int m_datagrams = 0;

    std::unique_ptr<QQmlEngine> m_engine;
    // Declared after the engine so that it is destroyed first: QML objects must not outlive the
    // engine that made them.
    std::unique_ptr<QObject> m_window;
};

void EpubPageTest::initTestCase()
{
    // No port is given here or for UDP, so the system picks free ones. The scripts therefore carry
    // the placeholders TCP and UDP, which are filled in when a test runs.
    QVERIFY(m_tcp.listen(QHostAddress::LocalHost));
    connect(&m_tcp, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
            ++m_connections;
            socket->deleteLater();
        }
    });
    QVERIFY(m_udp.bind(QHostAddress::LocalHost));
    connect(&m_udp, &QUdpSocket::readyRead, this, [this] {
        // The datagrams have to be read, not just counted: QUdpSocket does not emit readyRead
        // again while an earlier one is left unread.
        while (m_udp.hasPendingDatagrams()) {
            m_udp.receiveDatagram();
            ++m_datagrams;
        }
    });
    m_env = &AppTestEnvironment::instance();
    // The settings store is shared before any window exists, so the reader and the tests look at
    // the same defaults. This is how a setDouble on reader.fontSize in a test reaches an open
    // page.
    ReaderSettings::useSharedStore(&m_env->defaults());
    m_engine = std::make_unique<QQmlEngine>();
    m_env->registerWith(*m_engine);
}

void EpubPageTest::cleanup()
{
    // The window goes first, so putting the font size back to 20 is not played out on an open
    // page. The reset matters because the defaults outlive the test, and a size of 14 or 32 would
    // carry over into the next one.
    m_window.reset();
    m_env->defaults().setDouble(QStringLiteral("reader.fontSize"), 20);
}

EpubReaderController *EpubPageTest::controller() const
{
    // Walks from the host's loader to the loaded reader and on to its controller. Until the loader
    // has an item the result is null, which lets openReader poll this with QTRY_VERIFY. The window
    // itself must already exist.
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
    // A book that cannot be written gives a null id, so callers check isNull before they open
    // anything.
    if (!epub.write(path))
        return {};
    return m_env->importFile(path);
}

void EpubPageTest::openReader(const QUuid &bookID, QSize size, bool waitForPage)
{
    // Closes any earlier window before the new one is made, so two readers are not open at once
    // and window() refers to the new one.
    m_window.reset();
    QQmlComponent component(m_engine.get());
    component.setData(hostQml, QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/EpubPageTestHost.qml")));
    m_window.reset(component.create());
    QVERIFY2(m_window, qPrintable(component.errorString()));
    window()->resize(size);
    // Functions written in QML take their arguments as QVariant, so the id is wrapped, and it
    // travels as text.
    QMetaObject::invokeMethod(m_window.get(), "open", Q_ARG(QVariant, QVariant(uuidText(bookID))));
    QTRY_VERIFY(controller());
    // The waits follow the order in which things appear: the controller, then its reading state,
    // then the web view, and last a locator, which shows that the page has reported a position.
    // Starting the engine and loading the first page can take long, so the last wait allows 20
    // seconds.
    QTRY_COMPARE(controller()->contentState(), EpubReaderController::Reading);
    QTRY_VERIFY(webView());
    if (waitForPage)
        QTRY_VERIFY_WITH_TIMEOUT(controller()->currentLocator().has_value(), 20000);
}

QVariant EpubPageTest::evaluate(const QString &script)
{
    // The count is taken before the call, so only an answer arriving after it ends the wait. With
    // answers at 4, the wait ends when it reaches 5. After 10 seconds without one, the text "no
    // answer" is returned, which the string comparisons in the tests do not accept.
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
    // The notice is written through a second handle on the same file, while the temporary file
    // object stays at the start and can read it all afterwards. Closing the stream before readAll
    // is needed, as the text may still sit in its buffer.
    std::FILE *file = std::fopen(qPrintable(notice.fileName()), "w");
    QVERIFY(file);
    // User id 1000 must be turned down and 0 accepted. Both calls write to the same file, so the
    // single line counted below also shows that the refused call did not add one.
    QVERIFY(!turnOffSandboxForRoot(1000, file));
    QVERIFY(turnOffSandboxForRoot(0, file));
    std::fclose(file);
    const QByteArray written = notice.readAll();
    QCOMPARE(written.count('\n'), 1);
    QVERIFY(written.contains("root") && written.contains("sandbox"));
}

void EpubPageTest::noBookScriptRuns_data()
{
    QTest::addColumn<QList<Chapter>>("chapters");
    QTest::addColumn<QList<Chapter>>("resources");
    // The type the engine must report for the page, which is not always the manifest's: malformed
    // XHTML is expected as text/html, and an SVG chapter as application/xhtml+xml. Each row's
    // first chapter needs an element with the id "text" holding 正文, since the test reads it back.
    QTest::addColumn<QByteArray>("served");

    const QByteArray html = "text/html";
    const QList<Chapter> none;
    // Ways that were closed before the page's own script was turned off.
    QTest::newRow("XHTML: scripts, handlers, script addresses")
        << QList<Chapter>{ { "c1.xhtml", xhtmlType, page(attempts("x"), inlineScript("x")) } }
        << none << xhtmlType;
    // Several policies on one page add up, and a script has to pass them all. The book's own
    // 'unsafe-inline' policy therefore cannot loosen ours.
    QTest::newRow("XHTML: a refresh to a script address, a policy of its own")
        << QList<Chapter>{ { "c1.xhtml", xhtmlType,
               page(attempts("r"),
                   "<meta http-equiv=\"refresh\" content=\"0;url=javascript:" + bookScript("r")
                       + "\"/><meta http-equiv=\"Content-Security-Policy\" content=\"script-src "
                         "'unsafe-inline'\"/>"
                       + inlineScript("r")) } }
        << none << xhtmlType;
    // The first "<head>" in the bytes lies inside a comment. A policy inserted after it by plain
    // text search would be commented out, and the check on document.head would not find it.
    QTest::newRow("HTML: a comment holding a head") << QList<Chapter>{ { "c1.xhtml", html,
        "<!DOCTYPE html><!-- <head> --><html><head>" + inlineScript("c")
            + "<title>章</title></head><body>" + attempts("c") + "</body></html>" } }
                                                    << none << html;
    // The same trap within an attribute value: text put after the first "<head>" would become part
    // of data-x instead of markup.
    QTest::newRow("HTML: an attribute holding a head") << QList<Chapter>{ { "c1.xhtml", html,
        "<html data-x=\"<head>\"><head>" + inlineScript("a") + "<title>章</title></head><body>"
            + attempts("a") + "</body></html>" } } << none
                                                       << html;
    // An HTML parser closes the comment at "--!>", so the script after it is live. A parser that
    // accepts only "-->" reads on to the later one and takes the script for part of the comment.
    QTest::newRow("HTML: a comment its parsers end in different places")
        << QList<Chapter>{ { "c1.xhtml", html,
               "<!-- x --!>" + inlineScript("e") + " --><html><head><title>章</title></head><body>"
                   + attempts("e") + "</body></html>" } }
        << none << html;
    // Within SVG, style is not raw text to an HTML parser, so the img tag leaves the picture and
    // becomes a real element with a live onerror. A parser that reads every style as raw text
    // would see only characters there.
    QTest::newRow("HTML: an image inside a picture's style") << QList<Chapter>{ { "c1.xhtml", html,
        "<html><head><title>章</title></head><body><p id=\"text\">正文</p><svg><style><img "
        "src=x onerror=\""
            + bookScript("style") + "\"></style></svg></body></html>" } }
                                                             << none << html;
    QTest::newRow("XHTML: a comment holding a head in the prolog")
        << QList<Chapter>{ { "c1.xhtml", xhtmlType,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- <head> -->\n<html "
               "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>章</title>"
                   + inlineScript("p") + "</head><body>" + attempts("p") + "</body></html>" } }
        << none << xhtmlType;
    // These are XHTML elements by namespace, although the strings "<head>" and "<script>" do not
    // occur anywhere in the source.
    QTest::newRow("XHTML: prefixed elements") << QList<Chapter>{ { "c1.xhtml", xhtmlType,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x:html "
        "xmlns:x=\"http://www.w3.org/1999/xhtml\"><x:head><x:title>章</x:title><x:script>"
            + bookScript("prefixed")
            + "</x:script></x:head><x:body><x:p id=\"text\">正文</x:p><x:img "
              "src=\"missing.png\" alt=\"\" onerror=\""
            + bookScript("prefixed onerror") + "\"/></x:body></x:html>" } }
                                              << none << xhtmlType;
    // The unclosed br and the undeclared nbsp entity each break XML's rules. The chapter is
    // expected as text/html, so that it shows its text instead of the engine's parser error.
    QTest::newRow("malformed XHTML") << QList<Chapter>{
        { "c1.xhtml", xhtmlType, page(attempts("m") + "<br>&nbsp;", inlineScript("m")) }
    } << none << html;
    QTest::newRow("XHTML: frames from data and from an attribute")
        << QList<Chapter>{ { "c1.xhtml", xhtmlType,
               page("<p id=\"text\">正文</p><iframe src=\"data:text/html,&lt;script&gt;"
                   + bookScript("data") + "&lt;/script&gt;\"></iframe>" + srcdocFrame("srcdoc")) } }
        << none << xhtmlType;

    // An XSLT instruction passed for a style sheet; its script would replace the page.
    const QByteArray xslt
        = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
          "xmlns=\"http://www.w3.org/1999/xhtml\"><xsl:template match=\"/\"><html><head><title>章"
          "</title><xsl:element name=\"script\">"
        + bookScript("xslt")
        + "</xsl:element></head><body><p id=\"text\">正文</p></body></html></xsl:template>"
          "</xsl:stylesheet>";
    // page() begins with an XML declaration, which is allowed only at the very start of a
    // document. mid(39) removes it, so the style sheet instruction can stand between the new
    // declaration and the html element.
    QTest::newRow("XSLT whose media says CSS")
        << QList<Chapter>{ { "c1.xhtml", xhtmlType,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?xml-stylesheet type=\"text/xsl\" "
               "media=\"text/css\" href=\"t.xsl\"?>\n"
                   + page("<p id=\"text\">正文</p>").mid(39) } }
        << QList<Chapter>{ { "t.xsl", {}, xslt } } << xhtmlType;
    // Pictures and other XML shown as pages, with a frame whose document is an attribute.
    QTest::newRow("an SVG frame holding a frame")
        << QList<Chapter>{ { "c1.xhtml", xhtmlType,
               page("<p id=\"text\">正文</p><iframe src=\"pic.svg\"></iframe>") } }
        << QList<Chapter>{ { "pic.svg", {}, svgWithAFrame("svg frame") } } << xhtmlType;
    QTest::newRow("an XML frame holding a frame")
        << QList<Chapter>{ { "c1.xhtml", xhtmlType,
               page("<p id=\"text\">正文</p><iframe src=\"data.xml\"></iframe>") } }
        << QList<Chapter>{ { "data.xml", {}, "<root>" + srcdocFrame("xml frame") + "</root>" } }
        << xhtmlType;
    // A bare SVG document has no head, while the test looks for the policy and style in
    // document.head. The picture therefore has to arrive inside an XHTML page, as the expected
    // type says.
    QTest::newRow("an SVG in the reading order holding a frame")
        << QList<Chapter>{ { "pic.svg", "image/svg+xml", svgWithAFrame("svg page") } } << none
        << xhtmlType;
    // Media types written otherwise than the lower-case essence.
    const QByteArray raw = "<html><head><title>章</title>" + inlineScript("type")
        + "</head><body><p id=\"text\">正文</p></body></html>";
    QTest::newRow("HTML typed with a charset")
        << QList<Chapter>{ { "c1.xhtml", "text/html;charset=utf-8", raw } } << none << html;
    QTest::newRow("HTML typed in capitals")
        << QList<Chapter>{ { "c1.xhtml", "TEXT/HTML", raw } } << none << html;
    QTest::newRow("an XHTML frame typed in capitals")
        << QList<Chapter>{ { "c1.xhtml", xhtmlType,
               page("<p id=\"text\">正文</p><iframe src=\"f.xhtml\"></iframe>") } }
        << QList<Chapter>{ { "f.xhtml", "Application/XHTML+XML",
               page("<p>框</p>", inlineScript("frame type")) } }
        << xhtmlType;
    // Text before the head: the engine would start the body there, our policy in it.
    QTest::newRow("HTML: text before the head, an image inside a picture's style")
        << QList<Chapter>{ { "c1.xhtml", html,
               "<html><<head><title>章</title></head><body><p id=\"text\">正文</p><svg><style>"
               "<img src=x onerror=\""
                   + bookScript("before head") + "\"></style></svg></body></html>" } }
        << none << html;
    // A script that only opens a peer connection: UDP is all it sends.
    QTest::newRow("a peer connection") << QList<Chapter>{ { "c1.xhtml", "TEXT/HTML",
        "<html><head><title>章</title><script>" + peerScript()
            + "</script></head><body><p id=\"text\">正文</p></body></html>" } }
                                       << none << html;
    // A book that uses script for nothing its text needs reads as before.
    QTest::newRow("script for nothing essential") << QList<Chapter>{ { "c1.xhtml", xhtmlType,
        page("<p id=\"text\">正文</p><p class=\"note\">注释</p>",
            "<script>document.querySelector('.note').classList.add('shown');</script>") } }
                                                  << none << xhtmlType;
}

void EpubPageTest::noBookScriptRuns()
{
    QFETCH(QList<Chapter>, chapters);
    QFETCH(QList<Chapter>, resources);
    QFETCH(QByteArray, served);
    // Works on a copy of the list and replaces every occurrence, so one chapter may name the
    // listeners several times. It has to run in the test itself, on the ports the listeners hold.
    const auto withPorts = [this](QList<Chapter> list) {
        for (Chapter &chapter : list) {
            chapter.data.replace(
                "127.0.0.1:TCP", "127.0.0.1:" + QByteArray::number(m_tcp.serverPort()));
            chapter.data.replace(
                "127.0.0.1:UDP", "127.0.0.1:" + QByteArray::number(m_udp.localPort()));
        }
        return list;
    };
    static int serial = 0;
    const QUuid id = importBook(bookOf("脚本", withPorts(chapters), withPorts(resources)),
        QStringLiteral("hostile-%1.epub").arg(++serial));
    QVERIFY(!id.isNull());
    // Reset before the book opens, since a script could run as soon as the page loads and the rows
    // share the same listeners.
    m_connections = 0;
    m_datagrams = 0;
    openReader(id);
    QMetaObject::invokeMethod(
        m_window.get(), "watchConsole", Q_ARG(QVariant, QVariant::fromValue<QObject *>(webView())));
    // A click on the script link and time for handlers, frames, refreshes and peers.
    evaluate(QStringLiteral("(function () { const a = document.getElementById('link');"
                            " if (a) a.click(); return 0; })()"));
    QTest::qWait(1500);
    // String() turns a missing attribute into the text "null". That keeps it apart from an
    // unanswered call, which gives "no answer" and fails the comparison.
    QCOMPARE(evaluate(QStringLiteral("String(document.documentElement.getAttribute('data-ran'))"))
                 .toString(),
        QStringLiteral("null"));
    QVERIFY(evaluate(QStringLiteral("document.title")).toString() != QStringLiteral("ran"));
    QCOMPARE(m_window->property("scriptLines").toInt(), 0);
    QCOMPARE(m_connections, 0);
    QCOMPARE(m_datagrams, 0);
    // The chapter shows its text, in our style, under our policy.
    QCOMPARE(
        evaluate(QStringLiteral("document.contentType")).toString(), QString::fromLatin1(served));
    QCOMPARE(
        evaluate(QStringLiteral("document.querySelector('parsererror') === null")).toBool(), true);
    QCOMPARE(evaluate(QStringLiteral("document.getElementById('text').textContent")).toString(),
        QStringLiteral("正文"));
    // The policy has to be the first element of the head, because a policy in a meta element
    // governs only what comes after it. A script or sheet placed ahead of it would escape it.
    QCOMPARE(evaluate(QStringLiteral("document.head.firstElementChild.getAttribute('http-equiv')"))
                 .toString(),
        QStringLiteral("Content-Security-Policy"));
    QVERIFY(evaluate(QStringLiteral("document.head.firstElementChild.getAttribute('content')"))
                .toString()
                .contains(QStringLiteral("script-src 'none'")));
    QCOMPARE(evaluate(QStringLiteral("document.head.children[1].id")).toString(),
        QStringLiteral("quillmere-style"));
    // The colour comes from our style sheet; a root element without a background would report
    // rgba(0, 0, 0, 0).
    QCOMPARE(evaluate(QStringLiteral("getComputedStyle(document.documentElement).backgroundColor"))
                 .toString(),
        QStringLiteral("rgb(253, 251, 246)"));
    QVERIFY(evaluate(QStringLiteral("location.href")).toString().startsWith(u"epub:"));
    // Still the first chapter: neither the click nor a refresh has moved the reader elsewhere.
    QCOMPARE(controller()->resourceIndex(), 0);
}

void EpubPageTest::peerConnectionsSendNothing()
{
    // Even a script that does run (ours, in its own world) reaches no peer.
    const QUuid id
        = importBook(bookOf("对等", { { "c1.xhtml", xhtmlType, page("<p id=\"text\">正文</p>") } }),
            QStringLiteral("peer.epub"));
    QVERIFY(!id.isNull());
    m_datagrams = 0;
    openReader(id);
    QByteArray script = peerScript();
    script.replace("127.0.0.1:UDP", "127.0.0.1:" + QByteArray::number(m_udp.localPort()));
    // The trailing 0 becomes the script's result, so the peer object is not handed back as the
    // answer. This runs in the same script world as the later evaluate calls, so they can see
    // window.peer.
    evaluate(QString::fromUtf8(script + " 0"));
    // Ends on the first datagram or when gathering is complete, whichever comes first. If no peer
    // could be made, the state stays 'none' and the wait fails, so the test cannot pass without a
    // real connection attempt.
    QTRY_VERIFY(m_datagrams > 0
        || evaluate(QStringLiteral("window.peer ? window.peer.iceGatheringState : 'none'"))
            == QStringLiteral("complete"));
    QTest::qWait(500);
    QCOMPARE(m_datagrams, 0);
}

void EpubPageTest::framesOfTheBookRunNoScript()
{
    // A frame with script of its own shows it by adding a frame inside itself.
    const QByteArray adds = "document.documentElement.appendChild(document.createElementNS("
                            "'http://www.w3.org/1999/xhtml', 'iframe'))";
    // Elements are created with an explicit namespace because a plain createElement in an SVG or
    // XML document would not give an HTML frame. The code has no double quotes, so it also fits in
    // the onload attribute.
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"" + adds
        + "\"><script>" + adds + "</script><rect width=\"5\" height=\"5\"/></svg>";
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
            { { "pic.svg", {}, svg }, { "data.xml", {}, xml } }),
        QStringLiteral("frames.epub"));
    QVERIFY(!id.isNull());
    openReader(id);
    QTest::qWait(800);
    // The five frames are the data address, the picture, the XML file, the srcdoc and the second
    // chapter. Their number is checked first, so that the zeros below stand for frames that are
    // really there.
    QCOMPARE(evaluate(QStringLiteral("window.frames.length")).toInt(), 5);
    // A window's length may be read even across origins, which makes this count work for the data
    // frame too, whose document cannot be reached from outside. If the script in that first frame
    // ran, the answer would be "1,0,0,0,0".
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
    // 10 * 1024 * 1024 is 10485760 letters, so with its markup the chapter comes to slightly more
    // than 10 MiB.
    huge += QByteArray(10 * 1024 * 1024, 'a');
    huge += "</body></html>";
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
    // The failure view exists from the start and is merely hidden, so one lookup serves for the
    // whole test while the window stays open.
    QQuickItem *failure = item("epubFailure");
    QVERIFY(failure && !failure->isVisible());

    const QString refused
        = QStringLiteral("无法打开 EPUB。它可能已损坏、受 DRM 保护，或者格式不受支持。");
    for (const char *href : { "OEBPS/c2.xhtml", "OEBPS/c3.xhtml" }) {
        controller()->goToLocatorJson(
            QStringLiteral(R"({"href":"%1","type":"application/xhtml+xml"})")
                .arg(QLatin1String(href)));
        // Both refusals show the same message, so on the second pass this may already hold from
        // the first. The wait for location.href to end in the new name is what shows that the
        // reader has moved on to c3.
        QTRY_COMPARE(controller()->chapterError(), refused);
        // A refused chapter is not a refused book: the reader stays in its reading state, and the
        // scrubber checked below stays available for leaving the chapter.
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
    // While the element is missing the expression gives null instead of throwing, so the wait
    // simply tries again. The first chapter has the same id with other text, so 第四章 proves which
    // page is shown.
    QTRY_COMPARE(evaluate(QStringLiteral("document.getElementById('text') && "
                                         "document.getElementById('text').textContent"))
                     .toString(),
        QStringLiteral("第四章"));
    QVERIFY(!failure->isVisible());
    QVERIFY(webView()->isVisible());
}

void EpubPageTest::fontScaleReachesEveryText()
{
    // Sizes are given in percent, px, em, pt and in the font shorthand, and further down in a
    // style element and a style attribute. The plain div has none of its own, so it covers
    // inherited text.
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
                                    { { "book.css", {}, css } }),
        QStringLiteral("sizes.epub"));
    QVERIFY(!id.isNull());
    const QString measure = QStringLiteral(
        "['h1', 'h2', 'h3', 'p', 'small', 'inline', 'plain'].map(function (id) {"
        " return parseFloat(getComputedStyle(document.getElementById(id)).fontSize); })");
    m_env->defaults().setDouble(QStringLiteral("reader.fontSize"), 14);
    openReader(id);
    // The three sheets are ours, book.css and the style element. Measuring before the linked one
    // has loaded would record the engine's default sizes instead of the publisher's.
    QTRY_COMPARE(evaluate(QStringLiteral("document.styleSheets.length")).toInt(), 3);
    const QVariantList small = evaluate(measure).toList();
    m_env->defaults().setDouble(QStringLiteral("reader.fontSize"), 32);
    // The new setting reaches the open page after a delay, so the sizes are polled until they
    // differ from the first set.
    QTRY_VERIFY(evaluate(measure).toList() != small);
    const QVariantList large = evaluate(measure).toList();
    QTest::qWait(200);
    QVERIFY(window()->grabWindow().save(ViewProbe::screenshotPath(QStringLiteral("epub-font-32"))));
    // The counts are checked before the loop because an unanswered call converts to an empty list,
    // and indexing that would stop the program.
    QCOMPARE(small.size(), 7);
    QCOMPARE(large.size(), 7);
    for (int i = 0; i < small.size(); ++i) {
        // Every text grows by the same factor, so the publisher's proportions stay.
        const double ratio = large.at(i).toDouble() / small.at(i).toDouble();
        // 32 / 14 is about 2.286. The 24px heading, for instance, goes from 16.8 to 38.4; the
        // tolerance of 0.05 leaves room for rounding.
        QVERIFY2(qAbs(ratio - 32.0 / 14.0) < 0.05,
            qPrintable(QStringLiteral("%1: %2 -> %3")
                           .arg(i)
                           .arg(small.at(i).toDouble())
                           .arg(large.at(i).toDouble())));
    }
    // At the default size the publisher's own sizes hold.
    m_env->defaults().setDouble(QStringLiteral("reader.fontSize"), 20);
    // A setting of 20 means a factor of 1, so the heading is back at its 24px. Index 3 is the
    // paragraph, whose 10.5pt is 10.5 * 96 / 72 = 14px.
    QTRY_COMPARE(evaluate(measure).toList().at(0).toDouble(), 24.0);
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
    // Lives on between the data rows, so the book is built and imported once and the later rows
    // reopen it at another window size.
    static QUuid id;
    if (id.isNull()) {
        // The sentence has 33 characters and is repeated 12 times, giving 396 in a paragraph. That
        // is far beyond the limit of 45 to a line, so the text has to wrap at every tested width.
        QByteArray text;
        for (int i = 0; i < 12; ++i)
            text += "水陆草木之花，可爱者甚蕃。晋陶渊明独爱菊。自李唐来，世人甚爱牡丹。";
        QByteArray body = "<h1>爱莲说</h1>";
        for (int i = 0; i < 4; ++i)
            body += "<p" + QByteArray(i == 0 ? " id=\"long\"" : "") + ">" + text + "</p>";
        id = importBook(
            bookOf("行长",
                { { "c1.xhtml", xhtmlType, page(body, "<style>body{margin:0 5px}</style>") } }),
            QStringLiteral("measure.epub"));
    }
    QVERIFY(!id.isNull());
    openReader(id, size);
    // The resize reaches the page after a delay, and measuring earlier would count characters at
    // the old width.
    QTRY_COMPARE(evaluate(QStringLiteral("window.innerWidth")).toInt(), size.width());
    // Walks the paragraph one character at a time and counts until a box lies more than 2 pixels
    // above or below the first. If the 41st character is the first on the second line, the answer
    // is 40.
    const int perLine = evaluate(
        QStringLiteral(
            "(function () { const t = document.getElementById('long').firstChild;"
            " const r = document.createRange(); let top = null; let n = 0;"
            " for (let i = 0; i < t.data.length; ++i) { r.setStart(t, i); r.setEnd(t, i + 1);"
            "  const b = r.getBoundingClientRect(); if (top === null) top = b.top;"
            "  else if (Math.abs(b.top - top) > 2) break; ++n; } return n; })()"))
                            .toInt();
    // Gives the gap to the left of the paragraph, the gap to its right, and the root's top padding
    // as text such as "62px".
    const QVariantList box = evaluate(
        QStringLiteral(
            "(function () { const b = document.getElementById('long').getBoundingClientRect();"
            " return [b.left, window.innerWidth - b.right,"
            " getComputedStyle(document.documentElement).paddingTop]; })()"))
                                 .toList();
    QCOMPARE(box.size(), 3);
    QVERIFY2(perLine <= 45, qPrintable(QString::number(perLine)));
    if (size.width() >= 1100) {
        QVERIFY2(perLine >= 30, qPrintable(QString::number(perLine)));
        // Centred, with the window's insets above.
        QVERIFY(qAbs(box.at(0).toDouble() - box.at(1).toDouble()) < 20);
        QCOMPARE(box.at(2).toString(), QStringLiteral("62px"));
    } else {
        // The book's own body margin is just 5px, so a gap of 16 or more shows that the reader
        // adds space of its own in a narrow window.
        QVERIFY2(box.at(0).toDouble() >= 16, qPrintable(QString::number(box.at(0).toDouble())));
        QCOMPARE(box.at(2).toString(), QStringLiteral("34px"));
    }
    QTest::qWait(300);
    // save returns false when the picture cannot be written, so a missing screenshot fails the
    // row.
    QVERIFY(window()->grabWindow().save(ViewProbe::screenshotPath(screenshot)));
}

int main(int argc, char *argv[])
{
    // As the program does, but as root whoever runs it: the engine only starts here because
    // the sandbox is turned off for root.
    prepareEpubWebEngine(0);
    QGuiApplication app(argc, argv);
    EpubPageTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_epubpage.moc"

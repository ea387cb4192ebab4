/*
 * Feeds hand-written HTML, XHTML and XML to PageComposer and checks what comes back. A function
 * ending in _data fills a table, and the test of the same name runs once per row and fetches the
 * columns by name. Composed pages are looked at as raw bytes and as a libxml2 tree held by Parsed,
 * which picks its parser from the returned MIME type. The policy and markup constants are both
 * input to the composer and the expected start of the head, so a change to them moves both sides
 * of the comparison.
 */
#include "PageComposer.h"
#include "XmlDocument.h"

#include <libxml/HTMLparser.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

using namespace quillmere;

namespace {

// Kept apart from the markup so that a test can compare the content attribute of the first head
// element with this exact string.
const QByteArray policy = "default-src epub:; script-src 'none'";
// Two elements, closed so that they parse as XML and as HTML. The tests rely on their order: meta
// at index 0 of the head, style at index 1. The style sets no font size, so the scaled sizes
// counted in a page come from the book alone.
const QByteArray markup = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy
    + "\"/><style id=\"quillmere-style\">html{color:red}</style>";
// Doubles as the declared media type of a book and the expected MIME type of a page. The tests
// choose their XML or HTML checks by comparing with it.
const QByteArray xhtml = "application/xhtml+xml";

// What a page holds once parsed the way it is served.
struct Parsed
{
    // A parse that fails leaves doc null. root() passes that on as null, so a test can report it
    // with QVERIFY instead of crashing.
    explicit Parsed(const PageComposer::Page &page)
    {
        if (page.mimeType == xhtml) {
            // Recovery is not switched on, so a page that is not well-formed yields no tree at
            // all. Entity references stay as nodes of their own, because substitution is not asked
            // for either.
            doc = xmlReadMemory(page.data.constData(), int(page.data.size()), nullptr, nullptr,
                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        } else {
            // The HTML parser repairs what it reads, so broken markup still gives a tree. The
            // encoding is passed in to match the charset in the served type, whatever a meta
            // element in the page may say.
            doc = htmlReadMemory(page.data.constData(), int(page.data.size()), nullptr, "UTF-8",
                HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
        }
    }
    // xmlFreeDoc accepts null, so a failed parse needs no check here.
    ~Parsed() { xmlFreeDoc(doc); }
    // The object owns its tree. A copy would free the same document a second time.
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;

    xmlNode *root() const { return doc ? xmlDocGetRootElement(doc) : nullptr; }
    // The first element child of the root decides. Comments and text before it are skipped, but if
    // that element is a body the result is null, even when a head follows later. This is how the
    // tests insist that the head leads the page.
    xmlNode *head() const
    {
        for (xmlNode *child = root() ? root()->children : nullptr; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE)
                return XmlDocument::localName(child) == u"head" ? child : nullptr;
        }
        return nullptr;
    }
    // Keeps document order and leaves out text and comments. Without a leading head the list is
    // empty, so callers check its size before they use at().
    QList<xmlNode *> headElements() const
    {
        QList<xmlNode *> elements;
        for (xmlNode *child = head() ? head()->children : nullptr; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE)
                elements << child;
        }
        return elements;
    }
    // Elements by name and attributes by name or value anywhere in the page.
    int count(const std::function<bool(const xmlNode *)> &test, const xmlNode *from = nullptr) const
    {
        int found = 0;
        for (const xmlNode *child = from ? from->children : root(); child; child = child->next) {
            // Text, comments and unexpanded entity references are passed over and not descended
            // into.
            if (child->type != XML_ELEMENT_NODE)
                continue;
            found += test(child) ? 1 : 0;
            found += count(test, child);
            // At the top level the loop stands on the root element, and its siblings are comments
            // or instructions outside the page proper. Stopping here keeps the count to the root
            // and what it contains.
            if (!from)
                break;
        }
        return found;
    }

    xmlDoc *doc = nullptr;
};

// A test to hand to Parsed::count. It matches an attribute by the start of its name, by the name
// srcdoc, or by a script address anywhere in its value. Name and value are lower-cased first, so
// OnError is found as onerror.
bool hasScriptAttribute(const xmlNode *node)
{
    for (const xmlAttr *attribute = node->properties; attribute; attribute = attribute->next) {
        // The returned string is allocated by libxml2 and must be released with xmlFree, so it is
        // copied into a QByteArray first. A null result becomes an empty array, which matches
        // nothing.
        xmlChar *value = xmlNodeListGetString(node->doc, attribute->children, 1);
        const QByteArray text = QByteArray(reinterpret_cast<const char *>(value)).toLower();
        xmlFree(value);
        // For a namespaced attribute libxml2 keeps the prefix out of the name. An xlink:href is
        // seen as href here, and its value is looked at like that of a plain one.
        const QByteArray name
            = QByteArray(reinterpret_cast<const char *>(attribute->name)).toLower();
        if (name.startsWith("on") || name == "srcdoc" || text.contains("javascript:"))
            return true;
    }
    return false;
}

} // namespace

// Holds no state between tests. The slots work on their table rows and on the constants above, so
// they can run alone or in a different order.
class PageComposerTest : public QObject
{
    Q_OBJECT

private slots:
    void ourHeadComesFirst_data();
    void ourHeadComesFirst();
    void nothingBeforeOurHead();
    void xhtmlStaysXhtml_data();
    void xhtmlStaysXhtml();
    void htmlTextKeepsItsEncoding();
    void fontSizes_data();
    void fontSizes();
    void fontSizesInThePage();
    void mediaTypes_data();
    void mediaTypes();
    void styleSheetInstructions_data();
    void styleSheetInstructions();
    void xmlShownAsAPage_data();
    void xmlShownAsAPage();
    void namespaceNamesAreEscaped();
};

// The mimeType column records which route a document must take. A book declared as XHTML may still
// be expected as HTML, which is the case for the rows with malformed markup, declared entities or
// a root outside the XHTML namespace.
void PageComposerTest::ourHeadComesFirst_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("mediaType");
    QTest::addColumn<QByteArray>("mimeType");

    const QString html = QStringLiteral("text/html");
    const QByteArray served = "text/html; charset=utf-8";
    // A plain search for a head tag would stop inside the comment and put the markup there, where
    // it has no effect while the real head still runs its script.
    QTest::newRow("a comment holding a head")
        << QByteArray("<!DOCTYPE html><!-- <head> --><html><head><script>document.title='ran'"
                      "</script><title>t</title></head><body><p>a</p></body></html>")
        << html << served;
    // The same trap in a quoted attribute value: the first text that looks like a head tag is not
    // a tag.
    QTest::newRow("an attribute holding a head")
        << QByteArray("<html data-x=\"<head>\"><head><script>document.title='ran'</script>"
                      "</head><body><p>a</p></body></html>")
        << html << served;
    // HTML ends a comment at "--!>" too, so for a browser the script is live. A parser that waits
    // for "-->" takes it for comment text. The byte search for a script tag in the test catches it
    // under both readings.
    QTest::newRow("a comment the engine ends earlier") << QByteArray(
        "<!-- a --!><script>document.title='ran'</script> --><html><head></head>"
        "<body>a</body></html>") << html << served;
    // Mixed case in the names, and an address with a leading space and a tab inside the scheme.
    // Browsers drop both characters when they read a URL, so it is still a script address.
    QTest::newRow("event attributes and script addresses") << QByteArray(
        "<html><head></head><body onload=\"x()\"><a href=\" Java\tScript:x()\">a</a>"
        "<img src=\"a.png\" OnError=\"x()\"/><form action=\"javascript:x()\"/>"
        "</body></html>") << html << served;
    // The book brings a refresh to a script address and a policy of its own. Both have to go,
    // since the test allows exactly one http-equiv in the page.
    QTest::newRow("http-equiv instructions")
        << QByteArray("<html><head><meta http-equiv=\"refresh\" content=\"0;url=javascript:x()\">"
                      "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src *\">"
                      "</head><body>a</body></html>")
        << html << served;
    // No html, head or body tag is written, yet the page must come out with a root and a head that
    // starts with our markup.
    QTest::newRow("no html element")
        << QByteArray("<p>text<script>x()</script></p>") << html << served;
    // Two things break the XML here: nbsp is not declared, and the br is not closed. The declared
    // type is overruled and the page goes out as HTML.
    QTest::newRow("malformed XHTML is served as HTML")
        << QByteArray("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head></head><body><p>a&nbsp;b"
                      "<br><script>x()</script></body></html>")
        << QString::fromLatin1(xhtml) << served;
    // The script is hidden in the replacement text of an entity and would turn into an element
    // only when a parser expands the reference.
    QTest::newRow("declared entities are served as HTML") << QByteArray(
        "<?xml version=\"1.0\"?><!DOCTYPE html [<!ENTITY e \"<script>x()</script>\">]>"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head/><body>&e;</body></html>")
                                                          << QString::fromLatin1(xhtml) << served;
    // Well-formed, but without the XHTML namespace a browser would see plain XML elements instead
    // of a page.
    QTest::newRow("XML that is no XHTML page is served as HTML")
        << QByteArray("<html><head/><body><p>a</p></body></html>") << QString::fromLatin1(xhtml)
        << served;
    // The stray "<" counts as text, which makes an HTML parser open the body before it meets the
    // head tag. In the svg, a browser reads the style's content as markup, so the img there would
    // become a real element with an event handler.
    QTest::newRow("text before the head and an image inside a picture's style") << QByteArray(
        "<html><<head><title>t</title></head><body><p>a</p><svg><style><img src=x "
        "onerror=\"x()\"></style></svg></body></html>") << html << served;
    // Here the script sits in a head that comes too late. The output must again lead with a head
    // of its own.
    QTest::newRow("a body before the head")
        << QByteArray("<html><body><p>a</p></body><head><script>x()</script></head></html>") << html
        << served;
    // Parsed::count starts at the root itself, so attributes left on the html element are noticed.
    // On this route the test also inspects the root's start tag as bytes.
    QTest::newRow("the root's attributes on the HTML route") << QByteArray(
        "<html onclick=\"x()\" data-x=\"javascript:x()\"><head></head><body>a"
        "</body></html>") << html << served;
    QTest::newRow("the root's attributes on the XHTML route")
        << QByteArray("<html xmlns=\"http://www.w3.org/1999/xhtml\" onclick=\"x()\"><head/>"
                      "<body><p>a</p></body></html>")
        << QString::fromLatin1(xhtml) << xhtml;
    // The escaped markup is just an attribute value to the parser, so neither the element count
    // nor the search for a script tag sees it. It is found by the attribute's name.
    QTest::newRow("a frame whose document is an attribute")
        << QByteArray("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head/><body><iframe "
                      "srcdoc=\"&lt;script&gt;x()&lt;/script&gt;\"/></body></html>")
        << QString::fromLatin1(xhtml) << xhtml;
    // The script address is the second entry of a list, in mixed case and with a tab written as a
    // character reference. Looking at the start of the value is not enough.
    QTest::newRow("an animated list of addresses")
        << QByteArray("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head/><body><svg "
                      "xmlns=\"http://www.w3.org/2000/svg\"><a><set attributeName=\"href\" "
                      "values=\"#a; JaVa&#9;script:x()\"/><text>a</text></a></svg></body></html>")
        << QString::fromLatin1(xhtml) << xhtml;
    // Media types are compared without regard to case, and parameters after the semicolon do not
    // count. The next row asks the same for HTML.
    QTest::newRow("XHTML typed in capitals with parameters")
        << QByteArray("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><script>x()</script>"
                      "</head><body><p>a</p></body></html>")
        << QStringLiteral("Application/XHTML+XML; charset=utf-8") << xhtml;
    QTest::newRow("HTML typed in capitals")
        << QByteArray("<html><head><script>x()</script></head><body>a</body></html>")
        << QStringLiteral("TEXT/HTML") << served;
    // The type of the instruction decides, not the first place where "text/css" turns up.
    QTest::newRow("XSLT whose media says CSS")
        << QByteArray("<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" "
                      "media=\"text/css\" href=\"t.xsl\"?><html "
                      "xmlns=\"http://www.w3.org/1999/xhtml\"><head/><body><p>a</p></body>"
                      "</html>")
        << QString::fromLatin1(xhtml) << xhtml;
    // Our output read again splits a prefix off: "a:b:script" must not come back as a script.
    QTest::newRow("prefixed names on the HTML route")
        << QByteArray("<html><head></head><body><x:htus:script>x()</x:htus:script>"
                      "<y:a:meta http-equiv=\"refresh\" content=\"0\"/><p>a</p></body></html>")
        << html << served;
    // One document for several removals at once: an XSLT instruction, a refresh, scripts in two
    // namespaces, an event handler and an xlink address. It must remain XHTML after all of them.
    QTest::newRow("XHTML with scripts of every kind")
        << QByteArray("<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"t.xsl\"?>"
                      "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                      "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><head><meta "
                      "http-equiv=\"refresh\" content=\"0\"/><script>x()</script></head><body "
                      "onload=\"x()\"><svg xmlns=\"http://www.w3.org/2000/svg\"><script>x()"
                      "</script><a xlink:href=\"javascript:x()\"><text>a</text></a></svg>"
                      "</body></html>")
        << QString::fromLatin1(xhtml) << xhtml;
}

// Checks in three steps: the tree for the position of our markup and for leftovers, the bytes for
// what a tree would hide, and then rules that differ by route.
void PageComposerTest::ourHeadComesFirst()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, mediaType);
    QFETCH(QByteArray, mimeType);
    const PageComposer::Page page = PageComposer::compose(document, mediaType, markup);
    // Compared before parsing, because Parsed relies on this value to choose its parser.
    QCOMPARE(page.mimeType, mimeType);
    const Parsed parsed(page);
    QVERIFY(parsed.root());
    const QList<xmlNode *> head = parsed.headElements();
    // Must come before the at() calls below, which assert when the index is out of range.
    QVERIFY(head.size() >= 2);
    QCOMPARE(XmlDocument::localName(head.at(0)), QStringLiteral("meta"));
    QCOMPARE(XmlDocument::attribute(head.at(0), "content"), QString::fromLatin1(policy));
    QCOMPARE(XmlDocument::localName(head.at(1)), QStringLiteral("style"));
    QCOMPARE(XmlDocument::attribute(head.at(1), "id"), QStringLiteral("quillmere-style"));
    // Ours is the only instruction and nothing of the book's scripts is left.
    QCOMPARE(parsed.count(
                 [](const xmlNode *node) { return XmlDocument::hasAttribute(node, "http-equiv"); }),
        1);
    // XML keeps a name in the case it was written in, so the comparison ignores case.
    QCOMPARE(parsed.count([](const xmlNode *node) {
        return XmlDocument::localName(node).compare(u"script", Qt::CaseInsensitive) == 0;
    }),
        0);
    QCOMPARE(parsed.count(hasScriptAttribute), 0);
    // Finds script tags that did not become elements in the tree, for example inside a comment or
    // in the raw text of a style.
    QVERIFY(!page.data.toLower().contains("<script"));
    QVERIFY(!page.data.contains("<?xml-stylesheet"));
    if (page.mimeType == xhtml) {
        // Parses the bytes once more with the project's own XmlDocument, next to the direct
        // libxml2 parse above.
        QVERIFY(XmlDocument(page.data).isValid());
    } else {
        // As the engine's HTML parser reads it: the root's start tag, the head, our policy.
        const qsizetype policyAt = page.data.indexOf("<meta http-equiv=");
        const QByteArray before = page.data.left(policyAt);
        QVERIFY2(before.startsWith("<!DOCTYPE html>\n<html"), before.constData());
        QVERIFY2(before.endsWith("><head>"), before.constData());
        // Three opening brackets are allowed: the doctype, the html tag and the head tag. A
        // comment, an instruction or an element of the book before the policy would make it four
        // or more.
        QCOMPARE(before.count('<'), 3);
        // No tag may start inside a style: the engine could read one there as markup.
        QCOMPARE(parsed.count([](const xmlNode *node) {
            return XmlDocument::localName(node) == u"style"
                && XmlDocument::text(node).contains(u'<');
        }),
            0);
    }
}

// The input puts a head tag in a comment and again in a root attribute, next to a stray quote and
// a script. If the attribute were written back without escaping, its "<" would show up in the
// count of three.
void PageComposerTest::nothingBeforeOurHead()
{
    // As an HTML parser of the engine reads it: nothing of the book before our policy.
    const PageComposer::Page page = PageComposer::compose(
        "<!DOCTYPE html PUBLIC \"a\"><!-- <head> --><?x y?><html lang=\"zh\" "
        "data-x='\"<head><script>x()</script>'><head><title>t</title></head></html>",
        QStringLiteral("text/html"), markup);
    const qsizetype policyAt = page.data.indexOf("<meta http-equiv=\"Content-Security-Policy\"");
    // A missing policy gives -1, and 0 would mean that the doctype and the root's start tag are
    // gone.
    QVERIFY(policyAt > 0);
    const QByteArray before = page.data.left(policyAt);
    QVERIFY2(before.startsWith("<!DOCTYPE html>\n<html "), before.constData());
    QVERIFY2(before.endsWith("><head>"), before.constData());
    QCOMPARE(before.count('<'), 3);
    // Ordinary attributes of the root are to survive, so dropping the whole start tag of the book
    // is not a way to pass.
    QVERIFY(before.contains("lang=\"zh\""));
}

// The kept column is a run of bytes that must be in the output in exactly this form. It shows that
// the book's own markup was carried over rather than rebuilt from scratch.
void PageComposerTest::xhtmlStaysXhtml_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("kept");

    QTest::newRow("a comment holding a head in the prolog") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- <head> -->\n<!DOCTYPE "
        "html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>题</title>"
        "</head><body><p>正文</p></body></html>") << QByteArray("<!-- <head> -->");
    // The prefix is bound to the XHTML namespace, so x:head is a real head. The paragraph must
    // keep its prefix, while our elements are looked up by namespace and local name.
    QTest::newRow("prefixed elements")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x:html "
                      "xmlns:x=\"http://www.w3.org/1999/xhtml\"><x:head><x:title>题</x:title>"
                      "</x:head><x:body><x:p>正文</x:p></x:body></x:html>")
        << QByteArray("<x:p>正文</x:p>");
    // A head has to be made here. The header element is a decoy for code that matches the letters
    // "head" at the start of a tag.
    QTest::newRow("no head") << QByteArray(
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><header/><p>正文</p>"
        "</body></html>") << QByteArray("<header/>");
    // The self-closed tag leaves no inside to insert into, so it has to be opened up first.
    QTest::newRow("an empty head") << QByteArray(
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head/><body><p>正文</p>"
        "</body></html>") << QByteArray("<p>正文</p>");
    // A raw ">" is legal in an XML attribute value and does not end the tag. In the output it
    // appears as a character reference.
    QTest::newRow("a head start tag with a quoted >")
        << QByteArray("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head lang=\"a>b\"><title>t"
                      "</title></head><body><p>正文</p></body></html>")
        << QByteArray("lang=\"a&gt;b\"");
    // With an external DTD that is not read, an undeclared entity is no well-formedness error. The
    // document remains XHTML and the reference is kept as written, unlike in the malformed row of
    // ourHeadComesFirst_data, which has no doctype.
    QTest::newRow("an XHTML doctype with entities of its own kind") << QByteArray(
        "<?xml version=\"1.0\"?><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
        "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\"><html "
        "xmlns=\"http://www.w3.org/1999/xhtml\"><head/><body><p>正&nbsp;文</p>"
        "</body></html>") << QByteArray("&nbsp;");
    // The counterpart to the XSLT rows: an instruction for a CSS sheet stays in the prolog.
    QTest::newRow("a CSS style sheet instruction") << QByteArray(
        "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/css\" href=\"a.css\"?>"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head/><body><p>正文</p>"
        "</body></html>") << QByteArray("<?xml-stylesheet type=\"text/css\" href=\"a.css\"?>");
}

void PageComposerTest::xhtmlStaysXhtml()
{
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, kept);
    const PageComposer::Page page
        = PageComposer::compose(document, QString::fromLatin1(xhtml), markup);
    QCOMPARE(page.mimeType, xhtml);
    QVERIFY2(XmlDocument(page.data).isValid(), page.data.constData());
    QVERIFY2(page.data.contains(kept), page.data.constData());
    const Parsed parsed(page);
    const QList<xmlNode *> head = parsed.headElements();
    QVERIFY(head.size() >= 2);
    // Ours are XHTML elements, whatever prefix the book uses.
    QCOMPARE(XmlDocument::namespaceUri(head.at(0)), QStringLiteral("http://www.w3.org/1999/xhtml"));
    QCOMPARE(XmlDocument::localName(head.at(0)), QStringLiteral("meta"));
    QCOMPARE(XmlDocument::localName(head.at(1)), QStringLiteral("style"));
    // One character is looked up instead of the whole word, because the row with the nbsp
    // reference splits the word in two.
    QVERIFY(XmlDocument::text(parsed.root()).contains(QStringLiteral("正")));
}

// Covers two sources of the encoding: a charset declared in a meta element, and none at all.
void PageComposerTest::htmlTextKeepsItsEncoding()
{
    const QString text = QStringLiteral("出淤泥而不染");
    // GB18030 is not one of QStringConverter's built-in encodings, so the test needs a Qt build
    // that can supply it by name.
    QStringEncoder encoder("GB18030");
    const QByteArray document = "<html><head><meta http-equiv=\"Content-Type\" "
                                "content=\"text/html; charset=gb18030\"><title>t</title></head>"
                                "<body><p>"
        + QByteArray(encoder(text)) + "</p></body></html>";
    const PageComposer::Page page
        = PageComposer::compose(document, QStringLiteral("text/html"), markup);
    QCOMPARE(page.mimeType, QByteArray("text/html; charset=utf-8"));
    // If the GB18030 bytes had been passed through under the UTF-8 label, decoding them here would
    // not give the text back.
    QVERIFY(QString::fromUtf8(page.data).contains(text));
    // Without a declaration, UTF-8 as in XHTML.
    const PageComposer::Page plain = PageComposer::compose(
        "<p>" + text.toUtf8() + "&nbsp;</p>", QStringLiteral("text/html"), markup);
    // The nbsp reference comes out as the character U+00A0, placed straight after the text.
    QVERIFY(QString::fromUtf8(plain.data).contains(text + QChar(0xa0)));
}

// The declarations column says that the CSS is a bare list of declarations, as in a style
// attribute, instead of a sheet with rules. The root column says that the list belongs to the root
// element.
void PageComposerTest::fontSizes_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<bool>("declarations");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QByteArray>("expected");

    // Builds the expected wrapping: s("24px") gives calc(24px * var(--quillmere-font-scale,1)).
    // The fallback of 1 leaves the size as it was when the variable is not set.
    auto s = [](const char *size) {
        return "calc(" + QByteArray(size) + " * var(--quillmere-font-scale,1))";
    };
    QTest::newRow("points") << QByteArray("p{font-size:10.5pt}") << false << false
                            << "p{font-size:" + s("10.5pt") + "}";
    // The priority has to stay behind the calc(), since it is not part of the value. Spacing and
    // neighbouring declarations are unchanged.
    QTest::newRow("pixels, important, other declarations")
        << QByteArray("h1 { color: red; font-size: 24px !important; margin: 2px }") << false
        << false << "h1 { color: red; font-size: " + s("24px") + " !important; margin: 2px }";
    // calc() cannot multiply a keyword, so it is replaced by a pixel size first. Keywords match
    // without regard to case.
    QTest::newRow("keywords") << QByteArray("h2{font-size:X-Large}") << false << false
                              << "h2{font-size:" + s("24px") + "}";
    // A viewport unit depends on the window and not on the root's font size, so it needs the
    // factor just like a fixed length.
    QTest::newRow("viewport units")
        << QByteArray("h3{font-size:3vw}") << false << false << "h3{font-size:" + s("3vw") + "}";
    // These sizes derive from one that already has the factor. With a factor of 2 a 16px root
    // becomes 32px and 1.2em gives 38.4px; wrapping it again would give 76.8px.
    QTest::newRow("relative sizes follow the root already")
        << QByteArray("p{font-size:1.2em}h1{font-size:150%}h2{font-size:2rem}small{font-size:"
                      "smaller}")
        << false << false
        << QByteArray("p{font-size:1.2em}h1{font-size:150%}h2{font-size:2rem}small{font-size:"
                      "smaller}");
    // On the root itself a relative size is measured against the browser's default, which has no
    // factor. With a 16px default, 62.5% is 10px and must be multiplied, after which the body's
    // 1.6rem follows without help. The selector list shows that case and spaces do not hide the
    // root.
    QTest::newRow("the root's relative size refers to the fixed default")
        << QByteArray("html{font-size:62.5%}:root , HTML{font-size:1.2em}body{font-size:1.6rem}")
        << false << false
        << "html{font-size:" + s("62.5%") + "}:root , HTML{font-size:" + s("1.2em")
            + "}body{font-size:1.6rem}";
    // In the shorthand the size is the length before the slash. The weight, the line height after
    // the slash and the "12px" inside the quoted family name must not be touched.
    QTest::newRow("the shorthand's size only")
        << QByteArray("body{font: italic 700 12px/30px \"Noto 12px\", serif}") << false << false
        << "body{font: italic 700 " + s("12px") + "/30px \"Noto 12px\", serif}";
    QTest::newRow("the shorthand with a keyword")
        << QByteArray("p{font:bold large serif}") << false << false
        << "p{font:bold " + s("18px") + " serif}";
    // The length in the media condition is no font size. Inside the existing calc() just the fixed
    // term is wrapped, and the 1em is left to follow its parent.
    QTest::newRow("inside media and calc")
        << QByteArray("@media screen and (min-width: 600px) { p { font-size: calc(12px + 1em) } }")
        << false << false
        << "@media screen and (min-width: 600px) { p { font-size: calc(" + s("12px")
            + " + 1em) } }";
    // Each piece resembles a font declaration to a simple text search: a selector that starts with
    // "font:", a string, a comment, and lengths that belong to other properties.
    QTest::newRow("selectors, strings and comments stay")
        << QByteArray("font:first-child,a:hover{content:\"font-size:12px\";font-family:\"a;b\"}"
                      "/* font-size:9px */p{margin:12px;line-height:14px}")
        << false << false
        << QByteArray("font:first-child,a:hover{content:\"font-size:12px\";font-family:\"a;b\"}"
                      "/* font-size:9px */p{margin:12px;line-height:14px}");
    QTest::newRow("a style attribute") << QByteArray("margin:2px; font-size:14px") << true << false
                                       << "margin:2px; font-size:" + s("14px");
    // The same rule as for a root selector in a sheet, but here the flag has to say so, because a
    // bare list names no element.
    QTest::newRow("the root's style attribute")
        << QByteArray("font-size:80%") << true << true << "font-size:" + s("80%");
    // Properties that merely begin with "font-" pass through unchanged.
    QTest::newRow("font faces") << QByteArray("@font-face{font-family:x;src:url(a.woff)}") << false
                                << false << QByteArray("@font-face{font-family:x;src:url(a.woff)}");
}

void PageComposerTest::fontSizes()
{
    QFETCH(QByteArray, css);
    QFETCH(bool, declarations);
    QFETCH(bool, root);
    QFETCH(QByteArray, expected);
    QCOMPARE(PageComposer::scaleFontSizes(css, declarations, root), expected);
}

// Checks that compose() applies the scaling to style elements and style attributes, and sets the
// root flag by itself.
void PageComposerTest::fontSizesInThePage()
{
    const PageComposer::Page page = PageComposer::compose(
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" style=\"font-size:12px\"><head><style>"
        "h1{font-size:20pt}p>b{font-size:9px}</style></head><body><p style=\"font-size:14px\">"
        "<b>a</b></p><svg xmlns=\"http://www.w3.org/2000/svg\" style=\"font-size:10px\"><text "
        "style=\"font-size:8px\">图</text></svg></body></html>",
        QString::fromLatin1(xhtml), markup);
    QVERIFY(XmlDocument(page.data).isValid());
    // Not in a picture, whose text is laid out in its own units.
    QCOMPARE(page.data.count("var(--quillmere-font-scale,1)"), 4);
    QVERIFY(page.data.contains("style=\"font-size:8px\""));
    // Our own sheet is left as it is.
    QVERIFY(page.data.contains("html{color:red}"));
}

// Feeds one declared type to three functions. No row has both flags set: XHTML is XML by syntax
// but counts as a page, and the xml flag marks what would need composeXml or cleaning instead.
void PageComposerTest::mediaTypes_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<bool>("page");
    QTest::addColumn<bool>("xml");

    QTest::newRow("XHTML") << QStringLiteral("application/xhtml+xml")
                           << QByteArray("application/xhtml+xml") << true << false;
    QTest::newRow("XHTML in capitals") << QStringLiteral("Application/XHTML+XML")
                                       << QByteArray("application/xhtml+xml") << true << false;
    QTest::newRow("HTML with a charset")
        << QStringLiteral("text/html;charset=utf-8") << QByteArray("text/html") << true << false;
    // Spaces around the type and before the semicolon are trimmed away.
    QTest::newRow("HTML in capitals, spaced parameters")
        << QStringLiteral(" TEXT/HTML ; charset=gb18030") << QByteArray("text/html") << true
        << false;
    QTest::newRow("SVG") << QStringLiteral("image/SVG+xml") << QByteArray("image/svg+xml") << false
                         << true;
    QTest::newRow("XML") << QStringLiteral("application/xml") << QByteArray("application/xml")
                         << false << true;
    QTest::newRow("XML as text") << QStringLiteral("Text/XML; charset=utf-8")
                                 << QByteArray("text/xml") << false << true;
    QTest::newRow("XSLT") << QStringLiteral("application/xslt+xml")
                          << QByteArray("application/xslt+xml") << false << true;
    QTest::newRow("a style sheet")
        << QStringLiteral("text/css") << QByteArray("text/css") << false << false;
    QTest::newRow("a picture") << QStringLiteral("image/png") << QByteArray("image/png") << false
                               << false;
    // Whatever cannot be used as a type is served as plain bytes. The next row has a space inside
    // the type, which makes it invalid rather than something to trim.
    QTest::newRow("none") << QString() << QByteArray("application/octet-stream") << false << false;
    QTest::newRow("not a type") << QStringLiteral("text/ html")
                                << QByteArray("application/octet-stream") << false << false;
    // Well-formed as a type, but browsers treat this one as a request to sniff the content, so it
    // is replaced as well.
    QTest::newRow("a type the engine would guess")
        << QStringLiteral("unknown/unknown") << QByteArray("application/octet-stream") << false
        << false;
}

void PageComposerTest::mediaTypes()
{
    QFETCH(QString, declared);
    QFETCH(QByteArray, served);
    QFETCH(bool, page);
    QFETCH(bool, xml);
    QCOMPARE(PageComposer::servedType(declared), served);
    QCOMPARE(PageComposer::isContentDocument(declared), page);
    QCOMPARE(PageComposer::isXmlResource(declared), xml);
}

// An empty kept column means that the instruction has to disappear. Otherwise the column holds the
// rewritten form that is expected.
void PageComposerTest::styleSheetInstructions_data()
{
    QTest::addColumn<QByteArray>("instruction");
    QTest::addColumn<QByteArray>("kept");

    QTest::newRow("CSS") << QByteArray("type=\"text/css\" href=\"a.css\"")
                         << QByteArray("type=\"text/css\" href=\"a.css\"");
    // The instruction is written anew with type and href in double quotes and in this order. The
    // media is not carried over.
    QTest::newRow("CSS in single quotes, with a media")
        << QByteArray("href='a.css' media='screen' type='text/css'")
        << QByteArray("type=\"text/css\" href=\"a.css\"");
    QTest::newRow("XSLT whose media says CSS")
        << QByteArray("type=\"text/xsl\" media=\"text/css\" href=\"t.xsl\"") << QByteArray();
    // There is no type here at all, and the words in the title must not stand in for one.
    QTest::newRow("XSLT whose title says CSS")
        << QByteArray("href=\"t.xsl\" title=\"text/css\"") << QByteArray();
    // Parsers may disagree on which of two types counts, so a doubled one is refused.
    QTest::newRow("two types") << QByteArray("type=\"text/css\" type=\"text/xsl\" href=\"t.xsl\"")
                               << QByteArray();
    // Without a space between the two attributes a lenient and a strict reader can come to
    // different results, and the instruction is dropped.
    QTest::newRow("CSS written for another parser")
        << QByteArray("type=\"text/css\"href=\"t.xsl\"") << QByteArray();
    QTest::newRow("XML as the type")
        << QByteArray("type=\"application/xml\" href=\"t.xsl\"") << QByteArray();
}

void PageComposerTest::styleSheetInstructions()
{
    QFETCH(QByteArray, instruction);
    QFETCH(QByteArray, kept);
    const PageComposer::Page page = PageComposer::compose("<?xml version=\"1.0\"?><?xml-stylesheet "
            + instruction
            + "?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head/><body><p>a</p></body></html>",
        QString::fromLatin1(xhtml), markup);
    QCOMPARE(page.mimeType, xhtml);
    if (kept.isEmpty())
        QVERIFY2(!page.data.contains("<?xml-stylesheet"), page.data.constData());
    else
        QVERIFY2(page.data.contains("<?xml-stylesheet " + kept + "?>"), page.data.constData());
}

void PageComposerTest::xmlShownAsAPage_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("text");

    // The frame declares its own prefix and can therefore be placed in a document of a different
    // namespace and still be an XHTML frame.
    const QByteArray frame = "<h:iframe xmlns:h=\"http://www.w3.org/1999/xhtml\" "
                             "srcdoc=\"&lt;script&gt;x()&lt;/script&gt;\"/>";
    QTest::newRow("SVG with a frame in it")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"x()\"><script>x()</script>"
           "<foreignObject width=\"10\" height=\"10\">"
            + frame + "</foreignObject><text>图</text></svg>"
        << QStringLiteral("图");
    // The root and the item belong to no known vocabulary. Their text must still be shown on the
    // page.
    QTest::newRow("XML with a frame in it")
        << "<?xml-stylesheet type=\"text/xsl\" href=\"t.xsl\"?><root>" + frame
            + "<item>条目</item></root>"
        << QStringLiteral("条目");
    QTest::newRow("XHTML under an XML type")
        << QByteArray("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><script>x()</script>"
                      "</head><body><p>正文</p></body></html>")
        << QStringLiteral("正文");
    // The text element is not closed. No text is expected from the row; the page must still be
    // valid and start with our head.
    QTest::newRow("not well-formed") << QByteArray("<svg><text>图</svg>") << QString();
}

void PageComposerTest::xmlShownAsAPage()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, text);
    const PageComposer::Page page = PageComposer::composeXml(document, markup);
    QCOMPARE(page.mimeType, xhtml);
    QVERIFY2(XmlDocument(page.data).isValid(), page.data.constData());
    const Parsed parsed(page);
    // The root of the page is XHTML whatever the root of the resource was, so an svg has to end up
    // inside the page.
    QCOMPARE(
        XmlDocument::namespaceUri(parsed.root()), QStringLiteral("http://www.w3.org/1999/xhtml"));
    const QList<xmlNode *> head = parsed.headElements();
    QVERIFY(head.size() >= 2);
    QCOMPARE(XmlDocument::attribute(head.at(0), "content"), QString::fromLatin1(policy));
    QCOMPARE(XmlDocument::attribute(head.at(1), "id"), QStringLiteral("quillmere-style"));
    QCOMPARE(parsed.count([](const xmlNode *node) { return XmlDocument::is(node, "script"); }), 0);
    QCOMPARE(parsed.count(hasScriptAttribute), 0);
    QVERIFY(!page.data.contains("<?xml-stylesheet"));
    QVERIFY(XmlDocument::text(parsed.root()).contains(text));
    // As a picture the same resource is cleaned alike.
    const QByteArray picture = PageComposer::cleanXmlResource(document);
    QVERIFY(
        !picture.contains("srcdoc") && !picture.contains("<script") && !picture.contains("onload"));
}

// The namespace name contains the five characters that XML escapes, written as references where
// needed. The parser hands out the decoded name, so it has to be escaped again on output or the
// page is no longer well-formed.
void PageComposerTest::namespaceNamesAreEscaped()
{
    const QByteArray document = "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                                "xmlns:x=\"urn:a&lt;b&amp;c&quot;d'e&gt;\"><head/><body><x:note "
                                "x:kind=\"k\">注</x:note></body></html>";
    const XmlDocument book(document);
    // The expected name comes from parsing the source, so decoded names are compared on both
    // sides.
    const QString uri = XmlDocument::namespaceUri(
        XmlDocument::firstChild(XmlDocument::firstChild(book.root(), "body"), "note"));
    // Guards the comparison below: had the note element not been found, there would be no
    // namespace to compare with.
    QVERIFY(uri.startsWith(QStringLiteral("urn:a<b")));
    // Runs the same checks on three ways out of the composer. cleanXmlResource returns bytes only,
    // so its result is wrapped in a Page by hand.
    for (const PageComposer::Page &page :
        { PageComposer::compose(document, QString::fromLatin1(xhtml), markup),
            PageComposer::composeXml(document, markup),
            PageComposer::Page{ PageComposer::cleanXmlResource(document), xhtml } }) {
        QCOMPARE(page.mimeType, xhtml);
        const XmlDocument served(page.data);
        QVERIFY2(served.isValid(), page.data.constData());
        // The book's namespace, as the parser names it.
        const Parsed parsed(page);
        const int notes = parsed.count([&](const xmlNode *node) {
            return XmlDocument::is(node, "note") && XmlDocument::namespaceUri(node) == uri;
        });
        QCOMPARE(notes, 1);
    }
}

// The tests need no window system. As the class is declared in a .cpp file, its moc output has to
// be included after it.
QTEST_GUILESS_MAIN(PageComposerTest)

#include "tst_pagecomposer.moc"

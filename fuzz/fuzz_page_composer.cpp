// Book pages as the navigator serves them. The first byte picks the route (XHTML, HTML, XML shown
// as a page), the rest is the book's document. Whatever it holds, the served page, parsed again
// as the engine would parse it, has no script element, no handler or document in an attribute,
// no script address, no style sheet instruction but a CSS one, and our policy and style as the
// first children of its head, with nothing of the book's written before them.
#include "FuzzSupport.h"

#include "PageComposer.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <memory>

using namespace quillmere;

namespace {

const QByteArray policy = "default-src epub: data:; script-src 'none'";
const QByteArray headMarkup = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy
    + "\"/><style id=\"quillmere-style\">html{color:#222}</style>";

struct FreeDoc
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

QByteArray lower(const xmlChar *text)
{
    return QByteArray(reinterpret_cast<const char *>(text)).toLower();
}

QByteArray valueOf(const xmlAttr *attribute)
{
    xmlChar *value = xmlNodeListGetString(attribute->doc, attribute->children, 1);
    QByteArray result(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return result;
}

QByteArray contentOf(const xmlNode *node)
{
    xmlChar *content = xmlNodeGetContent(node);
    QByteArray result(reinterpret_cast<const char *>(content));
    xmlFree(content);
    return result;
}

bool holdsScriptAddress(const QByteArray &value)
{
    QByteArray compact;
    for (const char c : value) {
        if (static_cast<unsigned char>(c) > 0x20)
            compact += c;
    }
    compact = compact.toLower();
    return compact.contains("javascript:") || compact.contains("vbscript:");
}

const xmlNode *firstElement(const xmlNode *parent)
{
    for (const xmlNode *child = parent ? parent->children : nullptr; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            return child;
    }
    return nullptr;
}

const xmlNode *nextElement(const xmlNode *node)
{
    for (node = node ? node->next : nullptr; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE)
            return node;
    }
    return nullptr;
}

// Just past the ">" of a start tag whose attributes begin at `i`, read as an HTML tokenizer reads
// them; -1 when the tag never ends.
qsizetype endOfStartTag(const QByteArray &page, qsizetype i)
{
    const auto space
        = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    const qsizetype n = page.size();
    while (i < n) {
        const char c = page.at(i);
        if (c == '>')
            return i + 1;
        if (space(c) || c == '/') {
            ++i;
            continue;
        }
        // A name, then perhaps a value.
        ++i;
        while (i < n && !space(page.at(i)) && page.at(i) != '=' && page.at(i) != '>'
            && page.at(i) != '/')
            ++i;
        while (i < n && space(page.at(i)))
            ++i;
        if (i == n || page.at(i) != '=')
            continue;
        ++i;
        while (i < n && space(page.at(i)))
            ++i;
        if (i < n && (page.at(i) == '"' || page.at(i) == '\'')) {
            const qsizetype close = page.indexOf(page.at(i), i + 1);
            if (close < 0)
                return -1;
            i = close + 1;
        } else {
            while (i < n && !space(page.at(i)) && page.at(i) != '>')
                ++i;
        }
    }
    return -1;
}

// The engine reads a style element's text raw up to "</style", but inside a picture or formula
// as markup: no tag may start in it.
void checkStyleTexts(const QByteArray &page)
{
    // Tag by tag as the engine's tokenizer goes: "<style" inside a comment or a quoted
    // attribute value starts nothing.
    const QByteArray lowered = page.toLower();
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z'); };
    qsizetype at = lowered.indexOf('<');
    while (at >= 0 && at + 1 < lowered.size()) {
        if (lowered.mid(at, 4) == "<!--") {
            const qsizetype close = lowered.indexOf("-->", at + 4);
            if (close < 0)
                return;
            at = lowered.indexOf('<', close + 3);
            continue;
        }
        if (!letter(lowered.at(at + 1))) {
            at = lowered.indexOf('<', at + 1);
            continue;
        }
        qsizetype nameEnd = at + 1;
        while (nameEnd < lowered.size() && lowered.at(nameEnd) != '>' && lowered.at(nameEnd) != '/'
            && lowered.at(nameEnd) != ' ' && lowered.at(nameEnd) != '\t'
            && lowered.at(nameEnd) != '\n' && lowered.at(nameEnd) != '\r'
            && lowered.at(nameEnd) != '\f')
            ++nameEnd;
        const qsizetype textStart = endOfStartTag(page, nameEnd);
        FUZZ_CHECK(textStart > 0);
        if (lowered.mid(at + 1, nameEnd - at - 1) == "style") {
            qsizetype textEnd = lowered.indexOf("</style", textStart);
            if (textEnd < 0)
                textEnd = lowered.size();
            FUZZ_CHECK(!page.mid(textStart, textEnd - textStart).contains('<'));
            at = lowered.indexOf('<', textEnd + 1);
            continue;
        }
        at = lowered.indexOf('<', textStart);
    }
}

// Returns the number of Content-Security-Policy instructions met.
int checkTree(const xmlNode *node, bool html)
{
    int policies = 0;
    for (const xmlNode *child = node->children; child; child = child->next) {
        if (child->type == XML_PI_NODE) {
            FUZZ_CHECK(!html);
            if (lower(child->name) == "xml-stylesheet")
                FUZZ_CHECK(contentOf(child).startsWith("type=\"text/css\" href=\""));
            continue;
        }
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const QByteArray name = lower(child->name);
        FUZZ_CHECK(name != "script");
        for (const xmlAttr *attribute = child->properties; attribute; attribute = attribute->next) {
            const QByteArray attributeName = lower(attribute->name);
            FUZZ_CHECK(!attributeName.startsWith("on"));
            FUZZ_CHECK(attributeName != "srcdoc");
            const QByteArray value = valueOf(attribute);
            FUZZ_CHECK(!holdsScriptAddress(value));
            if (name == "meta" && attributeName == "http-equiv") {
                FUZZ_CHECK(value == "Content-Security-Policy");
                ++policies;
            }
        }
        policies += checkTree(child, html);
    }
    return policies;
}

void checkPage(const PageComposer::Page &page)
{
    const bool html = page.mimeType == "text/html; charset=utf-8";
    FUZZ_CHECK(html || page.mimeType == "application/xhtml+xml");
    std::unique_ptr<xmlDoc, FreeDoc> doc;
    if (html) {
        // Before our policy: the doctype, the root's start tag and the head's, nothing else.
        const QByteArray start = "<!DOCTYPE html>\n<html";
        FUZZ_CHECK(page.data.startsWith(start));
        checkStyleTexts(page.data);
        const qsizetype rootEnd = endOfStartTag(page.data, start.size());
        FUZZ_CHECK(rootEnd > 0 && page.data.mid(rootEnd).startsWith("<head"));
        const qsizetype headEnd = endOfStartTag(page.data, rootEnd + 5);
        FUZZ_CHECK(headEnd > 0);
        FUZZ_CHECK(
            page.data.mid(headEnd).startsWith("<meta http-equiv=\"Content-Security-Policy\""));
        doc.reset(htmlReadMemory(page.data.constData(), int(page.data.size()), nullptr, "UTF-8",
            HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER));
    } else {
        // Served as XHTML, the page must be well-formed, or the engine shows its error page.
        doc.reset(xmlReadMemory(page.data.constData(), int(page.data.size()), nullptr, nullptr,
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    }
    FUZZ_CHECK(doc);
    const xmlNode *root = xmlDocGetRootElement(doc.get());
    FUZZ_CHECK(root && lower(root->name) == "html");
    const xmlNode *head = firstElement(root);
    FUZZ_CHECK(head && lower(head->name) == "head");
    const xmlNode *meta = firstElement(head);
    FUZZ_CHECK(meta && lower(meta->name) == "meta");
    FUZZ_CHECK(valueOf(xmlHasProp(meta, reinterpret_cast<const xmlChar *>("content"))) == policy);
    const xmlNode *style = nextElement(meta);
    FUZZ_CHECK(style && lower(style->name) == "style");
    FUZZ_CHECK(
        valueOf(xmlHasProp(style, reinterpret_cast<const xmlChar *>("id"))) == "quillmere-style");
    FUZZ_CHECK(checkTree(reinterpret_cast<const xmlNode *>(doc.get()), html) == 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const QString types[] = { QStringLiteral("application/xhtml+xml"),
        QStringLiteral("text/html"), QStringLiteral("Application/XHTML+XML; charset=utf-8") };
    const uint8_t route = data[0] % 4;
    const QByteArray document = fuzzing::bytesOf(data + 1, size - 1);
    checkPage(route == 3 ? PageComposer::composeXml(document, headMarkup)
                         : PageComposer::compose(document, types[route], headMarkup));
    if (route == 3) {
        // The same resource as a picture: cleaned alike, well-formed or empty.
        const QByteArray picture = PageComposer::cleanXmlResource(document);
        if (!picture.isEmpty()) {
            std::unique_ptr<xmlDoc, FreeDoc> doc(
                xmlReadMemory(picture.constData(), int(picture.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
            FUZZ_CHECK(doc);
            FUZZ_CHECK(checkTree(reinterpret_cast<const xmlNode *>(doc.get()), false) == 0);
        }
    }
    return 0;
}

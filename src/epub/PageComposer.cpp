#include "PageComposer.h"

#include "XmlDocument.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/encoding.h>
#include <libxml/xmlsave.h>

#include <QList>

#include <limits>
#include <memory>
#include <optional>

namespace quillmere {

namespace {

const QByteArray xhtmlType = "application/xhtml+xml";
const QByteArray htmlType = "text/html";
const char *xhtmlNamespace = "http://www.w3.org/1999/xhtml";

const xmlChar *xml(const char *text)
{
    return reinterpret_cast<const xmlChar *>(text);
}

// CSS, as far as font sizes go.

bool isIdentChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
        || u == '_' || u >= 0x80;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Just past the comment or string starting at `i`, or `i` when there is none.
qsizetype skipCommentOrString(const QByteArray &css, qsizetype i)
{
    // The caller guarantees that `i` lies inside the text. An unclosed comment runs to the end,
    // while an unclosed string stops after the line break, as in CSS, so one missing quote does
    // not swallow the rest of the sheet. A backslash hides the character after it.
    const qsizetype n = css.size();
    if (css.at(i) == '/' && i + 1 < n && css.at(i + 1) == '*') {
        const qsizetype end = css.indexOf("*/", i + 2);
        return end < 0 ? n : end + 2;
    }
    if (css.at(i) == '"' || css.at(i) == '\'') {
        const char quote = css.at(i);
        for (++i; i < n; ++i) {
            if (css.at(i) == '\\')
                ++i;
            else if (css.at(i) == quote || css.at(i) == '\n')
                return i + 1;
        }
        return n;
    }
    return i;
}

// The sizes the engine gives the keywords at its default of 16 px.
int keywordPixels(const QByteArray &lower)
{
    // Keywords are turned into pixels because calc() cannot multiply a keyword: "large" becomes
    // 18px times the scale. Zero means that the word is not a size.
    static const QList<std::pair<QByteArray, int>> sizes
        = { { "xx-small", 9 }, { "x-small", 10 }, { "small", 13 }, { "medium", 16 },
              { "large", 18 }, { "x-large", 24 }, { "xx-large", 32 }, { "xxx-large", 48 } };
    for (const auto &[name, pixels] : sizes) {
        if (name == lower)
            return pixels;
    }
    return 0;
}

// Tells relative units from those that do not depend on an inherited size. A unit missing from the
// list counts as relative and is left unscaled outside the root rule.
bool followsRootSize(const QByteArray &unit)
{
    static const QList<QByteArray> absolute
        = { "px", "pt", "pc", "in", "cm", "mm", "q", "vw", "vh", "vmin", "vmax", "vi", "vb" };
    return !absolute.contains(unit);
}

QByteArray scaled(const QByteArray &size)
{
    // The fallback of 1 keeps the publisher's size when the variable is not set.
    return "calc(" + size + " * var(" + PageComposer::fontScaleProperty + ",1))";
}

// One font-size value, or the size inside a font shorthand.
QByteArray scaleValue(const QByteArray &value, bool shorthand, bool root)
{
    QByteArray out;
    const qsizetype n = value.size();
    int depth = 0;
    bool sized = false;
    qsizetype i = 0;
    while (i < n) {
        // Waiting for depth 0 lets a size written as calc() finish, with its closing bracket,
        // before the rest is copied.
        if (shorthand && sized && depth == 0)
            break;
        const qsizetype skipped = skipCommentOrString(value, i);
        if (skipped != i) {
            out += value.mid(i, skipped - i);
            i = skipped;
            continue;
        }
        const char c = value.at(i);
        // A digit inside a name, as in "--size12", must not start a number.
        const bool tokenStart = i == 0 || !isIdentChar(value.at(i - 1));
        const bool signed_ = (c == '-' || c == '+') && i + 1 < n
            && (isDigit(value.at(i + 1)) || value.at(i + 1) == '.');
        if (tokenStart
            && (isDigit(c) || signed_ || (c == '.' && i + 1 < n && isDigit(value.at(i + 1))))) {
            qsizetype j = signed_ ? i + 1 : i;
            while (j < n && isDigit(value.at(j)))
                ++j;
            if (j < n && value.at(j) == '.' && j + 1 < n && isDigit(value.at(j + 1))) {
                ++j;
                while (j < n && isDigit(value.at(j)))
                    ++j;
            }
            // An "e" belongs to the number only when digits follow, with or without a sign:
            // "1e3px" is 1e3 with the unit px, whereas "2em" is 2 with the unit em.
            if (j + 1 < n && (value.at(j) == 'e' || value.at(j) == 'E')
                && (isDigit(value.at(j + 1))
                    || ((value.at(j + 1) == '-' || value.at(j + 1) == '+') && j + 2 < n
                        && isDigit(value.at(j + 2))))) {
                j += 2;
                while (j < n && isDigit(value.at(j)))
                    ++j;
            }
            qsizetype k = j;
            if (k < n && value.at(k) == '%')
                ++k;
            else
                while (k < n && isIdentChar(value.at(k)))
                    ++k;
            const QByteArray token = value.mid(i, k - i);
            const QByteArray unit = value.mid(j, k - j).toLower();
            if (!unit.isEmpty()) {
                // Relative sizes build on a parent that may already be scaled. At a factor of 1.5,
                // scaling 1em inside a scaled 16px parent would give 36px instead of 24px. The
                // root has no such parent, so its relative sizes are scaled here.
                const bool scale = !followsRootSize(unit)
                    || (root
                        && (unit == "%" || unit == "em" || unit == "rem" || unit == "ex"
                            || unit == "ch"));
                out += scale ? scaled(token) : token;
                sized = true;
            } else {
                out += token; // a weight in the shorthand, or a factor inside calc()
            }
            i = k;
            continue;
        }
        if (tokenStart && isIdentChar(c)) {
            qsizetype k = i;
            while (k < n && isIdentChar(value.at(k)))
                ++k;
            const QByteArray token = value.mid(i, k - i);
            const QByteArray lower = token.toLower();
            if (k < n && value.at(k) == '(') {
                out += token; // a function: its arguments are read as they come
            } else if (const int pixels = keywordPixels(lower)) {
                out += scaled(QByteArray::number(pixels) + "px");
                sized = true;
            } else {
                out += token;
                // These two depend on the parent's size, so they are not scaled, but in a
                // shorthand they still end the search for the size.
                sized = sized || lower == "larger" || lower == "smaller";
            }
            i = k;
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')')
            depth = std::max(0, depth - 1);
        else if (c == '/' && shorthand && depth == 0)
            break; // the line height follows
        out += c;
        ++i;
    }
    return out + value.mid(i);
}

// Just before the ";" or "}" that ends a declaration's value.
qsizetype valueEnd(const QByteArray &css, qsizetype i)
{
    const qsizetype n = css.size();
    int depth = 0;
    while (i < n) {
        const qsizetype skipped = skipCommentOrString(css, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const char c = css.at(i);
        if (c == '(' || c == '[')
            ++depth;
        else if (c == ')' || c == ']')
            depth = std::max(0, depth - 1);
        else if (depth == 0 && (c == ';' || c == '}' || c == '{'))
            return i;
        ++i;
    }
    return n;
}

QByteArray withoutComments(const QByteArray &css)
{
    QByteArray out;
    for (qsizetype i = 0; i < css.size();) {
        const qsizetype skipped = skipCommentOrString(css, i);
        // Both kinds of skipped text arrive here, and the slash tells a comment from a string. A
        // comment becomes one space, so the words around it do not run together; a string is kept.
        if (skipped != i && css.at(i) == '/') {
            out += ' ';
            i = skipped;
        } else if (skipped != i) {
            out += css.mid(i, skipped - i);
            i = skipped;
        } else {
            out += css.at(i++);
        }
    }
    return out;
}

// Each selector in the list must name the root. "html, body" fails, because scaling a relative
// size on both would multiply it twice in the body.
bool selectsRoot(const QByteArray &prelude)
{
    const QList<QByteArray> selectors = withoutComments(prelude).toLower().split(',');
    for (const QByteArray &selector : selectors) {
        const QByteArray s = selector.trimmed();
        if (s != "html" && s != ":root" && s != "html:root")
            return false;
    }
    return !selectors.isEmpty();
}

// At-rules whose blocks hold rules rather than declarations.
bool holdsRules(const QByteArray &prelude)
{
    static const QList<QByteArray> names = { "@media", "@supports", "@document", "@-moz-document",
        "@layer", "@container", "@scope", "@keyframes", "@-webkit-keyframes" };
    const QByteArray lower = prelude.trimmed().toLower();
    for (const QByteArray &name : names) {
        if (lower.startsWith(name))
            return true;
    }
    return false;
}

// The page's tree.

struct FreeDoc
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, FreeDoc>;

// Compares without regard to letter case or namespace, so a script element inside an SVG picture
// counts as "script" too.
bool named(const xmlNode *node, const char *name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name
        && xmlStrcasecmp(node->name, xml(name)) == 0;
}

// Also under a prefix, however many colons: a parser that splits one off reads the name after
// the last, as the re-reading of our own output would.
bool namedUnderAnyPrefix(const xmlNode *node, const char *name)
{
    if (!node || node->type != XML_ELEMENT_NODE || !node->name)
        return false;
    const xmlChar *local = node->name;
    for (const xmlChar *c = node->name; *c; ++c) {
        if (*c == ':')
            local = c + 1;
    }
    return xmlStrcasecmp(local, xml(name)) == 0;
}

bool inXhtml(const xmlNode *node)
{
    return node && node->ns && node->ns->href
        && xmlStrcmp(node->ns->href, xml(xhtmlNamespace)) == 0;
}

QByteArray propertyValue(const xmlAttr *attribute)
{
    // The string belongs to us and is freed after copying. It is null for an attribute without
    // content, which gives an empty array.
    xmlChar *value = xmlNodeListGetString(attribute->doc, attribute->children, 1);
    const QByteArray result(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return result;
}

// An address, or an animated value (a list of them, say), that would run script when followed or
// loaded. Whatever the attribute's name: it costs nothing to drop such a value elsewhere.
bool holdsScriptUrl(const QByteArray &value)
{
    QByteArray compact;
    for (const char c : value) {
        if (static_cast<unsigned char>(c) > 0x20)
            compact += c;
    }
    compact = compact.toLower();
    return compact.contains("javascript:") || compact.contains("vbscript:");
}

void replaceText(xmlNode *node, const QByteArray &text)
{
    // Unlinking makes the next child the first one, which is what moves this loop along.
    while (node->children) {
        xmlNode *child = node->children;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    xmlAddChild(node, xmlNewDocTextLen(node->doc, xml(text.constData()), int(text.size())));
}

QByteArray textOf(const xmlNode *node)
{
    xmlChar *content = xmlNodeGetContent(node);
    const QByteArray text(reinterpret_cast<const char *>(content));
    xmlFree(content);
    return text;
}

bool isDocument(const xmlNode *node)
{
    return node == nullptr || node->type == XML_DOCUMENT_NODE
        || node->type == XML_HTML_DOCUMENT_NODE;
}

// Handlers, script addresses and documents held in an attribute go; sizes in a style follow
// the reader's scale.
void cleanAttributes(xmlNode *element, bool scale)
{
    xmlAttr *attribute = element->properties;
    while (attribute) {
        xmlAttr *following = attribute->next;
        const xmlChar *name = attribute->name;
        const bool dropped = !name || xmlStrncasecmp(name, xml("on"), 2) == 0
            || xmlStrcasecmp(name, xml("srcdoc")) == 0 || holdsScriptUrl(propertyValue(attribute));
        if (dropped) {
            xmlRemoveProp(attribute);
        } else if (scale && !attribute->ns && xmlStrcasecmp(name, xml("style")) == 0) {
            const QByteArray scaledStyle = PageComposer::scaleFontSizes(
                propertyValue(attribute), true, isDocument(element->parent));
            xmlSetProp(element, name, xml(scaledStyle.constData()));
        }
        attribute = following;
    }
}

// The pseudo-attributes of an instruction (`type="text/css" href="a.css"`), or nothing when they
// are not plainly written.
std::optional<QList<std::pair<QByteArray, QByteArray>>> pseudoAttributes(const QByteArray &text)
{
    QList<std::pair<QByteArray, QByteArray>> result;
    qsizetype i = 0;
    const qsizetype n = text.size();
    for (;;) {
        while (i < n && isSpace(text.at(i)))
            ++i;
        if (i == n)
            return result;
        qsizetype k = i;
        while (k < n && (isIdentChar(text.at(k)) || text.at(k) == ':'))
            ++k;
        if (k == i || k + 1 >= n || text.at(k) != '='
            || (text.at(k + 1) != '"' && text.at(k + 1) != '\''))
            return std::nullopt;
        const QByteArray name = text.mid(i, k - i);
        const qsizetype end = text.indexOf(text.at(k + 1), k + 2);
        if (end < 0)
            return std::nullopt;
        for (const auto &[seen, value] : result) {
            if (seen == name)
                return std::nullopt;
        }
        result.append({ name, text.mid(k + 2, end - k - 2) });
        i = end + 1;
        if (i < n && !isSpace(text.at(i)))
            return std::nullopt;
    }
}

// A CSS style sheet instruction, written anew from what it plainly says; anything else (XSLT
// above all, which would replace the page) is no instruction of ours.
std::optional<QByteArray> styleSheetInstruction(const xmlNode *instruction)
{
    if (!instruction->name || xmlStrcmp(instruction->name, xml("xml-stylesheet")) != 0)
        return std::nullopt;
    const auto attributes = pseudoAttributes(textOf(instruction));
    if (!attributes)
        return std::nullopt;
    QByteArray type;
    QByteArray href;
    for (const auto &[name, value] : *attributes) {
        if (name == "type")
            type = value;
        else if (name == "href")
            href = value;
        else if (name != "media" && name != "title" && name != "charset")
            return std::nullopt;
    }
    if (type != "text/css" || href.isEmpty() || href.contains('&') || href.contains('<')
        || holdsScriptUrl(href))
        return std::nullopt;
    return "type=\"text/css\" href=\"" + href + "\"";
}

void drop(xmlNode *node)
{
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

// Takes out what would run script or change the page's rules; scales the publisher's sizes
// outside pictures, whose text is laid out in the picture's own units.
void clean(xmlNode *node, bool html, bool scale = true)
{
    xmlNode *child = node->children;
    while (child) {
        xmlNode *next = child->next;
        if (child->type == XML_ELEMENT_NODE) {
            const bool dropped = namedUnderAnyPrefix(child, "script")
                || (namedUnderAnyPrefix(child, "meta")
                    && (xmlHasProp(child, xml("http-equiv"))
                        || (html && xmlHasProp(child, xml("charset")))));
            if (dropped) {
                drop(child);
                child = next;
                continue;
            }
            const bool scaleHere = scale && !named(child, "svg");
            cleanAttributes(child, scaleHere);
            if (named(child, "style")) {
                QByteArray text = textOf(child);
                if (scaleHere)
                    text = PageComposer::scaleFontSizes(text);
                // The engine reads a style inside a picture as markup, where our parser read
                // text: no tag may start in it.
                if (html)
                    text.replace('<', "\\3c ");
                replaceText(child, text);
            } else {
                clean(child, html, scaleHere);
            }
        } else if (child->type == XML_PI_NODE) {
            const auto instruction = html ? std::nullopt : styleSheetInstruction(child);
            if (instruction)
                xmlNodeSetContent(child, xml(instruction->constData()));
            else
                drop(child);
        } else if (html && child->type == XML_COMMENT_NODE) {
            // An HTML parser may end a comment elsewhere than ours did.
            drop(child);
        }
        child = next;
    }
}

// Our markup, rebuilt in the page's document and namespace.
xmlNode *import(const xmlNode *source, xmlDoc *doc, xmlNs *ns)
{
    xmlNode *node = xmlNewDocNode(doc, ns, source->name, nullptr);
    for (const xmlAttr *attribute = source->properties; attribute; attribute = attribute->next) {
        if (!attribute->ns)
            xmlNewProp(node, attribute->name, xml(propertyValue(attribute).constData()));
    }
    for (const xmlNode *child = source->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            xmlAddChild(node, import(child, doc, ns));
        } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            xmlAddChild(node, xmlNewDocText(doc, child->content));
        }
    }
    return node;
}

// The head of the page, made when the document has none. On the HTML route it becomes the root's
// first child wherever the parser put it: anything written before it would make the engine start
// the body there, and our policy would land outside the head, where it holds nothing.
xmlNode *headOf(xmlNode *root, bool html)
{
    xmlNode *head = nullptr;
    for (xmlNode *child = root->children; child && !head; child = child->next) {
        if (named(child, "head") && (html || inXhtml(child)))
            head = child;
        else if (!html && child->type == XML_ELEMENT_NODE)
            break;
    }
    if (!head)
        head = xmlNewDocNode(root->doc, html ? nullptr : root->ns, xml("head"), nullptr);
    else if (!html || head == root->children)
        return head;
    else
        xmlUnlinkNode(head);
    if (root->children)
        xmlAddPrevSibling(root->children, head);
    else
        xmlAddChild(root, head);
    return head;
}

bool prepend(xmlNode *head, const QByteArray &headMarkup, bool html)
{
    // The wrapper gives the markup a single root and the XHTML namespace, so it must be
    // well-formed XML even when the page is HTML.
    const QByteArray wrapped
        = "<head xmlns=\"" + QByteArray(xhtmlNamespace) + "\">" + headMarkup + "</head>";
    const XmlDocument markup(wrapped);
    if (!markup.isValid())
        return false;
    // Fixed before the loop: inserting each node before this same one keeps our order, so A and B
    // end up as A, B, first. It is null for an empty head, where appending does the same.
    xmlNode *first = head->children;
    for (xmlNode *source = markup.root()->children; source; source = source->next) {
        if (source->type != XML_ELEMENT_NODE)
            continue;
        xmlNode *node = import(source, head->doc, html ? nullptr : head->ns);
        if (first)
            xmlAddPrevSibling(first, node);
        else
            xmlAddChild(head, node);
    }
    return true;
}

// The writer puts a namespace name between quotes as it is: what would end the attribute or
// start markup is written as a reference instead, so the page stays well-formed.
void escapeNamespaces(xmlNode *node)
{
    for (xmlNode *child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        for (xmlNs *ns = child->nsDef; ns; ns = ns->next) {
            if (!ns->href)
                continue;
            const QByteArray href(reinterpret_cast<const char *>(ns->href));
            // The parser keeps an ampersand of the name as a character reference.
            const QByteArray name = QByteArray(href).replace("&#38;", "&");
            QByteArray escaped;
            for (const char c : name) {
                switch (c) {
                case '&':
                    escaped += "&amp;";
                    break;
                case '<':
                    escaped += "&lt;";
                    break;
                case '>':
                    escaped += "&gt;";
                    break;
                case '"':
                    escaped += "&quot;";
                    break;
                case '\t':
                    escaped += "&#9;";
                    break;
                case '\n':
                    escaped += "&#10;";
                    break;
                case '\r':
                    escaped += "&#13;";
                    break;
                default:
                    escaped += c;
                }
            }
            if (escaped != href) {
                xmlFree(const_cast<xmlChar *>(ns->href));
                ns->href = xmlStrdup(xml(escaped.constData()));
            }
        }
        escapeNamespaces(child);
    }
}

// Written last: the namespace names are no longer the parsed ones afterwards.
QByteArray dump(xmlDoc *doc)
{
    escapeNamespaces(reinterpret_cast<xmlNode *>(doc));
    xmlChar *bytes = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &bytes, &size, "UTF-8");
    const QByteArray result(reinterpret_cast<const char *>(bytes), size);
    xmlFree(bytes);
    return result;
}

// Entities declared by the book would be expanded by the engine into markup we never saw.
bool declaresEntities(const xmlDoc *doc)
{
    const xmlDtd *dtd = doc->intSubset;
    // An ordinary doctype also creates a DTD node, so the entity tables are what counts, both
    // general and parameter ones.
    return dtd && (dtd->entities || dtd->pentities);
}

// The two failures differ. Nothing means that the page is not usable XHTML and should be tried as
// HTML; an empty array means that the head markup was not well-formed, and compose() returns it as
// the page.
std::optional<QByteArray> composeXhtml(const QByteArray &document, const QByteArray &headMarkup)
{
    const XmlDocument parsed(document);
    xmlNode *root = parsed.root();
    if (!root || xmlStrcmp(root->name, xml("html")) != 0 || !inXhtml(root)
        || declaresEntities(root->doc))
        return std::nullopt;
    // The tree stays owned by `parsed`, so it is edited in place and must be written out before
    // this function returns.
    xmlDoc *doc = root->doc;
    clean(reinterpret_cast<xmlNode *>(doc), false);
    if (!prepend(headOf(root, false), headMarkup, false))
        return QByteArray();
    return dump(doc);
}

// The encoding an HTML page declares in its first bytes, as the engine would find it.
QByteArray declaredEncoding(const QByteArray &document)
{
    const QByteArray start = document.left(1024).toLower();
    // The meta form is tried before the XML declaration's. In 'text/html; charset=windows-1252"'
    // the scan stops at the quote and gives "windows-1252"; an empty value moves on to the next
    // key.
    for (const char *key : { "charset=", "encoding=" }) {
        qsizetype at = start.indexOf(key);
        if (at < 0)
            continue;
        at += qsizetype(qstrlen(key));
        while (at < start.size()
            && (start.at(at) == '"' || start.at(at) == '\'' || isSpace(start.at(at))))
            ++at;
        qsizetype end = at;
        while (end < start.size()
            && (isIdentChar(start.at(end)) || start.at(end) == ':' || start.at(end) == '.'))
            ++end;
        if (end > at)
            return start.mid(at, end - at);
    }
    return "utf-8";
}

QByteArray composeHtml(const QByteArray &document, const QByteArray &headMarkup)
{
    static const int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
        | HTML_PARSE_RECOVER | HTML_PARSE_IGNORE_ENC;
    QByteArray encoding = declaredEncoding(document);
    if (document.startsWith("\xEF\xBB\xBF"))
        encoding = "utf-8";
    else if (document.startsWith("\xFF\xFE") || document.startsWith("\xFE\xFF"))
        encoding = "utf-16";
    if (xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.constData()))
        xmlCharEncCloseFunc(handler);
    else
        encoding = "utf-8";
    DocPtr doc(htmlReadMemory(
        document.constData(), int(document.size()), nullptr, encoding.constData(), options));
    if (!doc)
        doc.reset(htmlNewDocNoDtD(nullptr, nullptr));
    xmlNode *root = xmlDocGetRootElement(doc.get());
    if (!root || !named(root, "html")) {
        xmlNode *html = xmlNewDocNode(doc.get(), nullptr, xml("html"), nullptr);
        if (root)
            xmlAddPrevSibling(root, html);
        else
            xmlAddChild(reinterpret_cast<xmlNode *>(doc.get()), html);
        // Whatever lay at the top goes inside.
        for (xmlNode *node = html->next; node;) {
            xmlNode *next = node->next;
            xmlUnlinkNode(node);
            xmlAddChild(html, node);
            node = next;
        }
        root = html;
    }
    clean(reinterpret_cast<xmlNode *>(doc.get()), true);
    if (!prepend(headOf(root, true), headMarkup, true))
        return QByteArray();
    // Text goes out as UTF-8 rather than as character references.
    if (doc->encoding)
        xmlFree(const_cast<xmlChar *>(doc->encoding));
    doc->encoding = xmlStrdup(xml("UTF-8"));
    xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
    // Only the root goes out: no doctype, comment or instruction of the book comes before our
    // head, and the page is in standards mode as its XHTML would be.
    htmlNodeDumpFormatOutput(out, doc.get(), root, "UTF-8", 0);
    xmlOutputBufferFlush(out);
    QByteArray result = "<!DOCTYPE html>\n";
    result += QByteArray(reinterpret_cast<const char *>(xmlOutputBufferGetContent(out)),
        qsizetype(xmlOutputBufferGetSize(out)));
    xmlOutputBufferClose(out);
    return result;
}

// A document of no page kind, shown as a page: the book's tree, cleaned, in the body of an XHTML
// page of ours.
QByteArray composeXmlPage(const QByteArray &document, const QByteArray &headMarkup)
{
    const QByteArray empty = "<html xmlns=\"" + QByteArray(xhtmlNamespace) + "\"><body/></html>";
    const XmlDocument page(empty);
    xmlNode *root = page.root();
    const XmlDocument parsed(document);
    if (parsed.isValid() && !declaresEntities(parsed.root()->doc)) {
        clean(reinterpret_cast<xmlNode *>(parsed.root()->doc), false);
        if (xmlNode *copy = xmlDocCopyNode(parsed.root(), root->doc, 1))
            xmlAddChild(root->children, copy);
    }
    if (!prepend(headOf(root, false), headMarkup, false))
        return QByteArray();
    return dump(root->doc);
}

bool isToken(const QByteArray &text)
{
    static const QByteArray punctuation = "!#$%&'*+-.^_`|~";
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool alphanumeric = isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alphanumeric && !punctuation.contains(c))
            return false;
    }
    return true;
}

} // namespace

QByteArray PageComposer::mediaTypeEssence(const QString &mediaType)
{
    const QByteArray type = mediaType.section(u';', 0, 0).trimmed().toLower().toUtf8();
    const qsizetype slash = type.indexOf('/');
    if (slash < 0 || !isToken(type.left(slash)) || !isToken(type.mid(slash + 1)))
        return {};
    return type;
}

QByteArray PageComposer::servedType(const QString &mediaType)
{
    // The engine guesses the kind of what says it is of none, and a guess could be a page.
    static const QList<QByteArray> unknown
        = { "unknown/unknown", "application/unknown", "*/*", "application/x-unknown-content-type" };
    const QByteArray essence = mediaTypeEssence(mediaType);
    return essence.isEmpty() || unknown.contains(essence) ? QByteArray("application/octet-stream")
                                                          : essence;
}

bool PageComposer::isContentDocument(const QString &mediaType)
{
    const QByteArray essence = mediaTypeEssence(mediaType);
    return essence == xhtmlType || essence == htmlType;
}

bool PageComposer::isXmlResource(const QString &mediaType)
{
    const QByteArray essence = mediaTypeEssence(mediaType);
    return !isContentDocument(mediaType) && (essence.endsWith("+xml") || essence.endsWith("/xml"));
}

PageComposer::Page PageComposer::compose(
    const QByteArray &document, const QString &mediaType, const QByteArray &headMarkup)
{
    if (document.size() >= std::numeric_limits<int>::max())
        return { QByteArray(), htmlType };
    if (mediaTypeEssence(mediaType) == xhtmlType) {
        if (auto page = composeXhtml(document, headMarkup))
            return { std::move(*page), xhtmlType };
    }
    return { composeHtml(document, headMarkup), htmlType + "; charset=utf-8" };
}

PageComposer::Page PageComposer::composeXml(
    const QByteArray &document, const QByteArray &headMarkup)
{
    if (document.size() >= std::numeric_limits<int>::max())
        return { QByteArray(), xhtmlType };
    // An XHTML page under another XML type is a page like any other.
    if (auto page = composeXhtml(document, headMarkup))
        return { std::move(*page), xhtmlType };
    return { composeXmlPage(document, headMarkup), xhtmlType };
}

// Works like the XHTML path without a head to fill and without falling back to HTML: a resource
// that does not parse or declares entities gives an empty array. Sizes in a document whose root is
// svg stay as they are.
QByteArray PageComposer::cleanXmlResource(const QByteArray &document)
{
    const XmlDocument parsed(document);
    if (!parsed.isValid() || declaresEntities(parsed.root()->doc))
        return {};
    xmlDoc *doc = parsed.root()->doc;
    clean(reinterpret_cast<xmlNode *>(doc), false);
    return dump(doc);
}

// Copies the sheet while tracking open blocks, and rewrites only the values of "font-size" and
// "font" where a declaration can begin. `declarations` and `root` describe text outside any block,
// as in a style attribute. In a sheet, "html{font-size:120%}" is scaled while "p{font-size:120%}"
// is not.
QByteArray PageComposer::scaleFontSizes(const QByteArray &css, bool declarations, bool root)
{
    QByteArray out;
    out.reserve(css.size() + css.size() / 8);
    const qsizetype n = css.size();
    // For each open block: whether it holds declarations, and whether its rule is the root's.
    QList<std::pair<bool, bool>> blocks;
    qsizetype preludeStart = 0;
    // True after a brace or semicolon until something other than space or a comment comes. This
    // keeps the words of a value apart from property names: in "transition: font-size 1s" only
    // "transition" stands at the start.
    bool atDeclarationStart = true;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = skipCommentOrString(css, i);
        if (skipped != i) {
            out += css.mid(i, skipped - i);
            i = skipped;
            continue;
        }
        const char c = css.at(i);
        const bool inDeclarations = blocks.isEmpty() ? declarations : blocks.last().first;
        const bool rootRule = blocks.isEmpty() ? root : blocks.last().second;
        if (inDeclarations && atDeclarationStart && isIdentChar(c)) {
            qsizetype k = i;
            while (k < n && isIdentChar(css.at(k)))
                ++k;
            const QByteArray name = css.mid(i, k - i).toLower();
            qsizetype colon = k;
            while (colon < n && isSpace(css.at(colon)))
                ++colon;
            atDeclarationStart = false;
            if ((name == "font-size" || name == "font") && colon < n && css.at(colon) == ':') {
                const qsizetype end = valueEnd(css, colon + 1);
                out += css.mid(i, colon + 1 - i);
                out += scaleValue(css.mid(colon + 1, end - colon - 1), name == "font", rootRule);
                // Continues on the character that ended the value, so the code below still closes
                // the block or starts the next declaration.
                i = end;
                continue;
            }
            out += css.mid(i, k - i);
            i = k;
            continue;
        }
        if (c == '{') {
            const QByteArray prelude = css.mid(preludeStart, i - preludeStart);
            // A block nested in declarations holds declarations itself but is never taken for the
            // root's, since `holds` is false there.
            const bool holds = !inDeclarations && !holdsRules(prelude);
            blocks.append({ inDeclarations || holds, holds && selectsRoot(prelude) });
            atDeclarationStart = true;
            preludeStart = i + 1;
        } else if (c == '}') {
            // A stray closing brace with no block open is copied and otherwise ignored.
            if (!blocks.isEmpty())
                blocks.removeLast();
            atDeclarationStart = true;
            preludeStart = i + 1;
        } else if (c == ';') {
            atDeclarationStart = true;
            // Keeps a statement such as "@import" out of the next rule's prelude, which would
            // otherwise not be recognised as "html".
            preludeStart = i + 1;
        } else if (!isSpace(c)) {
            atDeclarationStart = false;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace quillmere

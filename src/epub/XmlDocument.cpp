/*
 * Parses bytes into a libxml2 tree that the object owns, and offers static helpers to walk it. A
 * failed parse leaves no tree: isValid is false and root returns null, which the helpers answer
 * with an empty string, an empty list, false or null, so lookups can be chained without checks.
 * Nodes point into the tree and must not outlive the XmlDocument, while strings are copies.
 */
#include "XmlDocument.h"

#include <libxml/parser.h>

#include <limits>
#include <mutex>

namespace quillmere {

XmlDocument::XmlDocument(const QByteArray &bytes, Mode mode)
{
    // Books are parsed on several threads: libxml2 must be initialised once, up front.
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    // Never XML_PARSE_NOENT, XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR or XML_PARSE_HUGE.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    if (mode == Mode::recovering)
        options |= XML_PARSE_RECOVER;
    // xmlReadMemory takes an int length; larger input leaves the document invalid, just like a
    // failed parse.
    if (bytes.size() > std::numeric_limits<int>::max())
        return;
    // With no encoding given, libxml2 works it out from the byte order mark or the XML
    // declaration.
    m_doc.reset(xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr, options));
}

xmlNode *XmlDocument::root() const
{
    return m_doc ? xmlDocGetRootElement(m_doc.get()) : nullptr;
}

QString XmlDocument::localName(const xmlNode *node)
{
    return node && node->name ? QString::fromUtf8(reinterpret_cast<const char *>(node->name))
                              : QString();
}

QString XmlDocument::namespaceUri(const xmlNode *node)
{
    return node && node->ns && node->ns->href
        ? QString::fromUtf8(reinterpret_cast<const char *>(node->ns->href))
        : QString();
}

// Compares the local name only, case included: "title" matches dc:title but not Title. Callers
// that care about the namespace check namespaceUri as well.
bool XmlDocument::is(const xmlNode *node, const char *name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name
        && xmlStrcmp(node->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

// Looks in one of three ways: in any namespace, only among attributes without one (null ns), or in
// exactly the given one. It compares namespace URIs, so the prefix a book chose does not matter.
static const xmlAttr *findAttribute(
    const xmlNode *node, const char *name, const char *ns, bool anyNamespace)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return nullptr;
    for (const xmlAttr *attr = node->properties; attr; attr = attr->next) {
        if (xmlStrcmp(attr->name, reinterpret_cast<const xmlChar *>(name)) != 0)
            continue;
        if (anyNamespace)
            return attr;
        const xmlChar *href = attr->ns ? attr->ns->href : nullptr;
        if (!ns && !href)
            return attr;
        if (ns && href && xmlStrcmp(href, reinterpret_cast<const xmlChar *>(ns)) == 0)
            return attr;
    }
    return nullptr;
}

// libxml2 keeps an attribute's value in child nodes, possibly several, so the pieces are joined.
static QString attributeValue(const xmlAttr *attr)
{
    if (!attr)
        return QString();
    QString value;
    for (const xmlNode *child = attr->children; child; child = child->next) {
        if (child->content)
            value += QString::fromUtf8(reinterpret_cast<const char *>(child->content));
    }
    return value;
}

QString XmlDocument::attribute(const xmlNode *node, const char *name)
{
    // An attribute without a namespace wins over a prefixed one of the same local name.
    const xmlAttr *plain = findAttribute(node, name, nullptr, false);
    return attributeValue(plain ? plain : findAttribute(node, name, nullptr, true));
}

// Tells an attribute that is present but empty from a missing one; attribute returns an empty
// string for both.
bool XmlDocument::hasAttribute(const xmlNode *node, const char *name)
{
    return findAttribute(node, name, nullptr, true) != nullptr;
}

QString XmlDocument::attribute(const xmlNode *node, const char *name, const char *ns)
{
    return attributeValue(findAttribute(node, name, ns, false));
}

// Looks at direct children only. A null name accepts every element; text and comments are left
// out.
QList<xmlNode *> XmlDocument::children(const xmlNode *node, const char *name)
{
    QList<xmlNode *> result;
    if (!node)
        return result;
    for (xmlNode *child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && (!name || is(child, name)))
            result.append(child);
    }
    return result;
}

xmlNode *XmlDocument::firstChild(const xmlNode *node, const char *name)
{
    if (!node)
        return nullptr;
    for (xmlNode *child = node->children; child; child = child->next) {
        if (is(child, name))
            return child;
    }
    return nullptr;
}

// Descends to any depth, so <a>x<b>y</b>z</a> gives "xyz". The node must not be null; text checks
// that before calling.
static void collectText(const xmlNode *node, QByteArray &out)
{
    for (const xmlNode *child = node->children; child; child = child->next) {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            && child->content)
            out += reinterpret_cast<const char *>(child->content);
        else if (child->type == XML_ELEMENT_NODE)
            collectText(child, out);
        // Entity references stay unexpanded: their declarations are the book's, not ours.
    }
}

QString XmlDocument::text(const xmlNode *node)
{
    if (!node)
        return QString();
    QByteArray out;
    collectText(node, out);
    return QString::fromUtf8(out);
}

} // namespace quillmere

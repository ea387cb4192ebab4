#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <libxml/tree.h>

#include <memory>

namespace quillmere {

// A parsed XML document from a book. Parsing never touches the network, never loads a DTD
// and never substitutes entities, so a book cannot read local files or expand without bound.
class XmlDocument
{
public:
    // Recovering parses keep what a malformed document still holds (contents documents).
    enum class Mode { strict, recovering };

    XmlDocument(const QByteArray &bytes, Mode mode = Mode::strict);

    bool isValid() const { return m_doc != nullptr; }
    xmlNode *root() const;

    // Helpers over the tree, all tolerant of null nodes.
    static QString localName(const xmlNode *node);
    static QString namespaceUri(const xmlNode *node);
    static bool is(const xmlNode *node, const char *localName);
    // An attribute by local name, in any namespace or none.
    static QString attribute(const xmlNode *node, const char *localName);
    static bool hasAttribute(const xmlNode *node, const char *localName);
    // An attribute by local name in one namespace.
    static QString attribute(const xmlNode *node, const char *localName, const char *ns);
    static QList<xmlNode *> children(const xmlNode *node, const char *localName = nullptr);
    static xmlNode *firstChild(const xmlNode *node, const char *localName);
    // The text of every text and CDATA node below, in document order.
    static QString text(const xmlNode *node);

private:
    struct Free
    {
        void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
    };
    std::unique_ptr<xmlDoc, Free> m_doc;
};

} // namespace quillmere

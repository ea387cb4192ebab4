#include "Publication.h"

#include "EntryPath.h"
#include "PublicationError.h"
#include "XmlDocument.h"

#include <QCryptographicHash>
#include <QSet>

namespace quillmere {

namespace {

// Compared with the namespace URI of a node, so the prefix a book picks for a namespace does not
// matter.
constexpr const char *opsNamespace = "http://www.idpf.org/2007/ops";
constexpr const char *opfNamespace = "http://www.idpf.org/2007/opf";
constexpr const char *dcNamespace = "http://purl.org/dc/elements/1.1/";

const QString containerEntry = QStringLiteral("META-INF/container.xml");
const QString encryptionEntry = QStringLiteral("META-INF/encryption.xml");
// Documents that put a book under a licence we cannot honour.
const QStringList rightsEntries
    = { QStringLiteral("META-INF/rights.xml"), QStringLiteral("META-INF/license.lcpl.json") };

// Builds the exception without throwing it; callers write `throw invalid(...)`, which keeps the
// exit visible where it happens.
PublicationError invalid(const QString &detail)
{
    return PublicationError(PublicationError::Kind::invalid, detail);
}

// Picks the kind of entry that Archive::read is asked for. An empty type, as for an entry that is
// not in the manifest, ends up as other.
Archive::EntryKind kindOf(const QString &mediaType)
{
    // This test comes first, so image/svg+xml counts as an image although it also ends in xml.
    if (mediaType.startsWith(u"image/"))
        return Archive::EntryKind::image;
    if (mediaType.endsWith(u"xml") || mediaType.endsWith(u"+xml") || mediaType == u"text/html")
        return Archive::EntryKind::xml;
    return Archive::EntryKind::other;
}

// Splits a space-separated attribute value. simplified() first turns tabs, line breaks and runs of
// blanks into single spaces, so " nav\n scripted " gives "nav" and "scripted"; an empty value
// gives an empty list.
QStringList tokens(const QString &value)
{
    return value.simplified().split(u' ', Qt::SkipEmptyParts);
}

QString hrefFor(const entrypath::Resolved &resolved)
{
    QString href = entrypath::href(resolved.entry);
    if (!resolved.fragment.isEmpty())
        href += u'#' + resolved.fragment;
    return href;
}

// Meta elements of EPUB 3 that refine another element: id → property → value.
QHash<QString, QHash<QString, QString>> refinements(const xmlNode *metadata)
{
    QHash<QString, QHash<QString, QString>> result;
    for (const xmlNode *meta : XmlDocument::children(metadata, "meta")) {
        QString refines = XmlDocument::attribute(meta, "refines").trimmed();
        const QString property = XmlDocument::attribute(meta, "property").trimmed();
        // Metas that refine nothing in this document, or that name no property, carry nothing to
        // look up by id. For example, refines="#t1" property="title-type" with the text main is
        // stored as t1 → title-type → main.
        if (!refines.startsWith(u'#') || property.isEmpty())
            continue;
        refines.remove(0, 1);
        auto &properties = result[refines];
        // The first value wins when an element has the same property refined twice.
        if (!properties.contains(property))
            properties.insert(property, XmlDocument::text(meta).trimmed());
    }
    return result;
}

// The namespace is checked as well as the name, so a title or creator element from another
// vocabulary is not taken for book metadata.
bool isDublinCore(const xmlNode *node, const char *name)
{
    return XmlDocument::is(node, name)
        && XmlDocument::namespaceUri(node) == QLatin1String(dcNamespace);
}

} // namespace

// Errors from Archive::open lie outside the try block and reach the caller unchanged. Inside it,
// refused becomes invalid while other kinds pass through, so protectedContent survives. Protection
// is read before the package so that a protected book is reported as such even if its package is
// unusable too.
std::unique_ptr<Publication> Publication::open(const QString &filePath)
{
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<Publication> publication(new Publication);
    publication->m_archive = Archive::open(filePath);
    try {
        publication->readProtection();
        publication->readPackage();
    } catch (const PublicationError &error) {
        // A package entry that cannot be read makes the whole book unusable.
        if (error.kind() == PublicationError::Kind::refused)
            throw invalid(error.detail());
        throw;
    }
    publication->readContents();
    return publication;
}

void Publication::readProtection()
{
    for (const QString &name : rightsEntries) {
        if (m_archive->contains(name))
            throw PublicationError(PublicationError::Kind::protectedContent,
                QStringLiteral("rights document ") + name);
    }
    if (!m_archive->contains(encryptionEntry))
        return;
    const XmlDocument document(m_archive->read(encryptionEntry, Archive::EntryKind::xml));
    // Without a readable list there is no telling which entries are encrypted, so the book is
    // rejected instead of being opened with unreadable content.
    if (!document.isValid())
        throw PublicationError(
            PublicationError::Kind::protectedContent, QStringLiteral("unreadable encryption.xml"));
    for (const xmlNode *data : XmlDocument::children(document.root(), "EncryptedData")) {
        const QString algorithm = XmlDocument::attribute(
            XmlDocument::firstChild(data, "EncryptionMethod"), "Algorithm");
        const xmlNode *cipherData = XmlDocument::firstChild(data, "CipherData");
        const QString uri
            = XmlDocument::attribute(XmlDocument::firstChild(cipherData, "CipherReference"), "URI");
        // Left unset on purpose: the branches below either assign it or throw.
        Obfuscation scheme;
        if (algorithm == u"http://www.idpf.org/2008/embedding")
            scheme = Obfuscation::idpf;
        else if (algorithm == u"http://ns.adobe.com/pdf/enc#RC")
            scheme = Obfuscation::adobe;
        else
            throw PublicationError(PublicationError::Kind::protectedContent,
                QStringLiteral("encrypted with ") + algorithm);
        // Cipher references are relative to the root of the container.
        if (const auto resolved = entrypath::resolve(QString(), uri))
            m_obfuscated.insert(resolved->entry, scheme);
    }
}

// Finds the package document through the container and fills metadata, manifest, cover and reading
// order from it. The manifest has to be read before the spine, which refers to its items by id.
void Publication::readPackage()
{
    if (!m_archive->contains(containerEntry))
        throw invalid(QStringLiteral("no META-INF/container.xml"));
    const XmlDocument container(m_archive->read(containerEntry, Archive::EntryKind::xml));
    if (!container.isValid())
        throw invalid(QStringLiteral("malformed container.xml"));
    // The first rootfile is the one used; further ones are ignored.
    const xmlNode *rootfile = XmlDocument::firstChild(
        XmlDocument::firstChild(container.root(), "rootfiles"), "rootfile");
    const auto packageEntry
        = entrypath::resolve(QString(), XmlDocument::attribute(rootfile, "full-path"));
    if (!rootfile || !packageEntry || !m_archive->contains(packageEntry->entry))
        throw invalid(QStringLiteral("no package document"));
    // Manifest hrefs are resolved against this path further down, so it has to be set before the
    // manifest loop.
    m_packagePath = packageEntry->entry;

    const XmlDocument package(m_archive->read(m_packagePath, Archive::EntryKind::xml));
    const xmlNode *root = package.root();
    if (!XmlDocument::is(root, "package"))
        throw invalid(QStringLiteral("malformed package document"));

    // Metadata.
    const xmlNode *metadata = XmlDocument::firstChild(root, "metadata");
    const auto refined = refinements(metadata);
    const QString uniqueId = XmlDocument::attribute(root, "unique-identifier");
    // Kept as an optional so that a first title with empty text still differs from having seen no
    // title.
    std::optional<QString> firstTitle;
    for (const xmlNode *node : XmlDocument::children(metadata)) {
        const QString id = XmlDocument::attribute(node, "id");
        if (isDublinCore(node, "title")) {
            const QString title = XmlDocument::text(node);
            if (!firstTitle)
                firstTitle = title;
            // A title refined as main beats document order: with "Volume 1" first and "The Sea"
            // marked main, the result is "The Sea". Without a main title, the first one is used
            // after the loop.
            if (!m_metadata.title && !id.isEmpty()
                && refined.value(id).value(QStringLiteral("title-type")) == u"main")
                m_metadata.title = title;
        } else if (isDublinCore(node, "creator")) {
            // The role may sit on the creator itself or in a refining meta; the attribute takes
            // precedence. A creator without a role counts as an author, while one with a role
            // other than aut is left out.
            QString role = XmlDocument::attribute(node, "role", opfNamespace);
            if (role.isEmpty() && !id.isEmpty())
                role = refined.value(id).value(QStringLiteral("role"));
            role = role.trimmed();
            if (role.isEmpty() || role == u"aut")
                m_metadata.authors.append(XmlDocument::text(node));
        } else if (isDublinCore(node, "language")) {
            if (!m_metadata.language)
                m_metadata.language = XmlDocument::text(node).trimmed();
        } else if (isDublinCore(node, "identifier")) {
            if (m_metadata.identifier.isEmpty() || (!uniqueId.isEmpty() && id == uniqueId))
                m_metadata.identifier = XmlDocument::text(node).trimmed();
        }
    }
    if (!m_metadata.title)
        m_metadata.title = firstTitle;

    // Manifest.
    QHash<QString, qsizetype> byId;
    for (const xmlNode *item :
        XmlDocument::children(XmlDocument::firstChild(root, "manifest"), "item")) {
        const auto resolved
            = entrypath::resolve(m_packagePath, XmlDocument::attribute(item, "href"));
        // An item whose href does not resolve is dropped entirely, so its id is unknown to the
        // cover and spine lookups as well.
        if (!resolved)
            continue;
        Link link;
        link.href = entrypath::href(resolved->entry);
        link.type = XmlDocument::attribute(item, "media-type").trimmed();
        link.properties = tokens(XmlDocument::attribute(item, "properties"));
        const QString id = XmlDocument::attribute(item, "id");
        // The current size is the index this link gets when it is appended at the end of the loop
        // body, so both hashes must be filled before that append. Duplicate ids and duplicate
        // entries keep pointing to the first item.
        if (!id.isEmpty() && !byId.contains(id))
            byId.insert(id, m_resources.size());
        if (!m_resourceByEntry.contains(resolved->entry))
            m_resourceByEntry.insert(resolved->entry, m_resources.size());
        if (m_navEntry.isEmpty() && link.properties.contains(QStringLiteral("nav")))
            m_navEntry = resolved->entry;
        if (!m_cover && link.properties.contains(QStringLiteral("cover-image")))
            m_cover = link;
        m_resources.append(link);
    }
    // Fallback for packages without a cover-image property: a meta named cover whose content is
    // the id of a manifest item. A meta with an unknown id is passed over and the search goes on.
    if (!m_cover) {
        for (const xmlNode *meta : XmlDocument::children(metadata, "meta")) {
            if (XmlDocument::attribute(meta, "name") != u"cover")
                continue;
            const auto found = byId.constFind(XmlDocument::attribute(meta, "content").trimmed());
            if (found != byId.constEnd()) {
                m_cover = m_resources.at(*found);
                break;
            }
        }
    }

    // Spine.
    const xmlNode *spine = XmlDocument::firstChild(root, "spine");
    const auto ncx = byId.constFind(XmlDocument::attribute(spine, "toc"));
    if (ncx != byId.constEnd())
        m_ncxEntry = entrypath::entryForHref(m_resources.at(*ncx).href).value_or(QString());
    // When the spine names no usable NCX, the first manifest item with the NCX media type is
    // taken.
    if (m_ncxEntry.isEmpty()) {
        for (const Link &link : std::as_const(m_resources)) {
            if (link.type == u"application/x-dtbncx+xml") {
                m_ncxEntry = entrypath::entryForHref(link.href).value_or(QString());
                break;
            }
        }
    }
    for (const xmlNode *itemref : XmlDocument::children(spine, "itemref")) {
        const auto found = byId.constFind(XmlDocument::attribute(itemref, "idref"));
        // An itemref to an unknown id is skipped and takes up no position, so indices count the
        // links kept in m_readingOrder, not the itemrefs in the package.
        if (found == byId.constEnd())
            continue;
        Link link = m_resources.at(*found);
        link.properties.clear();
        // An entry listed twice keeps its first position: for a spine of a, b, a the list has
        // three links, and a maps to 0 and b to 1.
        if (const auto entry = entrypath::entryForHref(link.href);
            entry && !m_spineByEntry.contains(*entry))
            m_spineByEntry.insert(*entry, m_readingOrder.size());
        m_readingOrder.append(link);
    }
    if (m_readingOrder.isEmpty())
        throw invalid(QStringLiteral("empty reading order"));
}

namespace {

// Converts one ol level and calls itself for the list nested in an li. The first a or span child
// is the label; an li without one is left out together with its nested list. A span, or a link
// that does not resolve, gives a title without an href, which still works as a heading for its
// children.
QList<Link> navList(const xmlNode *ol, const QString &navEntry)
{
    QList<Link> links;
    for (const xmlNode *li : XmlDocument::children(ol, "li")) {
        const xmlNode *label = nullptr;
        for (const xmlNode *child : XmlDocument::children(li)) {
            if (XmlDocument::is(child, "a") || XmlDocument::is(child, "span")) {
                label = child;
                break;
            }
        }
        if (!label)
            continue;
        Link link;
        link.title = XmlDocument::text(label).simplified();
        if (XmlDocument::is(label, "a")) {
            if (const auto resolved
                = entrypath::resolve(navEntry, XmlDocument::attribute(label, "href").trimmed()))
                link.href = hrefFor(*resolved);
        }
        link.children = navList(XmlDocument::firstChild(li, "ol"), navEntry);
        links.append(link);
    }
    return links;
}

// Searches depth first in document order, so the nav may sit at any depth. The type is compared
// token by token: "toc landmarks" matches, "toc-brief" does not.
const xmlNode *findTocNav(const xmlNode *node)
{
    for (const xmlNode *child : XmlDocument::children(node)) {
        if (XmlDocument::is(child, "nav")
            && tokens(XmlDocument::attribute(child, "type", opsNamespace))
                   .contains(QStringLiteral("toc")))
            return child;
        if (const xmlNode *found = findTocNav(child))
            return found;
    }
    return nullptr;
}

// The NCX counterpart of navList. Nested navPoints are direct children of their parent point, so
// the recursion passes the point itself. A src that does not resolve leaves the href empty but
// keeps the entry and its children.
QList<Link> ncxPoints(const xmlNode *parent, const QString &ncxEntry)
{
    QList<Link> links;
    for (const xmlNode *point : XmlDocument::children(parent, "navPoint")) {
        Link link;
        link.title = XmlDocument::text(
            XmlDocument::firstChild(XmlDocument::firstChild(point, "navLabel"), "text"))
                         .simplified();
        const QString src
            = XmlDocument::attribute(XmlDocument::firstChild(point, "content"), "src").trimmed();
        if (const auto resolved = entrypath::resolve(ncxEntry, src))
            link.href = hrefFor(*resolved);
        link.children = ncxPoints(point, ncxEntry);
        links.append(link);
    }
    return links;
}

// The title of the first contents entry into each entry name, in one walk of the tree.
void firstTitles(const QList<Link> &links, QHash<QString, QString> &titles)
{
    for (const Link &link : links) {
        if (!link.href.isEmpty()) {
            // The lookup by entry name ignores the fragment, so links to several sections of one
            // file compete for a single title and the first one wins.
            if (const auto entry = entrypath::entryForHref(link.href);
                entry && !titles.contains(*entry))
                titles.insert(*entry, link.title);
        }
        // Children come after their parent, so a chapter's title takes precedence over that of a
        // section in the same file.
        firstTitles(link.children, titles);
    }
}

} // namespace

void Publication::readContents()
{
    // Contents are a convenience: a damaged navigation document leaves them empty.
    auto parse = [this](const QString &entry) -> std::optional<XmlDocument> {
        // An absent, unreadable or unparsable document all end in nullopt, so the caller can move
        // on to the next source without handling errors.
        if (entry.isEmpty() || !m_archive->contains(entry))
            return std::nullopt;
        try {
            XmlDocument document(
                m_archive->read(entry, Archive::EntryKind::xml), XmlDocument::Mode::recovering);
            if (document.isValid())
                return document;
        } catch (const PublicationError &) {
        }
        return std::nullopt;
    };
    if (const auto nav = parse(m_navEntry)) {
        if (const xmlNode *toc = findTocNav(nav->root()))
            m_contents = navList(XmlDocument::firstChild(toc, "ol"), m_navEntry);
    }
    // Tested on the resulting list, so the NCX also steps in when a navigation document exists but
    // yields no entries.
    if (m_contents.isEmpty()) {
        if (const auto ncx = parse(m_ncxEntry))
            m_contents = ncxPoints(XmlDocument::firstChild(ncx->root(), "navMap"), m_ncxEntry);
    }
    QHash<QString, QString> titles;
    titles.reserve(m_readingOrder.size());
    firstTitles(m_contents, titles);
    // Titles are written into the reading order in place. A link whose entry the contents never
    // mention keeps the title it had.
    for (Link &link : m_readingOrder) {
        const auto entry = entrypath::entryForHref(link.href);
        const auto found = entry ? titles.constFind(*entry) : titles.constEnd();
        if (found != titles.constEnd())
            link.title = *found;
    }
}

std::optional<Link> Publication::resource(const QString &href) const
{
    const auto entry = entrypath::entryForHref(href);
    const auto found = entry ? m_resourceByEntry.constFind(*entry) : m_resourceByEntry.constEnd();
    if (found == m_resourceByEntry.constEnd())
        return std::nullopt;
    return m_resources.at(*found);
}

std::optional<qsizetype> Publication::readingOrderIndex(const QString &href) const
{
    const auto entry = entrypath::entryForHref(href);
    const auto found = entry ? m_spineByEntry.constFind(*entry) : m_spineByEntry.constEnd();
    if (found == m_spineByEntry.constEnd())
        return std::nullopt;
    return *found;
}

QByteArray Publication::read(const QString &href) const
{
    const std::optional<QString> entry = entrypath::entryForHref(href);
    if (!entry)
        throw PublicationError(
            PublicationError::Kind::refused, href + QStringLiteral(": outside the publication"));
    // The href is rebuilt from the entry name, so different spellings of one href lead to the same
    // manifest item.
    const std::optional<Link> link = resource(entrypath::href(*entry));
    QByteArray data = m_archive->read(*entry, kindOf(link ? link->type : QString()));
    const auto obfuscation = m_obfuscated.constFind(*entry);
    if (obfuscation != m_obfuscated.constEnd())
        data = deobfuscated(std::move(data), *obfuscation);
    return data;
}

std::optional<QByteArray> Publication::coverData() const
{
    if (!m_cover)
        return std::nullopt;
    try {
        return read(m_cover->href);
    } catch (const PublicationError &) {
        return std::nullopt;
    }
}

// XORs the start of the data with a repeating key made from the book's identifier. XOR is its own
// inverse, so the same operation that hid the bytes restores them. The data is a by-value
// parameter, modified in place and returned.
QByteArray Publication::deobfuscated(QByteArray data, Obfuscation scheme) const
{
    QByteArray key;
    qsizetype length;
    if (scheme == Obfuscation::idpf) {
        QString identifier = m_metadata.identifier;
        // Whitespace inside the identifier must not affect the hash, so it is removed first. SHA-1
        // gives a 20-byte key, so byte 25 of the data is combined with key byte 5.
        identifier.remove(u' ').remove(u'\t').remove(u'\r').remove(u'\n');
        key = QCryptographicHash::hash(identifier.toUtf8(), QCryptographicHash::Sha1);
        length = 1040;
    } else {
        QString uuid = m_metadata.identifier;
        // What remains should be the bare hex digits of the UUID: 32 digits give a 16-byte key, so
        // byte 20 is combined with key byte 4.
        uuid.remove(QStringLiteral("urn:uuid:")).remove(u'-').remove(u':');
        key = QByteArray::fromHex(uuid.toLatin1());
        length = 1024;
    }
    // An identifier without hex digits gives an empty key here. The data is then returned
    // unchanged, which also keeps the modulo below from dividing by zero.
    if (key.isEmpty())
        return data;
    const qsizetype end = qMin(length, data.size());
    for (qsizetype i = 0; i < end; ++i)
        data[i] = char(data[i] ^ key[i % key.size()]);
    return data;
}

} // namespace quillmere

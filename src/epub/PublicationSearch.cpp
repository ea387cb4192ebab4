/*
 * Searches a book resource by resource: nextPage reads one, extractText flattens it to plain text,
 * the Matcher finds the query with ICU, and each match becomes a locator with title, progression,
 * context and occurrence number. Element ids, matches and section starts are all offsets into that
 * same extracted text, in UTF-16 units, which is what lets them be compared. The object remembers
 * the next resource between calls, so a caller repeats nextPage until it returns nothing.
 */
#include "PublicationSearch.h"

#include "Publication.h"
#include "PublicationError.h"
#include "PublicationPositions.h"
#include "XmlDocument.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <libxml/HTMLparser.h>
#include <unicode/ucol.h>
#include <unicode/usearch.h>

#include <algorithm>
#include <limits>

namespace quillmere {

namespace {

// Lower case, because collect lowers an element's name before looking it up. The empty elements br
// and hr are listed too, so each separates the text around it.
const QSet<QString> &blockElements()
{
    static const QSet<QString> names{ "address", "article", "aside", "blockquote", "br", "dd",
        "div", "dl", "dt", "figcaption", "figure", "footer", "h1", "h2", "h3", "h4", "h5", "h6",
        "header", "hr", "li", "main", "nav", "ol", "p", "pre", "section", "table", "td", "th", "tr",
        "ul" };
    return names;
}

// Walks depth first below the node, not looking at the node itself, and appends to the shared
// output, so its size is the current text offset. A break is added only where the text does not
// already end in one: two paragraphs "a" and "b" give "a\nb\n", with the second paragraph's id at
// offset 2.
void collect(const xmlNode *node, QString &out, QHash<QString, qsizetype> *ids)
{
    for (const xmlNode *child = node ? node->children : nullptr; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            out += QString::fromUtf8(reinterpret_cast<const char *>(child->content));
            continue;
        }
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const QString name = XmlDocument::localName(child).toLower();
        if (name == u"script" || name == u"style" || name == u"head" || name == u"title")
            continue;
        const bool block = blockElements().contains(name);
        if (block && !out.isEmpty() && !out.endsWith(u'\n'))
            out += u'\n';
        // Recorded after the leading break, so the offset is that of the element's first character
        // and not of the line break before it.
        if (ids) {
            const QString id = XmlDocument::attribute(child, "id");
            if (!id.isEmpty() && !ids->contains(id))
                ids->insert(id, out.size());
        }
        collect(child, out, ids);
        if (block && !out.isEmpty() && !out.endsWith(u'\n'))
            out += u'\n';
    }
}

// A cut of at most `length` units that starts (or ends) on a grapheme boundary. Only a few
// units around the cut decide it, so the finder sees just those.
constexpr qsizetype boundaryContext = 16;

// Takes the text that ends at the given offset. If the cut would split a grapheme, the start moves
// forward, so the result gets shorter, not longer. For end 500 and length 200 the cut is at 300
// and the finder sees 284 to 516.
QString before(const QString &text, qsizetype end, qsizetype length)
{
    qsizetype start = std::max<qsizetype>(0, end - length);
    const qsizetype window = std::max<qsizetype>(0, start - boundaryContext);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + window,
        std::min<qsizetype>(text.size(), end + boundaryContext) - window);
    finder.setPosition(start - window);
    if (!finder.isAtBoundary())
        start = window + finder.toNextBoundary();
    // The finder returns -1 when there is no further boundary, which puts the start below the
    // window and yields an empty string.
    return start < window || start > end ? QString() : text.mid(start, end - start);
}

// The mirror of before: the far end moves back to a boundary, so the context again stays within
// the length. When the boundary found lies before the start, nothing is left and the result is
// empty.
QString after(const QString &text, qsizetype start, qsizetype length)
{
    qsizetype end = std::min<qsizetype>(text.size(), start + length);
    const qsizetype window = std::max<qsizetype>(0, start - boundaryContext);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + window,
        std::min<qsizetype>(text.size(), end + boundaryContext) - window);
    finder.setPosition(end - window);
    if (!finder.isAtBoundary())
        end = window + finder.toPreviousBoundary();
    return end < start ? QString() : text.mid(start, end - start);
}

} // namespace

// Owns one ICU collator. When it cannot be opened the pointer stays null and find reports no
// matches instead of failing.
struct PublicationSearch::Matcher
{
    UCollator *collator = nullptr;

    Matcher()
    {
        UErrorCode status = U_ZERO_ERROR;
        collator = ucol_open("zh", &status);
        if (U_FAILURE(status)) {
            ucol_close(collator);
            collator = nullptr;
            return;
        }
        // Only base letters count at this strength, so "resume" also finds "Résumé".
        ucol_setStrength(collator, UCOL_PRIMARY);
    }
    ~Matcher() { ucol_close(collator); }
    Matcher(const Matcher &) = delete;
    Matcher &operator=(const Matcher &) = delete;

    // Returns matches in ascending offset order, which nextPage relies on when it numbers them. A
    // match's length comes from ICU and may differ from the query's, for example when an accent in
    // the text is a separate combining character.
    QList<std::pair<qsizetype, qsizetype>> find(const QString &query, const QString &text) const
    {
        QList<std::pair<qsizetype, qsizetype>> matches;
        // ICU takes 32-bit lengths, so a longer text is turned down here rather than cast to a
        // wrong size.
        if (!collator || query.isEmpty() || text.isEmpty()
            || text.size() > std::numeric_limits<int32_t>::max())
            return matches;
        UErrorCode status = U_ZERO_ERROR;
        // The search works on the strings' own buffers, so both must stay alive and unchanged
        // until it is closed.
        UStringSearch *search
            = usearch_openFromCollator(reinterpret_cast<const UChar *>(query.utf16()),
                int32_t(query.size()), reinterpret_cast<const UChar *>(text.utf16()),
                int32_t(text.size()), collator, nullptr, &status);
        if (U_FAILURE(status))
            return matches;
        for (int32_t at = usearch_first(search, &status); U_SUCCESS(status) && at != USEARCH_DONE;
             at = usearch_next(search, &status))
            matches.append({ at, usearch_getMatchedLength(search) });
        usearch_close(search);
        return matches;
    }
};

// Trimming turns a query of white space alone into an empty one, for which nextPage returns
// nothing at once.
PublicationSearch::PublicationSearch(
    std::shared_ptr<const Publication> publication, QString query, QList<Sections> sections)
    : m_publication(std::move(publication))
    , m_query(std::move(query).trimmed())
    , m_sections(std::move(sections))
{
}

PublicationSearch::PublicationSearch(
    std::shared_ptr<const Publication> publication, QString query, QStringList titles)
    : PublicationSearch(std::move(publication), std::move(query), QList<Sections>{})
{
    // A plain title has no fragments, so it covers its whole resource.
    for (const QString &title : std::as_const(titles))
        m_sections.append({ title, {} });
}

// QChar::isSpace would not do here: it accepts U+0085 and rejects U+FEFF, the opposite of what the
// page script does, and the occurrence numbers would drift apart.
bool PublicationSearch::isMatchSpace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0xA0 || u == 0x1680
        || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F
        || u == 0x3000 || u == 0xFEFF;
}

// Defined here, where Matcher is a complete type, as its unique_ptr needs for deletion.
PublicationSearch::~PublicationSearch() = default;

QString PublicationSearch::extractText(
    const QByteArray &document, bool xhtml, QHash<QString, qsizetype> *ids)
{
    if (document.size() > std::numeric_limits<int>::max())
        return {};
    QString out;
    if (xhtml) {
        const XmlDocument parsed(document);
        // Markup that is not well formed falls through to the HTML parser, which builds a tree
        // from nearly anything.
        if (parsed.isValid()) {
            collect(parsed.root(), out, ids);
            return out;
        }
    }
    htmlDocPtr html = htmlReadMemory(document.constData(), int(document.size()), nullptr, nullptr,
        HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER);
    if (!html)
        return {};
    if (ids)
        ids->clear();
    collect(xmlDocGetRootElement(html), out, ids);
    xmlFreeDoc(html);
    return out;
}

// Opens a collator for this one call; nextPage keeps its own instead.
QList<std::pair<qsizetype, qsizetype>> PublicationSearch::find(
    const QString &query, const QString &text)
{
    return Matcher().find(query, text);
}

// Skips resources without hits, so a returned page has at least one locator. The cancel flag is
// checked before a resource is taken, so a later call can resume there.
std::optional<QList<Locator>> PublicationSearch::nextPage(const std::atomic_bool *cancelled)
{
    if (!m_publication || m_query.isEmpty())
        return std::nullopt;
    const QList<Link> &order = m_publication->readingOrder();
    const PublicationPositions positions = PublicationPositions::of(*m_publication);
    while (m_next < order.size()) {
        if (cancelled && cancelled->load())
            return std::nullopt;
        // Advanced before the read: if that throws, the next call goes on with the following
        // resource.
        const qsizetype index = m_next++;
        const Link &link = order.at(index);
        // A chapter that cannot be read ends the search: its matches would be missing unseen.
        QHash<QString, qsizetype> ids;
        // A resource with no media type is tried as XHTML first; only text/html goes straight to
        // the HTML parser.
        const QString text
            = extractText(m_publication->read(link.href), link.type != u"text/html", &ids);
        if (!m_matcher)
            m_matcher = std::make_unique<Matcher>();
        const auto matches = m_matcher->find(m_query, text);
        if (matches.isEmpty())
            continue;

        // Section starts in text order, for the title of each hit.
        QList<std::pair<qsizetype, QString>> starts;
        const Sections sections = index < m_sections.size() ? m_sections.at(index) : Sections{};
        // Fragments whose id is not in the text are dropped. The rest are sorted, since contents
        // order need not be text order; of two at one offset, the later contents entry titles the
        // hits.
        for (const auto &[id, title] : sections.fragments) {
            const auto found = ids.constFind(id);
            if (found != ids.constEnd())
                starts.append({ *found, title });
        }
        std::stable_sort(starts.begin(), starts.end(),
            [](const auto &a, const auto &b) { return a.first < b.first; });

        // The text without white space, where the page script counts occurrences.
        QString squeezed;
        // Maps each text offset, the end included, to its offset in the squeezed text: "a b"
        // squeezes to "ab" with the map 0, 1, 1, 2.
        QList<qsizetype> squeezedAt(text.size() + 1);
        squeezed.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            squeezedAt[i] = squeezed.size();
            if (!isMatchSpace(text.at(i)))
                squeezed += text.at(i);
        }
        squeezedAt[text.size()] = squeezed.size();
        QHash<QString, std::pair<qsizetype, qint64>> counted; // text → (next search start, count)

        QList<Locator> page;
        for (const auto &[offset, length] : matches) {
            Locator locator;
            locator.href = link.path();
            locator.type
                = link.type.isEmpty() ? QStringLiteral("application/xhtml+xml") : link.type;
            QString title = sections.atStart;
            for (const auto &[start, startTitle] : std::as_const(starts)) {
                if (start > offset)
                    break;
                title = startTitle;
            }
            if (!title.isEmpty())
                locator.title = title;
            // The text cannot be empty here, because it had a match.
            const double progression = double(offset) / double(text.size());
            locator.progression = progression;
            locator.totalProgression = positions.totalProgression(index, progression);
            locator.position = positions.position(index, progression);
            locator.textBefore = before(text, offset, contextLength);
            locator.textHighlight = text.mid(offset, length);
            locator.textAfter = after(text, offset + length, contextLength);

            // Taken from the matched text and not the query: a hit may differ in case or accents,
            // and the count is of exact occurrences.
            QString needle = *locator.textHighlight;
            needle.removeIf(isMatchSpace);
            if (!needle.isEmpty()) {
                // Counts the occurrences before this hit, so the first is 0. In "ab ab ab" the
                // third hit is at 6, squeezed to 4; those at 0 and 2 precede it, giving 2. Each
                // needle resumes where its last count stopped, and stepping by one unit also
                // counts overlapping occurrences.
                auto &[from, count] = counted[needle];
                const qsizetype at = squeezedAt.at(offset);
                for (qsizetype found = squeezed.indexOf(needle, from); found >= 0 && found < at;
                     found = squeezed.indexOf(needle, found + 1)) {
                    ++count;
                    from = found + 1;
                }
                locator.otherLocations.insert(QLatin1String(occurrenceKey), count);
            }
            page << locator;
        }
        return page;
    }
    return std::nullopt;
}

} // namespace quillmere

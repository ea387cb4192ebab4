/*
 * Translates places in the reading order into locators, with section titles taken from the
 * contents. The constructor does the gathering once: it computes the positions and builds, for
 * each resource, a start title and the list of titled fragments. Afterwards sectionIds() supplies
 * the ids for the page, and a section reported back goes through reportedAt() or selectionAt().
 * These two bound the page's numbers and leave locatorAt() to fill in the locator.
 */
#include "EpubPlaces.h"

#include "EpubContents.h"
#include "Publication.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace quillmere {

EpubPlaces::EpubPlaces(std::shared_ptr<const Publication> publication)
    : m_publication(std::move(publication))
{
    if (!m_publication)
        return;
    m_positions = PublicationPositions::of(*m_publication);

    // Which contents entries title which part of each resource, in one pass over the contents.
    const QList<Link> &order = m_publication->readingOrder();
    // One slot per resource, under the same index as the reading order. Without a publication the
    // list stays empty, and the index checks in the lookups then give empty results.
    m_sections = QList<PublicationSearch::Sections>(order.size());
    QList<bool> startsNamed(order.size(), false);
    const FlatContents<Link> named = flattenEpubContents(m_publication->contents());
    for (qsizetype row = 0; row < named.nodes.size(); ++row) {
        const Link &link = named.nodes.at(row);
        const QString &title = named.entries.at(row).title;
        if (link.href.isEmpty())
            continue;
        const auto index = m_publication->readingOrderIndex(link.href);
        if (!index)
            continue;
        PublicationSearch::Sections &sections = m_sections[*index];
        // Fragments are kept decoded, so that "caf%C3%A9" in an href matches the element id
        // "café".
        const QString fragment = QUrl::fromPercentEncoding(link.fragment().toUtf8());
        // The first entry wins, for a resource's start as for each fragment: if two entries point
        // to "ch1.xhtml#a", titled "One" and "Two", the title stays "One" and the id is listed
        // once.
        if (fragment.isEmpty()) {
            if (!startsNamed.at(*index)) {
                startsNamed[*index] = true;
                sections.atStart = title;
            }
        } else if (std::none_of(sections.fragments.cbegin(), sections.fragments.cend(),
                       [&](const auto &known) { return known.first == fragment; })) {
            sections.fragments.append({ fragment, title });
        }
    }
    // A resource's start is titled by its own entry, else by its first one, else by the
    // nearest entry before it.
    QString carried;
    // This has to run in reading order, as each resource hands its last title on. If resource 0
    // has only the fragments "One" and "Two", its start is titled "One" and it carries "Two",
    // which then titles a resource 1 without entries. The link's own title serves only while
    // nothing is carried.
    for (qsizetype i = 0; i < order.size(); ++i) {
        PublicationSearch::Sections &sections = m_sections[i];
        if (!startsNamed.at(i))
            sections.atStart = !sections.fragments.isEmpty() ? sections.fragments.first().second
                : !carried.isEmpty()                         ? carried
                                                             : order.at(i).title;
        if (!sections.fragments.isEmpty())
            carried = sections.fragments.last().second;
        else if (!sections.atStart.isEmpty())
            carried = sections.atStart;
    }
}

QString EpubPlaces::sectionTitle(qsizetype index, const QString &section) const
{
    if (index < 0 || index >= m_sections.size())
        return {};
    const PublicationSearch::Sections &sections = m_sections.at(index);
    if (!section.isEmpty()) {
        for (const auto &[id, title] : sections.fragments) {
            if (id == section)
                return title;
        }
    }
    // No section, or an id the contents do not name, falls back to the title of the resource's
    // start.
    return sections.atStart;
}

QStringList EpubPlaces::sectionIds(qsizetype index) const
{
    QStringList ids;
    if (index >= 0 && index < m_sections.size()) {
        for (const auto &fragment : m_sections.at(index).fragments)
            ids << fragment.first;
    }
    return ids;
}

Locator EpubPlaces::locatorAt(qsizetype index, double progression, const QString &section) const
{
    Locator locator;
    if (!m_publication || index < 0 || index >= m_publication->readingOrder().size())
        return locator;
    const Link &link = m_publication->readingOrder().at(index);
    locator.href = link.path();
    locator.type = link.type.isEmpty() ? QStringLiteral("application/xhtml+xml") : link.type;
    const QString title = sectionTitle(index, section);
    if (!title.isEmpty())
        locator.title = title;
    locator.progression = progression;
    locator.totalProgression = m_positions.totalProgression(index, progression);
    locator.position = m_positions.position(index, progression);
    return locator;
}

Locator EpubPlaces::reportedAt(
    qsizetype index, double progression, bool scrollable, const QString &section) const
{
    // The finite check must come first, because clamping lets NaN through. A report of 1.3 becomes
    // 1, -0.2 becomes 0 and NaN becomes 0.
    double p = std::isfinite(progression) ? std::clamp(progression, 0.0, 1.0) : 0.0;
    // A last resource that fits on the screen reports 0 and has nothing to scroll, so without this
    // the book could not reach its end there. With ten resources this applies to index 9 alone.
    if (!scrollable && m_publication && index == m_publication->readingOrder().size() - 1)
        p = 1;
    return locatorAt(index, p, section);
}

std::optional<Locator> EpubPlaces::selectionAt(qsizetype index, const QVariantMap &selection) const
{
    // The bridge turns a null selection into an empty map, which has no text and so ends here as
    // no selection.
    const QString text = selection.value(QStringLiteral("text")).toString();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    // A missing or unreadable progression counts as the resource's start, so the selected text is
    // still kept. The end-of-book rule of reportedAt() does not apply to selections.
    double p = selection.value(QStringLiteral("progression")).toDouble(&ok);
    if (!ok || !std::isfinite(p))
        p = 0;
    Locator locator = locatorAt(
        index, std::clamp(p, 0.0, 1.0), selection.value(QStringLiteral("section")).toString());
    locator.textBefore = selection.value(QStringLiteral("before")).toString();
    locator.textHighlight = text;
    locator.textAfter = selection.value(QStringLiteral("after")).toString();
    return locator;
}

} // namespace quillmere

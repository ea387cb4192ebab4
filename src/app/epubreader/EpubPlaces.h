#pragma once

#include "Locator.h"
#include "PublicationPositions.h"
#include "PublicationSearch.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace quillmere {

class Publication;

// Where a reading position lies in one open book: how far into the book it is, which contents
// entry titles it, and the locator that names it. Pure rules over the publication; no web engine.
class EpubPlaces
{
public:
    EpubPlaces() = default;
    explicit EpubPlaces(std::shared_ptr<const Publication> publication);

    const PublicationPositions &positions() const { return m_positions; }
    // Which contents entries title which part of each resource of the reading order.
    const QList<PublicationSearch::Sections> &sections() const { return m_sections; }

    // The title of the place: the entry of `section` (an element id) in the resource, else what
    // titles the resource's start.
    QString sectionTitle(qsizetype index, const QString &section = {}) const;
    // The element ids the contents point at in the resource, for the page's section reports.
    QStringList sectionIds(qsizetype index) const;
    // `section` is the id of the last contents target at or before the place, if known.
    Locator locatorAt(qsizetype index, double progression, const QString &section = {}) const;
    // The page's location report: a page that shows whole (does not scroll) and ends the book
    // is read to its end.
    Locator reportedAt(
        qsizetype index, double progression, bool scrollable, const QString &section) const;
    // The page's selection report ({text, before, after, progression, section}) as a locator
    // with its quote; nothing when no text is selected.
    std::optional<Locator> selectionAt(qsizetype index, const QVariantMap &selection) const;

private:
    std::shared_ptr<const Publication> m_publication;
    PublicationPositions m_positions;
    QList<PublicationSearch::Sections> m_sections; // by resource of the reading order
};

} // namespace quillmere

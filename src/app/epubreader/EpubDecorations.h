#pragma once

#include "ReadingNote.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace quillmere {

// The highlights of a book as the page script draws them over one resource, and which set of
// them the page shows now, so an unchanged set is not sent again.
class EpubDecorations
{
public:
    // What the drawn highlights depend on (each note's id, colour and selection): a change
    // means the page draws them again.
    static QString signature(const QList<ReadingNote> &notes);
    // The decorations over the resource at `resourceHref` ({id, tint, css, before, highlight,
    // after} each), for the notes whose selection lies in it.
    static QVariantList forResource(const QList<ReadingNote> &notes, const QString &resourceHref);

    const QString &applied() const { return m_applied; }
    // Takes the set now wanted; true when the page must be given it.
    bool apply(const QString &signature);
    // A new page shows nothing yet.
    void clear() { m_applied.clear(); }

private:
    QString m_applied;
};

} // namespace quillmere

/*
 * Turns notes with a stored selection into highlight data for one resource and tells whether the
 * wanted set differs from the last one applied. signature() covers the notes of the whole book,
 * apply() compares and stores that string, and forResource() builds the list to draw. The first
 * and last are static and leave the stored signature alone.
 */
#include "EpubDecorations.h"

#include "EntryPath.h"
#include "HighlightColors.h"
#include "Locator.h"
#include "UuidText.h"

#include <QColor>
#include <QStringList>
#include <QVariantMap>

namespace quillmere {

QString EpubDecorations::signature(const QList<ReadingNote> &notes)
{
    QStringList parts;
    // Order counts: the same notes listed differently give another signature.
    for (const ReadingNote &note : notes) {
        if (note.epubSelectionLocator)
            parts << uuidText(note.id()) + u'-' + note.color.rawValue() + u'-'
                    + *note.epubSelectionLocator;
    }
    return parts.join(u'|');
}

QVariantList EpubDecorations::forResource(
    const QList<ReadingNote> &notes, const QString &resourceHref)
{
    QVariantList list;
    const auto entryOf
        = [](const QString &href) { return entrypath::entryForHref(href).value_or(QString()); };
    const QString entry = entryOf(resourceHref);
    for (const ReadingNote &note : notes) {
        if (!note.epubSelectionLocator)
            continue;
        const auto locator = Locator::fromJson(*note.epubSelectionLocator);
        if (!locator || !locator->textHighlight || locator->textHighlight->isEmpty())
            continue;
        // Both sides in one form: decoded, without fragment, from the container's root.
        if (entryOf(locator->href) != entry)
            continue;
        QColor tint = HighlightColors::uiColor(note.color);
        tint.setAlphaF(float(HighlightColors::decorationAlpha));
        // HexArgb puts alpha first, while CSS reads it last in eight-digit hex, so the css entry
        // spells the colour out as rgba().
        list << QVariantMap{ { QStringLiteral("id"), uuidText(note.id()) },
            { QStringLiteral("tint"), tint.name(QColor::HexArgb) },
            { QStringLiteral("css"),
                QStringLiteral("rgba(%1,%2,%3,%4)")
                    .arg(QString::number(tint.red()), QString::number(tint.green()),
                        QString::number(tint.blue()),
                        QString::number(HighlightColors::decorationAlpha)) },
            { QStringLiteral("before"), locator->textBefore.value_or(QString()) },
            { QStringLiteral("highlight"), *locator->textHighlight },
            { QStringLiteral("after"), locator->textAfter.value_or(QString()) } };
    }
    return list;
}

bool EpubDecorations::apply(const QString &signature)
{
    // After clear() the stored signature is empty, as is that of a book without highlights, so
    // apply("") returns false.
    if (signature == m_applied)
        return false;
    m_applied = signature;
    return true;
}

} // namespace quillmere

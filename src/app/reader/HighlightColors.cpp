/*
 * Answers the views' questions about a stored highlight colour. The three lookups by stored value
 * share resolve(), so the raw value, title and drawn colour of one stored value agree even when it
 * names no known colour.
 */
#include "HighlightColors.h"

namespace quillmere {

namespace {

HighlightColor resolve(const QString &storedValue)
{
    return HighlightColor::fromRawValue(storedValue).value_or(HighlightColor::yellow);
}

} // namespace

QColor HighlightColors::uiColor(HighlightColor color)
{
    // The light system colours.
    switch (HighlightColor::Value(color)) {
    case HighlightColor::yellow:
        return QColor(255, 204, 0);
    case HighlightColor::red:
        return QColor(255, 59, 48);
    case HighlightColor::blue:
        return QColor(0, 122, 255);
    case HighlightColor::green:
        return QColor(52, 199, 89);
    }
    // Only a value outside the cases above gets here; it is drawn in the same yellow that
    // resolve() falls back to.
    return QColor(255, 204, 0);
}

QStringList HighlightColors::allCases() const
{
    QStringList values;
    for (HighlightColor color : HighlightColor::allCases())
        values << color.rawValue();
    return values;
}

QString HighlightColors::resolved(const QString &storedValue) const
{
    return resolve(storedValue).rawValue();
}

QString HighlightColors::title(const QString &storedValue) const
{
    return resolve(storedValue).title();
}

QColor HighlightColors::color(const QString &storedValue) const
{
    return uiColor(resolve(storedValue));
}

} // namespace quillmere

/*
 * Converts highlights to and from the list of maps exchanged with QML. Values read back are only
 * made to fit their type here; fitting them to the text is left to cut().
 */
#include "BookTextHighlight.h"

#include <QVariantMap>

#include <cmath>

namespace quillmere {

QVariantList BookTextHighlight::toVariantList(const std::vector<BookTextHighlight> &highlights)
{
    QVariantList list;
    for (const auto &highlight : highlights)
        list.append(QVariantMap{ { QStringLiteral("location"), highlight.location },
            { QStringLiteral("length"), highlight.length },
            { QStringLiteral("color"), highlight.color } });
    return list;
}

std::vector<BookTextHighlight> BookTextHighlight::fromVariantList(const QVariantList &list)
{
    std::vector<BookTextHighlight> highlights;
    highlights.reserve(std::size_t(list.size()));
    for (const QVariant &entry : list) {
        const QVariantMap map = entry.toMap();
        // A missing number reads as 0 and passes the finite check; cut() later yields nothing for
        // a length of 0.
        const double location = map.value(QStringLiteral("location")).toDouble();
        const double length = map.value(QStringLiteral("length")).toDouble();
        if (!std::isfinite(location) || !std::isfinite(length))
            continue;
        // Far outside any text either way; cut() settles the rest.
        const auto bound = [](double v) { return qint64(std::clamp(v, -4e18, 4e18)); };
        // The cast drops fractions, so 3.7 becomes 3; the limits lie within qint64, whose maximum
        // is about 9.2e18.
        highlights.push_back(
            { bound(location), bound(length), map.value(QStringLiteral("color")).value<QColor>() });
    }
    return highlights;
}

} // namespace quillmere

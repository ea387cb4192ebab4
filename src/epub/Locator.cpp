/*
 * Converts a place in a publication to compact JSON and back. Reading insists on the href and the
 * media type but drops optional fields of the wrong type one by one. Location keys without a field
 * of their own travel through both directions in otherLocations, so a place written elsewhere
 * keeps them when it is saved again.
 */
#include "Locator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace quillmere {

namespace {

const QString hrefKey = QStringLiteral("href");
const QString typeKey = QStringLiteral("type");
const QString titleKey = QStringLiteral("title");
const QString locationsKey = QStringLiteral("locations");
const QString textKey = QStringLiteral("text");
const QString fragmentsKey = QStringLiteral("fragments");
const QString progressionKey = QStringLiteral("progression");
const QString totalProgressionKey = QStringLiteral("totalProgression");
const QString positionKey = QStringLiteral("position");
const QString beforeKey = QStringLiteral("before");
const QString highlightKey = QStringLiteral("highlight");
const QString afterKey = QStringLiteral("after");

// Wants a type and a subtype, each starting with a letter or digit, and allows parameters after a
// semicolon: "text/html; charset=utf-8" passes, "html" does not.
bool isMediaType(const QString &type)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]*/[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]*(\s*;.*)?$)"));
    return pattern.match(type).hasMatch();
}

bool isHref(const QString &href)
{
    if (href.trimmed().isEmpty())
        return false;
    // Hrefs written by other tools often name the file decoded ("第 一 章.xhtml"); the reader
    // finds the resource by its decoded name either way.
    return QUrl(href, QUrl::TolerantMode).isValid();
}

std::optional<QString> stringField(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Numbers that are missing, of another type or not finite all come back as nothing, so the caller
// need not tell them apart.
std::optional<double> numberField(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

} // namespace

std::optional<QString> Locator::toJson() const
{
    QJsonObject object;
    object.insert(hrefKey, href);
    object.insert(typeKey, type);
    if (title)
        object.insert(titleKey, *title);

    QJsonObject locations = otherLocations;
    // The typed fields own these keys. Removing them first keeps a stale copy in otherLocations
    // from being written when the typed field is empty.
    for (const QString &key : { fragmentsKey, progressionKey, totalProgressionKey, positionKey })
        locations.remove(key);
    if (!fragments.isEmpty())
        locations.insert(fragmentsKey, QJsonArray::fromStringList(fragments));
    for (const auto &[key, number] : { std::pair{ progressionKey, progression },
             std::pair{ totalProgressionKey, totalProgression } }) {
        if (!number)
            continue;
        if (!std::isfinite(*number))
            return std::nullopt;
        locations.insert(key, *number);
    }
    if (position)
        locations.insert(positionKey, *position);
    // An object without content is left out altogether, so a locator with only an href and a type
    // has neither "locations" nor "text".
    if (!locations.isEmpty())
        object.insert(locationsKey, locations);

    QJsonObject text;
    if (textBefore)
        text.insert(beforeKey, *textBefore);
    if (textHighlight)
        text.insert(highlightKey, *textHighlight);
    if (textAfter)
        text.insert(afterKey, *textAfter);
    if (!text.isEmpty())
        object.insert(textKey, text);

    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<Locator> Locator::fromJson(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Locator locator;
    const auto href = stringField(object, hrefKey);
    const auto type = stringField(object, typeKey);
    if (!href || !isHref(*href) || !type || !isMediaType(*type))
        return std::nullopt;
    locator.href = *href;
    locator.type = *type;
    locator.title = stringField(object, titleKey);

    // toObject() gives an empty object when the key is missing or holds something else, so the
    // lookups below need no check of their own.
    QJsonObject locations = object.value(locationsKey).toObject();
    const QJsonValue fragments = locations.value(fragmentsKey);
    if (fragments.isArray()) {
        const QJsonArray list = fragments.toArray();
        for (const auto &fragment : list) {
            if (fragment.isString())
                locator.fragments << fragment.toString();
        }
    }
    locator.progression = numberField(locations, progressionKey);
    locator.totalProgression = numberField(locations, totalProgressionKey);
    // JSON numbers are doubles, which hold whole numbers exactly up to about 9.007e15. The bound
    // stays below that and keeps the cast in range: 3.0 becomes 3, while 3.5 is dropped.
    if (const auto position = numberField(locations, positionKey);
        position && *position == std::floor(*position) && std::abs(*position) < 9.0e15)
        locator.position = qint64(*position);
    // Known keys go even when their value was unusable, so a "progression" given as text does not
    // survive among the others.
    for (const QString &key : { fragmentsKey, progressionKey, totalProgressionKey, positionKey })
        locations.remove(key);
    locator.otherLocations = locations;

    const QJsonObject text = object.value(textKey).toObject();
    locator.textBefore = stringField(text, beforeKey);
    locator.textHighlight = stringField(text, highlightKey);
    locator.textAfter = stringField(text, afterKey);
    return locator;
}

} // namespace quillmere

#include "StrictJson.h"

#include "UuidText.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

#include <cmath>

namespace quillmere {

JsonObjectReader::JsonObjectReader(const QJsonValue &value, const char *what)
    : m_what(what)
{
    if (!value.isObject())
        throw JsonError::decoding(QStringLiteral("%1: not an object").arg(QLatin1String(what)));
    m_object = value.toObject();
}

void JsonObjectReader::fail(const char *key, const char *problem) const
{
    throw JsonError::decoding(
        QStringLiteral("%1.%2: %3")
            .arg(QLatin1String(m_what), QLatin1String(key), QLatin1String(problem)));
}

std::optional<QJsonValue> JsonObjectReader::present(const char *key) const
{
    const auto it = m_object.constFind(QLatin1String(key));
    if (it == m_object.constEnd() || it->isNull() || it->isUndefined())
        return std::nullopt;
    return *it;
}

QJsonValue JsonObjectReader::required(const char *key) const
{
    auto v = present(key);
    if (!v)
        fail(key, "missing");
    return *v;
}

QString JsonObjectReader::stringValue(const char *key, const QJsonValue &v) const
{
    if (!v.isString())
        fail(key, "not a string");
    return v.toString();
}

double JsonObjectReader::doubleValue(const char *key, const QJsonValue &v) const
{
    if (!v.isDouble())
        fail(key, "not a number");
    return v.toDouble();
}

qint64 JsonObjectReader::int64Value(const char *key, const QJsonValue &v) const
{
    if (!v.isDouble())
        fail(key, "not a number");
    const QVariant variant = v.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double d = v.toDouble();
    // 2^63 itself is out of range; -2^63 is in.
    if (!std::isfinite(d) || std::trunc(d) != d || d >= 9223372036854775808.0
        || d < -9223372036854775808.0)
        fail(key, "not a whole number in range");
    return qint64(d);
}

QString JsonObjectReader::requiredString(const char *key) const
{
    return stringValue(key, required(key));
}

std::optional<QString> JsonObjectReader::optionalString(const char *key) const
{
    auto v = present(key);
    if (!v)
        return std::nullopt;
    return stringValue(key, *v);
}

double JsonObjectReader::requiredDouble(const char *key) const
{
    return doubleValue(key, required(key));
}

std::optional<double> JsonObjectReader::optionalDouble(const char *key) const
{
    auto v = present(key);
    if (!v)
        return std::nullopt;
    return doubleValue(key, *v);
}

qint64 JsonObjectReader::requiredInt64(const char *key) const
{
    return int64Value(key, required(key));
}

std::optional<qint64> JsonObjectReader::optionalInt64(const char *key) const
{
    auto v = present(key);
    if (!v)
        return std::nullopt;
    return int64Value(key, *v);
}

QUuid JsonObjectReader::requiredUuid(const char *key) const
{
    const auto uuid = parseUuidText(requiredString(key));
    if (!uuid)
        fail(key, "not a UUID");
    return *uuid;
}

Date JsonObjectReader::requiredDate(const char *key) const
{
    return Date(requiredDouble(key));
}

std::optional<Date> JsonObjectReader::optionalDate(const char *key) const
{
    auto d = optionalDouble(key);
    if (!d)
        return std::nullopt;
    return Date(*d);
}

std::optional<QJsonArray> JsonObjectReader::optionalArray(const char *key) const
{
    auto v = present(key);
    if (!v)
        return std::nullopt;
    if (!v->isArray())
        fail(key, "not an array");
    return v->toArray();
}

void JsonObjectWriter::set(const char *key, const QString &value)
{
    m_object.insert(QLatin1String(key), value);
}

void JsonObjectWriter::set(const char *key, double value)
{
    if (!std::isfinite(value))
        throw JsonError::encoding(QStringLiteral("%1.%2: not a finite number")
                                      .arg(QLatin1String(m_what), QLatin1String(key)));
    m_object.insert(QLatin1String(key), value);
}

void JsonObjectWriter::set(const char *key, qint64 value)
{
    m_object.insert(QLatin1String(key), value);
}

void JsonObjectWriter::set(const char *key, Date value)
{
    set(key, value.secondsSinceReferenceDate());
}

void JsonObjectWriter::set(const char *key, const QUuid &value)
{
    set(key, uuidText(value));
}

void JsonObjectWriter::set(const char *key, const QJsonArray &value)
{
    m_object.insert(QLatin1String(key), value);
}

QByteArray compactJson(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

static QJsonDocument parseDocument(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonError::decoding(error.errorString());
    return doc;
}

QJsonArray parseJsonArray(const QByteArray &bytes)
{
    const QJsonDocument doc = parseDocument(bytes);
    if (!doc.isArray())
        throw JsonError::decoding(QStringLiteral("top level: not an array"));
    return doc.array();
}

QJsonObject parseJsonObject(const QByteArray &bytes)
{
    const QJsonDocument doc = parseDocument(bytes);
    if (!doc.isObject())
        throw JsonError::decoding(QStringLiteral("top level: not an object"));
    return doc.object();
}

} // namespace quillmere

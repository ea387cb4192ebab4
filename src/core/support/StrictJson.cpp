/*
 * Moves typed fields in and out of single JSON objects. In the reader, each getter looks its key
 * up through present() or required(), then checks the type, and failures throw with the object's
 * label and the key. The writer appends members to one buffer that starts with the opening brace;
 * bytes() adds the closing one to a copy, so more members may still be set afterwards. The
 * functions at the end go through Qt's own parser and writer for whole documents.
 */
#include "StrictJson.h"

#include "UuidText.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <charconv>
#include <cmath>

namespace quillmere {

JsonObjectReader::JsonObjectReader(const JsonValue &value, const char *what)
    : m_value(&value)
    , m_what(what)
{
    checkObject();
}

// m_owned is declared before m_value and so is set first. Being shared, it also keeps m_value
// valid in copies of the reader.
JsonObjectReader::JsonObjectReader(const QJsonValue &value, const char *what)
    : m_owned(std::make_shared<JsonValue>(JsonValue::fromQt(value)))
    , m_value(m_owned.get())
    , m_what(what)
{
    checkObject();
}

void JsonObjectReader::checkObject() const
{
    if (!m_value->isObject())
        throw JsonError::decoding(QStringLiteral("%1: not an object").arg(QLatin1String(m_what)));
}

void JsonObjectReader::fail(const char *key, const char *problem) const
{
    throw JsonError::decoding(
        QStringLiteral("%1.%2: %3")
            .arg(QLatin1String(m_what), QLatin1String(key), QLatin1String(problem)));
}

// The one place where null and absent become the same; the optional getters turn both into an
// empty result, required() into a failure.
const JsonValue *JsonObjectReader::present(const char *key) const
{
    const JsonValue *v = m_value->member(key);
    return v && !v->isNull() ? v : nullptr;
}

const JsonValue &JsonObjectReader::required(const char *key) const
{
    const JsonValue *v = present(key);
    if (!v)
        fail(key, "missing");
    return *v;
}

QString JsonObjectReader::stringValue(const char *key, const JsonValue &v) const
{
    if (!v.isString())
        fail(key, "not a string");
    return v.string();
}

// Integers are accepted too, rounded to the nearest double when beyond 2^53.
double JsonObjectReader::doubleValue(const char *key, const JsonValue &v) const
{
    if (!v.isNumber())
        fail(key, "not a number");
    return v.doubleValue();
}

// Accepts a whole number in any spelling: 3, 3.0 and 3e0 all give 3, while 3.5 is refused.
qint64 JsonObjectReader::int64Value(const char *key, const JsonValue &v) const
{
    if (!v.isNumber())
        fail(key, "not a number");
    // Taken first because a double would lose digits: 9007199254740993 would come back as
    // 9007199254740992.
    if (v.isInteger())
        return v.integerValue();
    const double d = v.doubleValue();
    // 2^63 itself is out of range; -2^63 is in.
    if (!std::isfinite(d) || std::trunc(d) != d || d >= 9223372036854775808.0
        || d < -9223372036854775808.0)
        fail(key, "not a whole number in range");
    // Converting a double outside the range would be undefined, hence the checks before it.
    return qint64(d);
}

QString JsonObjectReader::requiredString(const char *key) const
{
    return stringValue(key, required(key));
}

// Only absence gives nullopt; a value of the wrong type still throws.
std::optional<QString> JsonObjectReader::optionalString(const char *key) const
{
    const JsonValue *v = present(key);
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
    const JsonValue *v = present(key);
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
    const JsonValue *v = present(key);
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

// A date is a plain JSON number, as the writer's Date overload stores it.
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

// Points into the tree, so it lasts only as long as the value being read. An empty array gives an
// empty vector, not null.
const std::vector<JsonValue> *JsonObjectReader::optionalArray(const char *key) const
{
    const JsonValue *v = present(key);
    if (!v)
        return nullptr;
    if (!v->isArray())
        fail(key, "not an array");
    return &v->items();
}

JsonObjectWriter::JsonObjectWriter(const char *what)
    : m_bytes("{")
    , m_what(what)
{
    m_bytes.reserve(256);
}

// The buffer starts as "{", so a size above 1 means a member is already there and a comma is due.
// The key is copied without escaping and repeats are not noticed: callers must pass distinct names
// free of quotes, backslashes and control characters.
void JsonObjectWriter::key(const char *key)
{
    if (m_bytes.size() > 1)
        m_bytes += ',';
    m_bytes += '"';
    m_bytes += key;
    m_bytes += "\":";
}

// Works on UTF-8 bytes: everything that needs an escape is ASCII, and such bytes never occur
// inside a longer sequence.
static void appendEscaped(QByteArray &out, const QString &value)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = value.toUtf8();
    out += '"';
    // Start of the run not yet copied; plain bytes are appended together when an escape or the end
    // is reached.
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const unsigned char c = uchar(utf8.at(i));
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(utf8.constData() + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(utf8.constData() + plainFrom, utf8.size() - plainFrom);
    out += '"';
}

void JsonObjectWriter::set(const char *k, const QString &value)
{
    key(k);
    appendEscaped(m_bytes, value);
}

void JsonObjectWriter::set(const char *k, double value)
{
    // Tested before key() writes, so a refused number leaves the buffer as it was.
    if (!std::isfinite(value))
        throw JsonError::encoding(QStringLiteral("%1.%2: not a finite number")
                                      .arg(QLatin1String(m_what), QLatin1String(k)));
    key(k);
    // The longest shortest-form double has 24 characters, so to_chars cannot run out of room.
    // Negative zero is written as 0.
    char buffer[32];
    // Shortest text that reads back as the same double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value == 0 ? 0.0 : value);
    m_bytes.append(buffer, result.ptr - buffer);
}

void JsonObjectWriter::set(const char *k, qint64 value)
{
    key(k);
    // The longest value, -9223372036854775808, takes 20 characters.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_bytes.append(buffer, result.ptr - buffer);
}

// Goes through the double overload, so a date that is not finite is refused too.
void JsonObjectWriter::set(const char *k, Date value)
{
    set(k, value.secondsSinceReferenceDate());
}

void JsonObjectWriter::set(const char *k, const QUuid &value)
{
    set(k, uuidText(value));
}

// The text is appended unchecked: it must be one complete JSON value, as an empty or broken one
// spoils the whole object.
void JsonObjectWriter::setJson(const char *k, const QByteArray &json)
{
    key(k);
    m_bytes += json;
}

// Parses the finished text again, so a bad piece given to setJson() throws a decoding error here.
QJsonObject JsonObjectWriter::object() const
{
    return parseJsonObject(bytes());
}

QByteArray compactJson(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Turns Qt's error report into an exception; the callers then check which kind of top level they
// got.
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

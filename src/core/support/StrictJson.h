#pragma once

#include "Date.h"
#include "Error.h"
#include "JsonValue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace quillmere {

// Reads the keys of one JSON object with explicit type checks; a null value counts as absent.
// Every failure throws JsonError(Decoding).
class JsonObjectReader
{
public:
    // The value must outlive the reader.
    JsonObjectReader(const JsonValue &value, const char *what);
    // For small values built with Qt's classes (a copy is taken).
    JsonObjectReader(const QJsonValue &value, const char *what);

    QString requiredString(const char *key) const;
    std::optional<QString> optionalString(const char *key) const;
    double requiredDouble(const char *key) const;
    std::optional<double> optionalDouble(const char *key) const;
    qint64 requiredInt64(const char *key) const;
    std::optional<qint64> optionalInt64(const char *key) const;
    QUuid requiredUuid(const char *key) const;
    Date requiredDate(const char *key) const;
    std::optional<Date> optionalDate(const char *key) const;
    // The elements, or nothing when the key is absent or null.
    const std::vector<JsonValue> *optionalArray(const char *key) const;

    [[noreturn]] void fail(const char *key, const char *problem) const;

private:
    void checkObject() const;
    const JsonValue *present(const char *key) const;
    const JsonValue &required(const char *key) const;
    QString stringValue(const char *key, const JsonValue &v) const;
    double doubleValue(const char *key, const JsonValue &v) const;
    qint64 int64Value(const char *key, const JsonValue &v) const;

    std::shared_ptr<JsonValue> m_owned;
    const JsonValue *m_value;
    const char *m_what;
};

// Writing side: compact text straight into bytes, keys in the order they are set. Refuses
// numbers JSON cannot hold (Qt's own writer would put null there) with JsonError(Encoding).
class JsonObjectWriter
{
public:
    explicit JsonObjectWriter(const char *what);

    void set(const char *key, const QString &value);
    void set(const char *key, double value);
    void set(const char *key, qint64 value);
    void set(const char *key, Date value);
    void set(const char *key, const QUuid &value);
    // A value that is already JSON text (a nested object or array).
    void setJson(const char *key, const QByteArray &json);
    template <typename T> void setOptional(const char *key, const std::optional<T> &value)
    {
        if (value)
            set(key, *value);
    }

    // The finished object as text, and parsed (for callers that want a DOM).
    QByteArray bytes() const { return m_bytes + '}'; }
    QJsonObject object() const;

private:
    void key(const char *key);

    QByteArray m_bytes;
    const char *m_what;
};

// A JSON array of already encoded elements.
template <typename List, typename Encode> QByteArray jsonArray(const List &list, Encode encode)
{
    QByteArray out("[");
    bool first = true;
    for (const auto &element : list) {
        if (!first)
            out += ',';
        first = false;
        out += encode(element);
    }
    out += ']';
    return out;
}

// Whole documents: compact text, and a strict parse of one top-level array.
QByteArray compactJson(const QJsonArray &array);
QByteArray compactJson(const QJsonObject &object);
QJsonArray parseJsonArray(const QByteArray &bytes);
QJsonObject parseJsonObject(const QByteArray &bytes);

} // namespace quillmere

#pragma once

#include "Date.h"
#include "Error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillmere {

// Reads the keys of one JSON object with explicit type checks; a null value counts as absent.
// Every failure throws JsonError(Decoding).
class JsonObjectReader
{
public:
    explicit JsonObjectReader(const QJsonValue &value, const char *what);

    QString requiredString(const char *key) const;
    std::optional<QString> optionalString(const char *key) const;
    double requiredDouble(const char *key) const;
    std::optional<double> optionalDouble(const char *key) const;
    qint64 requiredInt64(const char *key) const;
    std::optional<qint64> optionalInt64(const char *key) const;
    QUuid requiredUuid(const char *key) const;
    Date requiredDate(const char *key) const;
    std::optional<Date> optionalDate(const char *key) const;
    std::optional<QJsonArray> optionalArray(const char *key) const;

    [[noreturn]] void fail(const char *key, const char *problem) const;

private:
    std::optional<QJsonValue> present(const char *key) const;
    QJsonValue required(const char *key) const;
    QString stringValue(const char *key, const QJsonValue &v) const;
    double doubleValue(const char *key, const QJsonValue &v) const;
    qint64 int64Value(const char *key, const QJsonValue &v) const;

    QJsonObject m_object;
    const char *m_what;
};

// Writing side: refuses numbers JSON cannot hold (Qt would write them as null).
class JsonObjectWriter
{
public:
    explicit JsonObjectWriter(const char *what)
        : m_what(what)
    {
    }

    void set(const char *key, const QString &value);
    void set(const char *key, double value);
    void set(const char *key, qint64 value);
    void set(const char *key, Date value);
    void set(const char *key, const QUuid &value);
    void set(const char *key, const QJsonArray &value);
    template <typename T> void setOptional(const char *key, const std::optional<T> &value)
    {
        if (value)
            set(key, *value);
    }

    QJsonObject object() const { return m_object; }

private:
    QJsonObject m_object;
    const char *m_what;
};

// Whole documents: compact text, and a strict parse of one top-level array.
QByteArray compactJson(const QJsonArray &array);
QByteArray compactJson(const QJsonObject &object);
QJsonArray parseJsonArray(const QByteArray &bytes);
QJsonObject parseJsonObject(const QByteArray &bytes);

} // namespace quillmere

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <vector>

namespace quillmere {

// A parsed JSON value: a small read-only tree, much cheaper to build than Qt's for a library
// index of many megabytes. Object keys point into the parsed text, which the tree keeps alive.
class JsonValue
{
public:
    enum class Type : quint8 { Null, Bool, Integer, Double, String, Array, Object };

    JsonValue() = default;

    // Strict RFC 8259 text (any top-level value); throws JsonError(Decoding).
    static JsonValue parse(const QByteArray &text);
    static JsonValue fromQt(const QJsonValue &value);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isNumber() const { return m_type == Type::Integer || m_type == Type::Double; }
    bool isString() const { return m_type == Type::String; }
    bool isArray() const { return m_type == Type::Array; }
    bool isObject() const { return m_type == Type::Object; }

    bool boolValue() const { return m_bool; }
    // A number written without fraction or exponent that fits 64 bits keeps its exact value.
    bool isInteger() const { return m_type == Type::Integer; }
    qint64 integerValue() const { return m_integer; }
    double doubleValue() const { return m_type == Type::Integer ? double(m_integer) : m_double; }
    const QString &string() const { return m_string; }

    // Array elements, or an object's values in the order of its keys.
    const std::vector<JsonValue> &items() const { return m_items; }
    // The value of the last member with this key (as Qt keeps the last duplicate); null if none.
    const JsonValue *member(QByteArrayView key) const;

private:
    friend class JsonParser;

    Type m_type = Type::Null;
    bool m_bool = false;
    qint64 m_integer = 0;
    double m_double = 0;
    QString m_string;
    std::vector<JsonValue> m_items;
    std::vector<QByteArrayView> m_keys;
    // Holds the text the keys point into (shared by every value of one parse).
    std::shared_ptr<const void> m_keep;
};

} // namespace quillmere

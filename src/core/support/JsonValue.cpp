/*
 * Builds the tree in one recursive-descent pass over the bytes. parse() puts the text in a shared
 * ParsedText, and one cursor then moves through it: value() picks a rule from the first byte, and
 * object() and array() call back into value() for their contents. String values are copied out,
 * but object keys stay views into the shared text or its store of decoded keys, so the root and
 * each object hold a share of it. A failure throws from wherever the cursor stands, so no partial
 * tree reaches the caller.
 */
#include "JsonValue.h"

#include "Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringView>
#include <QUtf8StringView>

#include <charconv>
#include <cmath>
#include <deque>

namespace quillmere {

namespace {

// Owns the bytes that key views point to; they must not change while a value of the parse holds
// them.
struct ParsedText
{
    QByteArray text;
    // Keys that had escapes, decoded to UTF-8. A deque does not move its elements as it grows, so
    // views of earlier keys stay valid.
    std::deque<QByteArray> unescapedKeys;
};

// Bounds the recursion, and so the stack used. The outermost value has depth 0, so 257 nested
// arrays pass if the innermost is empty, and a value inside that one is refused.
constexpr int maximumDepth = 256;

} // namespace

class JsonParser
{
public:
    explicit JsonParser(const std::shared_ptr<ParsedText> &text)
        : m_text(text)
        , m_p(text->text.constData())
        , m_end(text->text.constData() + text->text.size())
    {
    }

    JsonValue document()
    {
        JsonValue v = value(0);
        skipSpace();
        if (m_p != m_end)
            fail("text after the value");
        // An object root already holds the text; any other root takes its share here.
        if (!v.m_keep)
            v.m_keep = m_text;
        return v;
    }

private:
    // The offset counts bytes up to the cursor, which may be past the cause: a bad escape is found
    // after quoted() has consumed the whole string, so the offset is then just behind the closing
    // quote.
    [[noreturn]] void fail(const char *problem) const
    {
        const qsizetype offset = m_p - m_text->text.constData();
        throw JsonError::decoding(
            QStringLiteral("JSON at offset %1: %2").arg(offset).arg(QLatin1String(problem)));
    }

    void skipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // Only the word itself is matched. In "truex" the x is left over, and the caller refuses it
    // because it is neither a separator, a closing bracket nor the end.
    void literal(const char *word)
    {
        for (const char *w = word; *w; ++w, ++m_p) {
            if (m_p == m_end || *m_p != *w)
                fail("unknown literal");
        }
    }

    // Leaves the cursor just behind the value; white space after it is the caller's to skip.
    JsonValue value(int depth)
    {
        if (depth > maximumDepth)
            fail("nested too deeply");
        skipSpace();
        if (m_p == m_end)
            fail("value expected");
        JsonValue v;
        switch (*m_p) {
        case '{':
            object(v, depth);
            break;
        case '[':
            array(v, depth);
            break;
        case '"':
            v.m_type = JsonValue::Type::String;
            v.m_string = string();
            break;
        case 't':
            literal("true");
            v.m_type = JsonValue::Type::Bool;
            v.m_bool = true;
            break;
        case 'f':
            literal("false");
            v.m_type = JsonValue::Type::Bool;
            break;
        // A default JsonValue is already null, so only the spelling needs checking.
        case 'n':
            literal("null");
            break;
        // Any other byte ends up here too; number() refuses it unless it is a minus sign or a
        // digit.
        default:
            number(v);
        }
        return v;
    }

    // Pushes one key and then one value per member, so m_keys[i] names m_items[i]; member()
    // depends on that. Duplicate keys are all kept.
    void object(JsonValue &v, int depth)
    {
        v.m_type = JsonValue::Type::Object;
        // Its keys point into the text: a copy of this object must keep the text alive too.
        v.m_keep = m_text;
        ++m_p;
        skipSpace();
        // The empty object is accepted only here. After a comma the loop insists on a key, so
        // {"a":1,} fails.
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
            return;
        }
        while (true) {
            skipSpace();
            if (m_p == m_end || *m_p != '"')
                fail("key expected");
            v.m_keys.push_back(key());
            skipSpace();
            if (m_p == m_end || *m_p != ':')
                fail("':' expected");
            ++m_p;
            v.m_items.push_back(value(depth + 1));
            skipSpace();
            if (m_p == m_end)
                fail("'}' expected");
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p != '}')
                fail("'}' expected");
            ++m_p;
            return;
        }
    }

    void array(JsonValue &v, int depth)
    {
        v.m_type = JsonValue::Type::Array;
        ++m_p;
        skipSpace();
        // As with objects, only an empty array may close here: in [1,] the bracket after the comma
        // reaches value() and is refused.
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
            return;
        }
        while (true) {
            v.m_items.push_back(value(depth + 1));
            skipSpace();
            if (m_p == m_end)
                fail("']' expected");
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p != ']')
                fail("']' expected");
            ++m_p;
            return;
        }
    }

    // Checks the grammar by hand before converting, because from_chars alone would accept forms
    // JSON forbids, such as 01 or inf.
    void number(JsonValue &v)
    {
        const char *start = m_p;
        bool integral = true;
        if (m_p != m_end && *m_p == '-')
            ++m_p;
        if (m_p == m_end || !isDigit(*m_p))
            fail("invalid value");
        // A leading zero ends the whole part: 01 is read as 0, and the 1 is left for the caller to
        // refuse.
        if (*m_p == '0')
            ++m_p;
        else
            digits();
        if (m_p != m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                fail("digit expected");
            digits();
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                fail("digit expected");
            digits();
        }
        // A whole number too large for qint64 falls through to double: 9223372036854775807 stays
        // an Integer, 9223372036854775808 becomes a Double. 1.0 and 1e2 are Doubles as well, by
        // their spelling.
        if (integral) {
            qint64 n = 0;
            const auto r = std::from_chars(start, m_p, n);
            if (r.ec == std::errc() && r.ptr == m_p) {
                v.m_type = JsonValue::Type::Integer;
                v.m_integer = n;
                return;
            }
        }
        double d = 0;
        const auto r = std::from_chars(start, m_p, d);
        if (r.ec != std::errc() || r.ptr != m_p || !std::isfinite(d))
            fail("number out of range");
        v.m_type = JsonValue::Type::Double;
        v.m_double = d;
    }

    void digits()
    {
        while (m_p != m_end && isDigit(*m_p))
            ++m_p;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // The raw bytes between the quotes, and whether any escape needs decoding.
    std::pair<QByteArrayView, bool> quoted()
    {
        // Both callers have already seen the opening quote, so it is skipped unchecked.
        ++m_p;
        const char *start = m_p;
        bool escaped = false;
        while (true) {
            if (m_p == m_end)
                fail("unterminated string");
            const unsigned char c = uchar(*m_p);
            if (c == '"')
                break;
            if (c < 0x20)
                fail("control character in string");
            // The byte after a backslash is stepped over unread, so \" does not end the string.
            // This also promises unescape() that a backslash is never the last byte.
            if (c == '\\') {
                escaped = true;
                ++m_p;
                if (m_p == m_end)
                    fail("unterminated string");
            }
            ++m_p;
        }
        const QByteArrayView raw(start, m_p - start);
        ++m_p;
        // Checked once for the whole string, so the later fromUtf8() calls have nothing to
        // replace.
        if (!QUtf8StringView(raw).isValidUtf8())
            fail("invalid UTF-8");
        return { raw, escaped };
    }

    QString string()
    {
        const auto [raw, escaped] = quoted();
        if (!escaped)
            return QString::fromUtf8(raw);
        return unescape(raw);
    }

    // An unescaped key costs no copy. A decoded one is stored as UTF-8 as well, so member() can
    // compare bytes in both cases.
    QByteArrayView key()
    {
        const auto [raw, escaped] = quoted();
        if (!escaped)
            return raw;
        m_text->unescapedKeys.push_back(unescape(raw).toUtf8());
        return m_text->unescapedKeys.back();
    }

    // Copies the runs between backslashes whole. A backslash byte cannot occur inside a multi-byte
    // UTF-8 sequence, so no character is split.
    QString unescape(QByteArrayView raw)
    {
        QString out;
        // Enough for the result: no character or escape gives more UTF-16 units than it has bytes
        // here.
        out.reserve(raw.size());
        const char *p = raw.data();
        const char *end = p + raw.size();
        while (p != end) {
            const char *plain = p;
            while (p != end && *p != '\\')
                ++p;
            out += QString::fromUtf8(plain, p - plain);
            if (p == end)
                break;
            ++p; // the backslash; quoted() made sure a character follows
            switch (*p++) {
            case '"':
                out += u'"';
                break;
            case '\\':
                out += u'\\';
                break;
            case '/':
                out += u'/';
                break;
            case 'b':
                out += u'\b';
                break;
            case 'f':
                out += u'\f';
                break;
            case 'n':
                out += u'\n';
                break;
            case 'r':
                out += u'\r';
                break;
            case 't':
                out += u'\t';
                break;
            case 'u': {
                if (end - p < 4)
                    fail("short \\u escape");
                // Each digit shifts in four bits: 00e9 goes 0, 0, 0xe, 0xe9.
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i, ++p) {
                    const char c = *p;
                    unit <<= 4;
                    if (c >= '0' && c <= '9')
                        unit |= c - '0';
                    else if (c >= 'a' && c <= 'f')
                        unit |= c - 'a' + 10;
                    else if (c >= 'A' && c <= 'F')
                        unit |= c - 'A' + 10;
                    else
                        fail("invalid \\u escape");
                }
                out += QChar(unit);
                break;
            }
            default:
                fail("invalid escape");
            }
        }
        // A lone surrogate escape is no character: read it as U+FFFD, which is what the text
        // would be saved as, so that what is loaded is what is written back.
        for (qsizetype i = 0; i < out.size(); ++i) {
            // Steps over the low half too, or the next round would take it for a lone one.
            if (out.at(i).isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
                ++i;
            else if (out.at(i).isSurrogate())
                out[i] = QChar::ReplacementCharacter;
        }
        return out;
    }

    std::shared_ptr<ParsedText> m_text;
    // The next unread byte; m_end is one past the last, and must be compared before each read.
    const char *m_p;
    const char *m_end;
};

JsonValue JsonValue::parse(const QByteArray &text)
{
    auto parsed = std::make_shared<ParsedText>();
    parsed->text = text;
    return JsonParser(parsed).document();
}

// The array wrapper lets a bare string or number through, as QJsonDocument holds only an array or
// an object. The element is copied out before the temporary tree dies; an object in it keeps its
// own share of the text.
JsonValue JsonValue::fromQt(const QJsonValue &value)
{
    // Only small values take this road (tests, single records): go through the text form.
    QJsonArray wrapper{ value };
    return parse(QJsonDocument(wrapper).toJson(QJsonDocument::Compact)).items().front();
}

// Searches from the back, so {"a":1,"a":2} gives 2. The cost grows with the number of members, and
// a value that is not an object has no keys and gives null.
const JsonValue *JsonValue::member(QByteArrayView key) const
{
    for (std::size_t i = m_keys.size(); i-- > 0;) {
        if (m_keys[i] == key)
            return &m_items[i];
    }
    return nullptr;
}

} // namespace quillmere

/*
 * Reads and writes single settings in an INI file with text as the common form: string turns a
 * stored value into text, and the number and boolean readers parse that text. A setter first
 * compares the new value with the stored one and stops when they are equal; otherwise write stores
 * the text, syncs and announces the key through a process-wide hub. An instance joins the hub in
 * its constructor and passes on the keys of its own file as valueChanged, including those it wrote
 * itself.
 */
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QLocale>
#include <QVariant>

#include <cmath>
#include <limits>

namespace quillmere {

namespace {

// One per process: a write through any instance reaches every instance over the same file.
class UserDefaultsHub : public QObject
{
    Q_OBJECT

public:
    static UserDefaultsHub &instance()
    {
        // Built on first use and shared from then on; C++ makes this initialisation happen once
        // even when threads race for it.
        static UserDefaultsHub hub;
        return hub;
    }

signals:
    // The file's path and the key. Unnamed: moc's definition, included below, names them _t1, _t2.
    void changed(const QString &, const QString &);
};

// Gives scalar types their text and refuses the rest, so a value set as a typed bool or number
// elsewhere in the process parses like one loaded from the file.
std::optional<QString> textForm(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toString();
    default:
        // Lists, binary data and any other serialised type are not a single readable value.
        return std::nullopt;
    }
}

std::optional<double> finiteNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The shortest digits that read back as the same double: 0.1 is stored as "0.1", with no rounding
// tail, and setDouble can later compare for exact equality.
QString doubleText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// m_filePath is read from m_settings, so the header must keep declaring m_settings first: members
// are initialised in declaration order.
UserDefaults::UserDefaults(QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
          QStringLiteral("Quillmere"), QStringLiteral("Quillmere")))
    , m_filePath(m_settings->fileName())
{
    connectToHub();
}

UserDefaults::UserDefaults(const QString &iniFilePath, QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat))
    , m_filePath(m_settings->fileName())
{
    connectToHub();
}

UserDefaults::~UserDefaults() = default;

void UserDefaults::connectToHub()
{
    // Passing this as the context object ends the connection when the instance is destroyed, so
    // the lambda never runs on a dead object.
    connect(&UserDefaultsHub::instance(), &UserDefaultsHub::changed, this,
        [this](const QString &filePath, const QString &key) {
            if (filePath == m_filePath)
                emit valueChanged(key);
        });
}

QString UserDefaults::filePath() const
{
    return m_filePath;
}

bool UserDefaults::contains(const QString &key) const
{
    return m_settings->contains(key);
}

std::optional<QString> UserDefaults::string(const QString &key) const
{
    // An absent key is told apart from a stored empty text here: the first gives nothing, the
    // second gives "".
    if (!m_settings->contains(key))
        return std::nullopt;
    return textForm(m_settings->value(key));
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const
{
    const auto text = string(key);
    if (!text)
        return std::nullopt;
    return finiteNumber(*text);
}

std::optional<qint64> UserDefaults::integer(const QString &key) const
{
    const auto text = string(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Whole numbers are parsed directly first, because a double holds integers exactly only up to
    // 2^53: 9007199254740993 would come back as 9007199254740992.
    const qint64 exact = text->trimmed().toLongLong(&ok);
    if (ok)
        return exact;
    // Reached by forms such as "7.0" or "1e3", which are no integer literals but may still have an
    // integer value; "2.5" fails the trunc test below.
    const auto number = finiteNumber(*text);
    // 2^63 itself is out of range; everything below it converts exactly once it is integral.
    constexpr double limit = 9223372036854775808.0;
    if (!number || std::trunc(*number) != *number || *number >= limit || *number < -limit)
        return std::nullopt;
    return static_cast<qint64>(*number);
}

std::optional<bool> UserDefaults::boolean(const QString &key) const
{
    const auto text = string(key);
    if (!text)
        return std::nullopt;
    // Trimmed and lowercased once, so " Yes " matches as "yes"; the number test below uses the
    // same cleaned word.
    const QString word = text->trimmed().toLower();
    if (word == QLatin1String("true") || word == QLatin1String("yes"))
        return true;
    if (word == QLatin1String("false") || word == QLatin1String("no"))
        return false;
    if (const auto number = finiteNumber(word))
        return *number != 0;
    return std::nullopt;
}

void UserDefaults::setString(const QString &key, const QString &value)
{
    const QVariant stored = m_settings->value(key);
    // The type is compared as well as the text: a number 7 held as an int is rewritten when "7" is
    // set, leaving a string in its place.
    if (m_settings->contains(key) && stored.typeId() == QMetaType::QString
        && stored.toString() == value)
        return;
    write(key, value);
}

void UserDefaults::setDouble(const QString &key, double value)
{
    if (!std::isfinite(value))
        return;
    // An absent or unreadable value compares unequal to any number, so it is replaced. The setters
    // for integers and booleans rely on the same rule.
    if (doubleValue(key) == value)
        return;
    write(key, doubleText(value));
}

void UserDefaults::setInteger(const QString &key, qint64 value)
{
    // Compared by value and not by spelling: with "7.0" stored, setting 7 leaves the text alone.
    if (integer(key) == value)
        return;
    write(key, QString::number(value));
}

void UserDefaults::setBool(const QString &key, bool value)
{
    // A stored "1" or "yes" already counts as true, so setting true keeps that spelling and sends
    // no signal.
    if (boolean(key) == value)
        return;
    write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool UserDefaults::sync()
{
    m_settings->sync();
    // QSettings reports failures through its status and not by throwing, so the result is read
    // after the sync.
    return m_settings->status() == QSettings::NoError;
}

void UserDefaults::write(const QString &key, const QString &text)
{
    // Stored as text, so this process reads back exactly what the next one will.
    m_settings->setValue(key, text);
    // The value is set and synced before the signal goes out, so a listener that reads the key in
    // its handler gets the new value.
    m_settings->sync();
    emit UserDefaultsHub::instance().changed(m_filePath, key);
}

} // namespace quillmere

#include "UserDefaults.moc"

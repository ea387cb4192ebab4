#pragma once

#include <QObject>
#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace quillmere {

// The user's settings, one value per key, kept in an INI file.
//
// A fresh process reads every INI value back as text, while values written in this process would
// come back typed; so every read goes through the text form and both cases read alike. A value that
// cannot be read as the asked type (a word for a number, a list, "nan", "inf") reads as absent, and
// callers use their default. Defaults are never written.
//
// Every instance over the same file hears every write to it (valueChanged), so two views bound to
// one key stay in step. Writing the value already stored changes nothing and is silent.
class UserDefaults : public QObject
{
    Q_OBJECT

public:
    // The user's own store.
    explicit UserDefaults(QObject *parent = nullptr);
    // A store in the given INI file (tests, tools).
    explicit UserDefaults(const QString &iniFilePath, QObject *parent = nullptr);
    ~UserDefaults() override;

    QString filePath() const;

    // True when anything at all is stored under the key, readable or not.
    bool contains(const QString &key) const;

    // The stored text as is. A list or a binary value gives nothing.
    std::optional<QString> string(const QString &key) const;
    // A finite decimal number.
    std::optional<double> doubleValue(const QString &key) const;
    // A finite number with an exact integer value ("7", "7.0"; not "2.5").
    std::optional<qint64> integer(const QString &key) const;
    // "true"/"false" in any letter case, or a finite number (non-zero is true).
    std::optional<bool> boolean(const QString &key) const;

    void setString(const QString &key, const QString &value);
    // A non-finite value is dropped: it could never be read back.
    void setDouble(const QString &key, double value);
    void setInteger(const QString &key, qint64 value);
    void setBool(const QString &key, bool value);

    // Writes the pending values to disk now (writes already do; this is for callers that must
    // know).
    bool sync();

signals:
    void valueChanged(const QString &key);

private:
    void write(const QString &key, const QString &text);
    void connectToHub();

    std::unique_ptr<QSettings> m_settings;
    QString m_filePath;
};

} // namespace quillmere

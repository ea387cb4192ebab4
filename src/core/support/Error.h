#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace quillmere {

// Base of the typed errors; the description is the Chinese text shown to the user.
class Error : public std::exception
{
public:
    ~Error() override = default;
    virtual QString localizedDescription() const = 0;
    const char *what() const noexcept override;

private:
    mutable QByteArray m_what;
};

// A record could not be read from or written to JSON. Never shown as is: callers translate it.
class JsonError : public Error
{
public:
    enum class Kind { Decoding, Encoding };

    JsonError(Kind kind, QString detail);

    Kind kind() const { return m_kind; }
    const QString &detail() const { return m_detail; }
    QString localizedDescription() const override;

    static JsonError decoding(const QString &detail) { return JsonError(Kind::Decoding, detail); }
    static JsonError encoding(const QString &detail) { return JsonError(Kind::Encoding, detail); }

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace quillmere

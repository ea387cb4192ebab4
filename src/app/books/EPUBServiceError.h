#pragma once

#include "Error.h"

#include <QString>

namespace quillmere {

// Why an EPUB could not be opened. The payload is for diagnosis and never shown.
class EPUBServiceError : public Error
{
public:
    enum class Kind { assetFailed, openFailed, invalidURL };

    static EPUBServiceError assetFailed(QString payload)
    {
        return EPUBServiceError(Kind::assetFailed, std::move(payload));
    }
    static EPUBServiceError openFailed(QString payload)
    {
        return EPUBServiceError(Kind::openFailed, std::move(payload));
    }
    static EPUBServiceError invalidURL() { return EPUBServiceError(Kind::invalidURL, QString()); }

    Kind kind() const { return m_kind; }
    const QString &payload() const { return m_payload; }
    QString localizedDescription() const override;

private:
    EPUBServiceError(Kind kind, QString payload);

    Kind m_kind;
    QString m_payload;
};

} // namespace quillmere

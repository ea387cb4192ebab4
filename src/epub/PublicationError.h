#pragma once

#include "Error.h"

#include <QString>

namespace quillmere {

// Why a publication or one of its resources could not be read. The detail is for diagnosis only.
class PublicationError : public Error
{
public:
    enum class Kind {
        unreadable, // not a readable zip archive
        invalid, // a zip, but no usable publication inside
        protectedContent, // encrypted or licensed content we cannot open
        refused // an entry that is missing, too large, damaged or outside the container
    };

    PublicationError(Kind kind, QString detail);

    Kind kind() const { return m_kind; }
    const QString &detail() const { return m_detail; }
    QString localizedDescription() const override;

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace quillmere

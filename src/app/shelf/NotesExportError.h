#pragma once

#include "Error.h"

#include <QString>

namespace quillmere {

// The notes export could not prepare its folder or write or copy its file.
class NotesExportError : public Error
{
public:
    enum class Kind { folderUnavailable, folderUnsafe, writeFailed, copyFailed };

    NotesExportError(Kind kind, QString detail);

    Kind kind() const { return m_kind; }
    QString localizedDescription() const override;

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace quillmere

#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace quillmere {

// The 36-character hyphenated form, upper case, as stored in JSON and file names.
QString uuidText(const QUuid &uuid);

// Strict parse of the 8-4-4-4-12 form (either letter case, no braces, no spaces).
std::optional<QUuid> parseUuidText(const QString &text);

} // namespace quillmere

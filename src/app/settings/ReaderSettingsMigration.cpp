#include "ReaderSettingsMigration.h"

#include "BookFormat.h"
#include "UserDefaults.h"

namespace quillmere {

void ReaderSettingsMigration::run(UserDefaults &defaults)
{
    const auto legacy = defaults.string(QStringLiteral("reader.theme"));
    if (!legacy)
        return;
    // Copied unchanged: a value that names no theme still reaches the readers, which show paper.
    for (BookFormat format : { BookFormat::txt, BookFormat::epub }) {
        const QString key = QStringLiteral("reader.theme.") + format.rawValue();
        if (!defaults.contains(key))
            defaults.setString(key, *legacy);
    }
}

} // namespace quillmere

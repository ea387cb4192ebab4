#include "StoreBaseFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace quillmere {

StoreBaseFolders StoreBaseFolders::standard()
{
    QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A private library must not land in a folder other users can write to.
    if (support.isEmpty())
        support = QDir::homePath() + QStringLiteral("/.local/share");
    if (documents.isEmpty())
        documents = QDir::homePath() + QStringLiteral("/Documents");
    return { support, documents };
}

} // namespace quillmere

#include "StoreLocation.h"

#include "Book.h"
#include "Error.h"
#include "StoreFileOperations.h"
#include "UuidText.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <sys/stat.h>

namespace quillmere {

namespace {

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Anything at all, a dangling symbolic link included.
bool somethingAt(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isWorthMoving(const QString &olderIndex)
{
    // Opening a FIFO for reading would wait for a writer forever.
    std::error_code error;
    if (!std::filesystem::is_regular_file(QFile::encodeName(olderIndex).toStdString(), error))
        return false;
    QFile file(olderIndex);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    try {
        Book::decodeList(bytes);
    } catch (const Error &) {
        return false;
    }
    return true;
}

} // namespace

LibraryLocation StoreLocation::choose(const StoreBaseFolders &bases)
{
    return choose(bases, StoreFileOperations::standard());
}

LibraryLocation StoreLocation::choose(
    const StoreBaseFolders &bases, StoreFileOperations &operations)
{
    const QString indexName = QStringLiteral("library.json");
    const QString booksName = QStringLiteral("Books");
    const QString newRoot = joined(bases.applicationSupport, QStringLiteral("Quillmere"));
    const LibraryLocation current{ newRoot, joined(newRoot, indexName), joined(newRoot, booksName),
        false };
    const LibraryLocation older{ bases.applicationSupport,
        joined(bases.applicationSupport, indexName), joined(bases.documents, booksName), true };

    if (!QFileInfo::exists(older.indexFile) || QFileInfo::exists(current.indexFile))
        return current;
    // The data folder is shared by every program: a "library.json" there is ours only when it
    // reads as a book list and the older books folder is there beside it.
    if (!QFileInfo(older.booksFolder).isDir() || !isWorthMoving(older.indexFile))
        return current;

    const QString staging
        = joined(bases.applicationSupport, stagingPrefix() + uuidText(QUuid::createUuid()));
    if (somethingAt(newRoot))
        return older;
    const bool moved = operations.createFolder(staging)
        && operations.copyFolder(older.booksFolder, joined(staging, booksName))
        && operations.copyFile(older.indexFile, joined(staging, indexName))
        && operations.moveFolderNoReplace(staging, newRoot);
    if (moved)
        return current;
    operations.removeFolder(staging);
    return older;
}

} // namespace quillmere

#pragma once

#include "LibraryLocation.h"
#include "StoreBaseFolders.h"

namespace quillmere {

class StoreFileOperations;

// Chooses where the library lives. Earlier versions kept the index in the data folder and the
// books in Documents/Books; the first start that finds only that layout copies it once, through
// a staging folder, into the data folder's "Quillmere". The older files are only ever read, and
// only an index that decodes as a book list with the older books folder beside it counts as
// that layout: anything else in the shared data folder belongs to another program.
class StoreLocation
{
public:
    StoreLocation() = delete;

    // Never fails: a failed move keeps the run on the older layout, and the next start retries.
    static LibraryLocation choose(const StoreBaseFolders &bases);
    static LibraryLocation choose(const StoreBaseFolders &bases, StoreFileOperations &operations);

    static QString stagingPrefix() { return QStringLiteral("Quillmere-migrating-"); }
};

} // namespace quillmere

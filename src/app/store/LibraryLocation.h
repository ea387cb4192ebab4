#pragma once

#include <QString>

namespace quillmere {

// Where this run keeps its library: the index file and the folder of book copies and covers.
struct LibraryLocation
{
    QString rootFolder;
    QString indexFile;
    QString booksFolder;
    // The earlier layout, with the books in the user's Documents folder.
    bool usesOlderLayout = false;

    // The older books folder belongs to the user: nothing in it is ever removed as an orphan.
    bool allowsOrphanCleanup() const { return !usesOlderLayout; }
};

} // namespace quillmere

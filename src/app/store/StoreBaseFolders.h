#pragma once

#include <QString>

namespace quillmere {

// The two user folders the library's places are built from.
struct StoreBaseFolders
{
    QString applicationSupport; // per-user data folder (~/.local/share)
    QString documents; // the user's Documents folder

    // The user's folders; never a shared temporary folder.
    static StoreBaseFolders standard();
};

} // namespace quillmere

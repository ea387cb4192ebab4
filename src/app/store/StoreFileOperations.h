#pragma once

#include <QString>

namespace quillmere {

// The file steps of moving an older library, one virtual call each so a test can fail any one.
class StoreFileOperations
{
public:
    virtual ~StoreFileOperations() = default;

    // Creates the folder and any missing parents.
    virtual bool createFolder(const QString &path);
    // Copies a folder with everything in it into a new folder; a symbolic link at the top is
    // followed, links inside are copied as links; a FIFO, socket or device fails the copy.
    virtual bool copyFolder(const QString &from, const QString &to);
    virtual bool copyFile(const QString &from, const QString &to);
    // Renames a folder; fails, leaving both alone, when anything exists at the target.
    virtual bool moveFolderNoReplace(const QString &from, const QString &to);
    // Removes a folder and everything in it, ignoring failures.
    virtual void removeFolder(const QString &path);

    static StoreFileOperations &standard();
};

} // namespace quillmere

#pragma once

#include <QString>

namespace quillmere {

// The extension of a file name's last component as Foundation reads it: none for ".txt",
// "a.", names starting with "..", or an extension holding a space.
QString pathExtension(const QString &path);

// The last component without that extension.
QString deletingPathExtension(const QString &fileName);

// The last component of a path ("a/b.txt" gives "b.txt"); trailing slashes ignored.
QString lastPathComponent(const QString &path);

// A stored file name that may be joined to a folder: one plain component.
bool isPlainFileName(const QString &name);

} // namespace quillmere

#pragma once

#include <QDateTime>
#include <QString>

namespace quillmere {

// Where and how the library's notes export is written. Everything throws NotesExportError.
namespace NotesExport {

// "墨舟-笔记与书签-yyyyMMdd-HHmm.md": Gregorian calendar, Western digits, 24-hour clock,
// in the machine's time zone.
QString fileName(const QDateTime &exportedAt);

// The per-user base: the runtime folder, else the cache folder.
QString defaultBaseFolder();

// "<base>/QuillmereExports", created with mode 0700; refused when it is a symbolic link, not a
// folder, or owned by another user. A folder of ours with a wider mode is narrowed.
QString prepareFolder(const QString &baseFolder);

// Writes the UTF-8 text atomically, replacing a file of the same name; returns its path.
QString write(const QString &folder, const QString &fileName, const QString &markdown);

// Copies the export where the user chose, atomically replacing what is there.
void copy(const QString &source, const QString &target);

} // namespace NotesExport

} // namespace quillmere

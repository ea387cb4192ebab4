/*
 * Splits paths purely as text; pathExtension() and deletingPathExtension() share the same two
 * helpers, so they agree on where a name divides.
 */
#include "PathExtension.h"

namespace quillmere {

QString lastPathComponent(const QString &path)
{
    qsizetype end = path.size();
    // Keeps the first character, so "//" becomes "/" and not an empty name.
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    const QString trimmed = path.left(end);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    if (slash < 0 || trimmed == QStringLiteral("/"))
        return trimmed;
    return trimmed.mid(slash + 1);
}

// Index of the dot before the extension, or -1 for none. Only the last dot counts: "a.tar.gz"
// gives 5, so the extension is "gz".
static qsizetype extensionDot(const QString &name)
{
    if (name.startsWith(QStringLiteral("..")))
        return -1;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return -1;
    for (qsizetype i = dot + 1; i < name.size(); ++i) {
        if (name.at(i).isSpace())
            return -1;
    }
    return dot;
}

QString pathExtension(const QString &path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString deletingPathExtension(const QString &fileName)
{
    const QString name = lastPathComponent(fileName);
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

// A NUL is refused because C file calls would end the name there.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(u'/') && !name.contains(QChar(0));
}

} // namespace quillmere

/*
 * Turns names and references into the one form under which archive entries are looked up.
 * References are split, decoded and joined to the folder of the entry they stand in, and the
 * result passes through the same normalisation as the archive's own names, so the two can be
 * compared as plain strings.
 */
#include "EntryPath.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

namespace quillmere::entrypath {

// Whether every component of a relative name is a plain one, as in nearly every book.
static bool isPlain(const QString &name)
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype slash = name.indexOf(u'/', start);
        const QStringView component
            = QStringView(name).mid(start, slash < 0 ? name.size() - start : slash - start);
        if (component.isEmpty() || component == u"." || component == u"..")
            return false;
        if (slash < 0)
            return true;
        start = slash + 1;
    }
}

// Names that are already plain are returned as they are, without splitting. Otherwise ".." removes
// the component before it and fails when none is left: "a/../b" gives "b", but "a/../../b" gives
// nothing.
std::optional<QString> normalized(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(QChar(0)))
        return std::nullopt;
    if (isPlain(name))
        return name;
    QStringList parts;
    const QStringList components = name.split(u'/');
    for (const QString &component : components) {
        if (component.isEmpty() || component == u".")
            continue;
        if (component == u"..") {
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
            continue;
        }
        parts.append(component);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u'/');
}

QString folder(const QString &entryName)
{
    const qsizetype slash = entryName.lastIndexOf(u'/');
    return slash < 0 ? QString() : entryName.left(slash + 1);
}

static bool hasScheme(const QString &reference)
{
    // RFC 3986: a scheme is a letter followed by letters, digits, "+", "-" or "." before ":".
    for (qsizetype i = 0; i < reference.size(); ++i) {
        const QChar c = reference.at(i);
        // A colon counts only if nothing but scheme characters came before it, so "a/b:c" is a
        // path: the slash ends the scan first.
        if (c == u':')
            return i > 0;
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return false;
}

std::optional<Resolved> resolve(const QString &base, const QString &reference)
{
    if (hasScheme(reference) || reference.startsWith(u"//"))
        return std::nullopt;
    QString path = reference;
    QString fragment;
    // The fragment is cut before the query because a "?" after "#" belongs to the fragment.
    const qsizetype hash = path.indexOf(u'#');
    if (hash >= 0) {
        fragment = path.mid(hash + 1);
        path.truncate(hash);
    }
    const qsizetype query = path.indexOf(u'?');
    if (query >= 0)
        path.truncate(query);
    // Decoding waits until the path is cut, so "a%23b.xhtml" names the file "a#b.xhtml" and has no
    // fragment. It comes before normalising, so an encoded ".." is resolved too.
    const QString decoded = path.contains(u'%') ? QUrl::fromPercentEncoding(path.toUtf8()) : path;
    QString joined;
    // A bare "#p12" points into the base entry itself.
    if (decoded.isEmpty())
        joined = base;
    else if (decoded.startsWith(u'/'))
        joined = decoded.mid(1);
    else
        joined = folder(base) + decoded;
    const std::optional<QString> entry = normalized(joined);
    if (!entry)
        return std::nullopt;
    return Resolved{ *entry, fragment };
}

QString href(const QString &entryName)
{
    return QString::fromLatin1(entryName.toUtf8().toPercentEncoding("/"));
}

std::optional<QString> entryForHref(const QString &href)
{
    // With an empty base, an empty href or a lone fragment gives nothing.
    const std::optional<Resolved> resolved = resolve(QString(), href);
    if (!resolved)
        return std::nullopt;
    return resolved->entry;
}

} // namespace quillmere::entrypath

/*
 * Holds the files of one import pick and the encodings chosen for its text files. setPaths
 * replaces the pick and drops earlier choices; setEncoding then adds or removes a choice, and the
 * lists and lookups are computed from these two members on demand. Whether a file counts as text
 * is decided by its extension alone, without opening it.
 */
#include "ImportSelections.h"

#include "BookFormat.h"
#include "PathExtension.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace quillmere {

ImportSelections::ImportSelections(QObject *parent)
    : QObject(parent)
{
}

void ImportSelections::setPaths(const QStringList &paths)
{
    // Setting the same paths again is silent only when no choice was made; otherwise it still
    // clears the choices.
    if (paths == m_paths && m_selections.isEmpty())
        return;
    m_paths = paths;
    m_selections.clear();
    // Both members are updated before either signal, so a handler never sees new paths with old
    // choices.
    emit pathsChanged();
    emit selectionsChanged();
}

bool ImportSelections::isTextFile(const QString &path)
{
    const auto format = BookFormat::fromFileExtension(pathExtension(path));
    return format && *format == BookFormat::txt;
}

QStringList ImportSelections::textPaths() const
{
    QStringList result;
    for (const QString &p : m_paths) {
        if (isTextFile(p))
            result << p;
    }
    return result;
}

// The complement of textPaths: a path lands in exactly one of the two lists, and both keep the
// order of the pick. Files of unknown format belong here.
QStringList ImportSelections::otherPaths() const
{
    QStringList result;
    for (const QString &p : m_paths) {
        if (!isTextFile(p))
            result << p;
    }
    return result;
}

QVariantList ImportSelections::encodingOptions()
{
    QVariantList options;
    // The empty value matches what encoding returns for a file without an entry, so the view can
    // find the current option by comparing values.
    options << QVariantMap{ { QStringLiteral("value"), QString() },
        { QStringLiteral("text"), QCoreApplication::translate("ImportOptionsSheet", "自动检测") } };
    for (const TextEncoding e : TextEncoding::allCases()) {
        options << QVariantMap{ { QStringLiteral("value"), e.rawValue() },
            { QStringLiteral("text"), e.displayName() } };
    }
    return options;
}

QString ImportSelections::encoding(const QString &path) const
{
    const auto it = m_selections.constFind(path);
    return it == m_selections.constEnd() ? QString() : it->rawValue();
}

void ImportSelections::setEncoding(const QString &path, const QString &rawValue)
{
    // Choices are limited to text files of the current pick, so a late call for a file from an
    // earlier pick adds nothing.
    if (!isTextFile(path) || !m_paths.contains(path))
        return;
    const auto encoding = TextEncoding::fromRawValue(rawValue);
    if (encoding)
        m_selections.insert(path, *encoding);
    else
        m_selections.remove(path);
    emit selectionsChanged();
}

QString ImportSelections::fileName(const QString &path)
{
    return lastPathComponent(path);
}

} // namespace quillmere

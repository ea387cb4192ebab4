/*
 * Offers the typefaces to callers that hold only the stored text. The lookups convert it with
 * fromStoredValue() first, so an unknown name behaves as system throughout. Nothing is cached, and
 * textFont() looks for installed families on every call.
 */
#include "ReaderFontFacesObject.h"

#include "ReaderFontFace.h"

namespace quillmere {

QStringList ReaderFontFacesObject::allCases() const
{
    QStringList values;
    for (ReaderFontFace face : ReaderFontFace::allCases())
        values << face.rawValue();
    return values;
}

QString ReaderFontFacesObject::resolved(const QString &storedValue) const
{
    return ReaderFontFace::fromStoredValue(storedValue).rawValue();
}

QString ReaderFontFacesObject::title(const QString &storedValue) const
{
    return ReaderFontFace::fromStoredValue(storedValue).title();
}

QFont ReaderFontFacesObject::textFont(const QString &storedValue, double size) const
{
    return ReaderFontFace::fromStoredValue(storedValue).textFont(size);
}

QFont ReaderFontFacesObject::previewFont(const QString &storedValue, double size) const
{
    return ReaderFontFace::fromStoredValue(storedValue).previewFont(size);
}

QFont ReaderFontFacesObject::uiFont(double size, bool bold) const
{
    // Independent of the chosen typeface: interface text stays in the system sans font.
    QFont font = ReaderFontFace::systemSansFont(size);
    font.setBold(bold);
    return font;
}

} // namespace quillmere

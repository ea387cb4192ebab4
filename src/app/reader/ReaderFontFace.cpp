/*
 * Maps a stored typeface name to a font that can be drawn. A name becomes a face, the face lists
 * its families in order of preference, and the first installed one is used; if there is none, a
 * system serif or sans font takes its place. Each font is built by fontOfFamily(), so the pixel
 * size is limited in one place.
 */
#include "ReaderFontFace.h"

#include <QCoreApplication>
#include <QFontDatabase>

#include <cmath>

namespace quillmere {

namespace {

const QString serifFamily = QStringLiteral("Noto Serif CJK SC");
const QString sansFamily = QStringLiteral("Noto Sans CJK SC");

// Beyond this no screen shows a glyph whole; it also keeps the conversion to int defined.
constexpr double largestPixelSize = 4096;

QFont fontOfFamily(const QString &family, QFont::StyleHint hint, double size)
{
    QFont font;
    font.setFamilies({ family });
    // The hint guides Qt's choice of a substitute when the named family is not installed.
    font.setStyleHint(hint);
    font.setPixelSize(ReaderFontFace::pixelSize(size));
    return font;
}

} // namespace

std::optional<ReaderFontFace> ReaderFontFace::fromRawValue(const QString &rawValue)
{
    // Compares against rawValue() of each face, so the stored names are spelled in one place only.
    for (ReaderFontFace face : allCases()) {
        if (face.rawValue() == rawValue)
            return face;
    }
    return std::nullopt;
}

ReaderFontFace ReaderFontFace::fromStoredValue(const QString &storedValue)
{
    return fromRawValue(storedValue).value_or(system);
}

QString ReaderFontFace::rawValue() const
{
    switch (m_value) {
    case system:
        return QStringLiteral("system");
    case songti:
        return QStringLiteral("songti");
    case heiti:
        return QStringLiteral("heiti");
    case kaiti:
        return QStringLiteral("kaiti");
    }
    return {};
}

QString ReaderFontFace::title() const
{
    switch (m_value) {
    case system:
        return QCoreApplication::translate("ReaderFontFace", "默认");
    case songti:
        return QCoreApplication::translate("ReaderFontFace", "宋体");
    case heiti:
        return QCoreApplication::translate("ReaderFontFace", "黑体");
    case kaiti:
        return QCoreApplication::translate("ReaderFontFace", "楷体");
    }
    return {};
}

QStringList ReaderFontFace::familyNames() const
{
    switch (m_value) {
    case system:
        return {};
    case songti:
        return { serifFamily, QStringLiteral("AR PL UMing CN") };
    case heiti:
        return { sansFamily, QStringLiteral("WenQuanYi Zen Hei") };
    case kaiti:
        return { QStringLiteral("LXGW WenKai"), QStringLiteral("AR PL UKai CN") };
    }
    return {};
}

std::optional<QString> ReaderFontFace::firstInstalledFamily(const FamilyCheck &isInstalled) const
{
    // For kaiti with only "AR PL UKai CN" installed, the first check fails and the second family
    // is returned.
    for (const QString &family : familyNames()) {
        if (isInstalled(family))
            return family;
    }
    return std::nullopt;
}

QFont ReaderFontFace::textFont(double size, const FamilyCheck &isInstalled) const
{
    if (m_value == system)
        return systemSerifFont(size);
    const QFont::StyleHint hint = m_value == heiti ? QFont::SansSerif : QFont::Serif;
    if (const auto family = firstInstalledFamily(isInstalled))
        return fontOfFamily(*family, hint, size);
    // None of the face's families is installed; heiti stays sans, while songti and kaiti end in
    // the serif font.
    return m_value == heiti ? systemSansFont(size) : systemSerifFont(size);
}

QFont ReaderFontFace::previewFont(double size, const FamilyCheck &isInstalled) const
{
    // Skips the installed check that textFont() makes: with only "WenQuanYi Zen Hei" present, the
    // book text uses that family and the preview does not.
    if (m_value == heiti)
        return systemSansFont(size);
    return textFont(size, isInstalled);
}

QFont ReaderFontFace::systemSerifFont(double size)
{
    return fontOfFamily(serifFamily, QFont::Serif, size);
}

QFont ReaderFontFace::systemSansFont(double size)
{
    return fontOfFamily(sansFamily, QFont::SansSerif, size);
}

int ReaderFontFace::pixelSize(double size)
{
    if (!std::isfinite(size) || size < 1)
        return 1;
    // Rounds to the nearest pixel, halves upward: 17.5 gives 18, and 10000 is cut to 4096.
    return int(std::lround(std::min(size, largestPixelSize)));
}

bool ReaderFontFace::installedFamily(const QString &family)
{
    // QFontDatabase needs a QGuiApplication, so code running without one must pass its own check
    // to the font methods.
    return QFontDatabase::hasFamily(family);
}

} // namespace quillmere

#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillmere {

// The typeface of the text reader: the system serif face or a Song, Hei or Kai face. A face
// whose families are missing ends in a system font, so every face yields a usable font.
//
// Every font names a Simplified-Chinese family first: the unnamed system fonts draw Chinese with
// Japanese glyph shapes in some locales.
class ReaderFontFace
{
public:
    enum Value : quint8 { system, songti, heiti, kaiti };

    using FamilyCheck = std::function<bool(const QString &family)>;

    constexpr ReaderFontFace(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    // Exact, case-sensitive; no trimming.
    static std::optional<ReaderFontFace> fromRawValue(const QString &rawValue);
    // What the readers use for a stored value: the named face, else system.
    static ReaderFontFace fromStoredValue(const QString &storedValue);
    // In the order of the face picker.
    static QList<ReaderFontFace> allCases() { return { system, songti, heiti, kaiti }; }

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;

    // The installed families tried, in order; none for system.
    QStringList familyNames() const;

    // The font the text view lays the book out with.
    QFont textFont(double size, const FamilyCheck &isInstalled = installedFamily) const;
    // The font of the settings preview: Hei shows in the system sans font there.
    QFont previewFont(double size, const FamilyCheck &isInstalled = installedFamily) const;

    static QFont systemSerifFont(double size);
    static QFont systemSansFont(double size);
    // Sizes are logical pixels; a size of zero or less, or not finite, still gives 1.
    static int pixelSize(double size);
    static bool installedFamily(const QString &family);

private:
    std::optional<QString> firstInstalledFamily(const FamilyCheck &isInstalled) const;

    Value m_value;
};

} // namespace quillmere

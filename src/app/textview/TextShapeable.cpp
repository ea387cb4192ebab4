#include "TextShapeable.h"

#include <QFontDatabase>
#include <QStringList>

#include <array>

namespace quillmere {

namespace {

// The scripts Qt only draws through a font's own shaping tables, with their writing systems.
constexpr std::array<std::pair<QChar::Script, QFontDatabase::WritingSystem>, 14> shapedScripts{ {
    { QChar::Script_Syriac, QFontDatabase::Syriac },
    { QChar::Script_Thaana, QFontDatabase::Thaana },
    { QChar::Script_Devanagari, QFontDatabase::Devanagari },
    { QChar::Script_Bengali, QFontDatabase::Bengali },
    { QChar::Script_Gurmukhi, QFontDatabase::Gurmukhi },
    { QChar::Script_Gujarati, QFontDatabase::Gujarati },
    { QChar::Script_Oriya, QFontDatabase::Oriya },
    { QChar::Script_Tamil, QFontDatabase::Tamil },
    { QChar::Script_Telugu, QFontDatabase::Telugu },
    { QChar::Script_Kannada, QFontDatabase::Kannada },
    { QChar::Script_Malayalam, QFontDatabase::Malayalam },
    { QChar::Script_Sinhala, QFontDatabase::Sinhala },
    { QChar::Script_Khmer, QFontDatabase::Khmer },
    { QChar::Script_Nko, QFontDatabase::Nko },
} };

// Units that may begin a character of one of those scripts: their blocks and surrogates.
bool mayNeedShaping(char16_t c)
{
    return c >= 0x0700
        && (c < 0x0E00 || (c >= 0x1780 && c < 0x1A00) || (c >= 0xA800 && c < 0xA900)
            || QChar::isHighSurrogate(c));
}

bool isUnshapeable(char32_t c)
{
    // Asked once, on the first such character: most books never ask.
    static const std::array<bool, QChar::ScriptCount> missing = [] {
        std::array<bool, QChar::ScriptCount> result{};
        for (const auto &[script, writingSystem] : shapedScripts)
            result[script] = QFontDatabase::families(writingSystem).isEmpty();
        return result;
    }();
    const QChar::Script script = QChar::script(c);
    return script < QChar::ScriptCount && missing[script];
}

} // namespace

QString shapeableText(QString text)
{
    const qsizetype n = text.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        if (!mayNeedShaping(units[i]))
            continue;
        const bool pair
            = QChar::isHighSurrogate(units[i]) && i + 1 < n && QChar::isLowSurrogate(units[i + 1]);
        const char32_t c = pair ? QChar::surrogateToUcs4(units[i], units[i + 1]) : units[i];
        if (!isUnshapeable(c)) {
            i += pair ? 1 : 0;
            continue;
        }
        text[i] = QChar(0xFFFD);
        if (pair)
            text[++i] = QChar(0x2060); // a word joiner keeps the pair's second unit unbreakable
        units = reinterpret_cast<const char16_t *>(text.constData());
    }
    return text;
}

} // namespace quillmere

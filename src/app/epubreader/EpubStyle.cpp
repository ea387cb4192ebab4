#include "EpubStyle.h"

#include "PageComposer.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

EpubPreferences EpubStyle::preferences() const
{
    EpubPreferences result;
    result.backgroundColor = theme.backgroundColor();
    result.textColor = theme.textColor();
    const double scale = fontSize / 20;
    result.fontScale = std::isnan(scale) ? 0.1 : std::max(0.1, scale);
    result.lineHeight = lineHeight;
    result.scroll = true;
    return result;
}

QVariantMap EpubStyle::cssVariables(const EpubPreferences &preferences)
{
    QVariantMap variables;
    variables.insert(
        QStringLiteral("--quillmere-background"), preferences.backgroundColor.name(QColor::HexRgb));
    variables.insert(
        QStringLiteral("--quillmere-text"), preferences.textColor.name(QColor::HexRgb));
    const double scale = std::isfinite(preferences.fontScale) ? preferences.fontScale : 1;
    variables.insert(QStringLiteral("--quillmere-font-size"),
        QString::number(scale * 100, 'g', 6) + QLatin1Char('%'));
    // The publisher's fixed sizes are served multiplied by this (see PageComposer).
    variables.insert(
        QString::fromLatin1(PageComposer::fontScaleProperty), QString::number(scale, 'g', 6));
    // An unusable line height leaves the publisher's own.
    variables.insert(QStringLiteral("--quillmere-line-height"),
        std::isfinite(preferences.lineHeight) && preferences.lineHeight > 0
            ? QString::number(preferences.lineHeight, 'g', 6)
            : QStringLiteral("normal"));
    return variables;
}

QByteArray EpubStyle::styleSheet(const EpubPreferences &preferences)
{
    QByteArray css = ":root{";
    const QVariantMap variables = cssVariables(preferences);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        css += it.key().toUtf8() + ':' + it.value().toString().toUtf8() + ';';
    css += "}"
           // The theme wins over the publisher; the size is the root's unless the publisher
           // sets one for the root (served scaled); the family only where it names none, so
           // Chinese is drawn with simplified shapes.
           "html{background-color:var(--quillmere-background)!important;"
           "color:var(--quillmere-text)!important;"
           "font-size:var(--quillmere-font-size);"
           "font-family:'Noto Serif CJK SC','AR PL UMing CN',serif;"
           "padding:62px 0!important;margin:0!important;box-sizing:border-box;}"
           "@media (max-width:599px){html{padding:34px 0!important;}}"
           // A readable measure, centred, in the direction the text runs.
           "body{background:transparent!important;color:inherit!important;"
           "line-height:var(--quillmere-line-height)!important;"
           "box-sizing:content-box!important;max-inline-size:40em!important;"
           "margin-inline:auto!important;padding-inline:24px!important;}"
           "body *:not(a){color:inherit!important;background-color:transparent!important;"
           "line-height:inherit!important;}"
           "img,svg,video{max-width:100%;height:auto;}"
           "::selection{background:rgba(46,112,94,0.3);}";
    return css;
}

} // namespace quillmere

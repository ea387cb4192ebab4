#pragma once

#include <QFont>
#include <QString>

namespace quillmere {

// Everything the line breaks and line heights depend on. Colours are not here: they repaint.
struct TextLineStyle
{
    QString fontFamily = QStringLiteral("Noto Serif CJK SC");
    int fontPixelSize = 20;
    qreal textWidth = 0;
    qreal firstLineIndent = 0;
    qreal lineSpacing = 0;
    qreal paragraphSpacing = 0;

    // Each thread builds its own font from this; fonts are never shared across threads.
    QFont makeFont() const
    {
        QFont font(fontFamily);
        font.setPixelSize(fontPixelSize > 0 ? fontPixelSize : 1);
        font.setStyleStrategy(QFont::PreferNoShaping);
        return font;
    }

    bool operator==(const TextLineStyle &other) const = default;
};

} // namespace quillmere

#pragma once

#include <QColor>
#include <QList>
#include <QUuid>

#include <utility>

namespace quillmere {

class Book;

// The application's own colours and the palettes of generated book covers.
class AppTheme
{
public:
    AppTheme() = delete;

    static QColor accent();
    // The accent as small text over the theme's own surfaces: on the dark ones the accent itself
    // is too dim to read (2.5:1), so a lighter one of the same hue.
    static QColor accentText(bool dark);
    // Screen and card backgrounds follow the dark appearance.
    static QColor background(bool dark);
    static QColor card(bool dark);

    using Palette = std::pair<QColor, QColor>; // darker first: top-leading, then bottom-trailing
    static const QList<Palette> &coverPalettes();

    // Depends on the identifier only, so a book keeps its colours across launches and renames.
    static int coverPaletteIndex(const QUuid &bookID);
    static Palette coverPalette(const QUuid &bookID);
    static Palette coverPalette(const Book &book);
};

} // namespace quillmere

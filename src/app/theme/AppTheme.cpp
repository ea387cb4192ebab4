/*
 * Keeps the application's colours in function-local statics, built on the first call and shared
 * afterwards, and derives a book's cover colours from its identifier. The caller passes the dark
 * flag each time, so nothing here remembers the appearance. A cover lookup goes from book to
 * identifier, to an index, to a palette.
 */
#include "AppTheme.h"

#include "Book.h"
#include "UuidText.h"

namespace quillmere {

namespace {

QColor rgb(float red, float green, float blue)
{
    return QColor::fromRgbF(red, green, blue);
}

} // namespace

QColor AppTheme::accent()
{
    static const QColor color = rgb(0.18f, 0.44f, 0.37f);
    return color;
}

QColor AppTheme::accentText(bool dark)
{
    static const QColor darkColor = rgb(0.40f, 0.70f, 0.60f);
    return dark ? darkColor : accent();
}

QColor AppTheme::background(bool dark)
{
    static const QColor darkColor = rgb(0.07f, 0.07f, 0.065f);
    static const QColor lightColor = rgb(0.965f, 0.945f, 0.905f);
    return dark ? darkColor : lightColor;
}

QColor AppTheme::card(bool dark)
{
    static const QColor darkColor = rgb(0.13f, 0.13f, 0.12f);
    static const QColor lightColor = rgb(1.0f, 0.995f, 0.98f);
    return dark ? darkColor : lightColor;
}

const QList<AppTheme::Palette> &AppTheme::coverPalettes()
{
    // Order and count both decide a book's colours, since the index is a remainder by this list's
    // size: adding, removing or moving an entry recolours books.
    static const QList<Palette> palettes = {
        { rgb(0.16f, 0.40f, 0.33f), rgb(0.34f, 0.60f, 0.48f) },
        { rgb(0.62f, 0.33f, 0.21f), rgb(0.82f, 0.53f, 0.37f) },
        { rgb(0.18f, 0.28f, 0.42f), rgb(0.35f, 0.48f, 0.65f) },
        { rgb(0.40f, 0.24f, 0.36f), rgb(0.61f, 0.41f, 0.54f) },
        { rgb(0.39f, 0.39f, 0.21f), rgb(0.59f, 0.59f, 0.36f) },
        { rgb(0.24f, 0.29f, 0.32f), rgb(0.43f, 0.49f, 0.53f) },
    };
    return palettes;
}

int AppTheme::coverPaletteIndex(const QUuid &bookID)
{
    // The sum of the upper-case text's code points, kept below 1000 after every step. Stored
    // covers depend on it: it must never change.
    uint sum = 0;
    // The wrap at 1000 shapes the result, as 1000 is no multiple of 6: 995 plus 'A' (65) wraps to
    // 60 and gives palette 0, where an unwrapped 1060 would give 4.
    for (char32_t scalar : uuidText(bookID).toUcs4())
        sum = (sum + scalar) % 1000;
    return int(sum % uint(coverPalettes().size()));
}

AppTheme::Palette AppTheme::coverPalette(const QUuid &bookID)
{
    return coverPalettes().at(coverPaletteIndex(bookID));
}

AppTheme::Palette AppTheme::coverPalette(const Book &book)
{
    return coverPalette(book.id());
}

} // namespace quillmere

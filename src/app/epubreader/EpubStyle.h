#pragma once

#include "ReaderTheme.h"

#include <QByteArray>
#include <QColor>
#include <QVariantMap>

namespace quillmere {

// What the navigator is told to apply over the publisher's styles.
struct EpubPreferences
{
    QColor backgroundColor;
    QColor textColor;
    double fontScale = 1; // of the root size: 1 is 20 points
    double lineHeight = 1.7; // multiple of the font size; not finite leaves the publisher's
    bool scroll = true;

    friend bool operator==(const EpubPreferences &, const EpubPreferences &) = default;
};

// The EPUB reader's three settings, as stored.
struct EpubStyle
{
    double fontSize = 20;
    double lineHeight = 1.7;
    ReaderTheme theme = ReaderTheme::paper;

    // A NaN never equals anything, so such a style is submitted every time.
    friend bool operator==(const EpubStyle &, const EpubStyle &) = default;

    EpubPreferences preferences() const;

    // The page's own values, as CSS custom properties (for the served page and the page script).
    static QVariantMap cssVariables(const EpubPreferences &preferences);
    // The style sheet served at the head of every page: the values above and the rules that make
    // them win over the publisher's.
    static QByteArray styleSheet(const EpubPreferences &preferences);
};

} // namespace quillmere

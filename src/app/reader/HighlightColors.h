#pragma once

#include "HighlightColor.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

namespace quillmere {

// The drawn colour of each highlight colour, and the colours for the views (the QML singleton
// "HighlightColors"). Every function takes a stored value as is; one that names no colour gives
// yellow.
class HighlightColors : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList allCases READ allCases CONSTANT)
    Q_PROPERTY(qreal decorationAlpha READ decorationAlphaValue CONSTANT)

public:
    using QObject::QObject;

    // Opaque; whoever paints a highlight lowers the alpha itself.
    static QColor uiColor(HighlightColor color);
    // A stored highlight over the page: behind the TXT text, and as an EPUB decoration or a PDF
    // annotation.
    static constexpr qreal textViewAlpha = 0.38;
    static constexpr qreal decorationAlpha = 0.4;
    static qreal decorationAlphaValue() { return decorationAlpha; }

    QStringList allCases() const;
    Q_INVOKABLE QString resolved(const QString &storedValue) const;
    Q_INVOKABLE QString title(const QString &storedValue) const;
    Q_INVOKABLE QColor color(const QString &storedValue) const;
};

} // namespace quillmere

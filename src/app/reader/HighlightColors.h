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
    Q_PROPERTY(qreal alpha READ alpha CONSTANT)

public:
    using QObject::QObject;

    // Opaque; whoever paints a highlight lowers the alpha itself.
    static QColor uiColor(HighlightColor color);
    // The one alpha of a stored highlight over the page, in every reader.
    static constexpr qreal highlightAlpha = 0.38;
    static qreal alpha() { return highlightAlpha; }

    QStringList allCases() const;
    Q_INVOKABLE QString resolved(const QString &storedValue) const;
    Q_INVOKABLE QString title(const QString &storedValue) const;
    Q_INVOKABLE QColor color(const QString &storedValue) const;
};

} // namespace quillmere

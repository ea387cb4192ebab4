#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

namespace quillmere {

// The reader font faces for the views (the QML singleton "ReaderFontFaces"). Every function takes
// a stored value as is; one that names no face gives system.
class ReaderFontFacesObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList allCases READ allCases CONSTANT)

public:
    using QObject::QObject;

    QStringList allCases() const;
    Q_INVOKABLE QString resolved(const QString &storedValue) const;
    Q_INVOKABLE QString title(const QString &storedValue) const;
    Q_INVOKABLE QFont textFont(const QString &storedValue, double size) const;
    Q_INVOKABLE QFont previewFont(const QString &storedValue, double size) const;
    // The interface font: the system sans face at a pixel size.
    Q_INVOKABLE QFont uiFont(double size, bool bold = false) const;
};

} // namespace quillmere

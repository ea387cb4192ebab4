#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

// The reader themes for the views (the QML singleton "ReaderThemes"). Every function takes a
// stored value as is; a value that names no theme gives paper.
class ReaderThemesObject : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ReaderThemes)
    QML_SINGLETON
    Q_PROPERTY(QStringList allCases READ allCases CONSTANT)

public:
    using QObject::QObject;

    QStringList allCases() const;

    Q_INVOKABLE QString resolved(const QString &storedValue) const;
    Q_INVOKABLE QString title(const QString &storedValue) const;
    Q_INVOKABLE QColor backgroundColor(const QString &storedValue) const;
    Q_INVOKABLE QColor textColor(const QString &storedValue) const;
};

} // namespace quillmere

#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

// The reading keys of a page that scrolls: how far each one moves it.
class PageKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class Move { none, lineForward, lineBack, screenForward, screenBack, start, end };
    Q_ENUM(Move)

    using QObject::QObject;

    static Move moveFor(int key, Qt::KeyboardModifiers modifiers);

    // A script for a book's web page that makes the key's move and evaluates to 1 or -1 when
    // the page already stood at the end it moves towards (the reader goes on to the next or
    // previous chapter), else 0. Empty for any other key.
    Q_INVOKABLE QString webScript(int key, int modifiers) const;
};

} // namespace quillmere

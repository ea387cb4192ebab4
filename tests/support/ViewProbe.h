#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTest>

#include <chrono>

// Driving views in a window from a test. Popups keep their items outside the QObject tree of
// the file that declares them, so items are looked up through the visual tree.
namespace ViewProbe {

QQuickItem *item(QQuickItem *root, const QString &objectName);
QQuickItem *item(QQuickWindow &window, const QString &objectName);
// An item, or an object beside the items (a popup, a dialog, a timer), else a child of the
// window itself.
QObject *object(QQuickWindow &window, const QString &objectName);

// Visible on screen: the item and every ancestor.
bool isShown(const QQuickItem *item);
bool shown(QQuickWindow &window, const QString &objectName);
// The item is on screen and drawn wholly inside the window.
bool insideWindow(const QQuickWindow &window, const QQuickItem *item);

// The item's centre in the window.
QPoint centre(const QQuickItem *item);
// A click on the item's centre; the item must be there, shown and enabled.
void click(QQuickWindow &window, QQuickItem *target, Qt::MouseButton button = Qt::LeftButton,
    Qt::KeyboardModifiers modifiers = {});
void click(QQuickWindow &window, const QString &objectName);
// Key clicks for plain ASCII text into whatever has the focus.
void keyClicks(QQuickWindow *window, const QString &text);
// Focuses the field, then key clicks the ASCII text into it.
void type(QQuickWindow &window, QQuickItem *field, const QString &text);
// Text committed by an input method into the focused item, as Chinese is typed.
void commitText(QQuickWindow &window, const QString &text);
// A wheel turn at a point of the window: 120 a notch, a negative y scrolls the content on.
void wheel(
    QQuickWindow &window, QPointF at, QPoint angleDelta, Qt::KeyboardModifiers modifiers = {});
// Whole notches over the item's centre.
void wheel(QQuickWindow &window, QQuickItem *target, int notches);

// Fails the test on any warning from these view files (an unknown name, a failed binding).
void failOnWarningsFrom(const QStringList &viewFiles);

// Where a view test saves its pictures: build/screenshots/<name>.png, the folder made on
// first use.
QString screenshotPath(const QString &name);
// Long enough for text tiles and popup transitions to settle before a picture.
inline constexpr std::chrono::milliseconds afterTransitions{ 250 };
// The window as drawn once pending bindings, image loads and transitions had `settle` to
// finish, in logical pixels, saved as the screenshot `name` unless the name is empty. Null
// when it could not be taken or saved.
QImage picture(QQuickWindow &window, const QString &name,
    std::chrono::milliseconds settle = std::chrono::milliseconds(50));
// The same; fails the test when the picture could not be taken or saved.
void grab(QQuickWindow &window, const QString &name,
    std::chrono::milliseconds settle = std::chrono::milliseconds(50));
// Saves the window as drawn now, for a QML test; the file's path, saved or not.
QString saveNow(QQuickWindow *window, const QString &name);

// Each of red, green and blue within the tolerance.
bool sameColour(QColor a, QColor b, int tolerance = 6);

} // namespace ViewProbe

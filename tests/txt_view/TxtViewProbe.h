#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QWheelEvent>

// Helpers for driving the text reader's screen in a window. Sheets are popups: their items live
// in the window's overlay, so items are looked up through the visual tree from the root.
namespace TxtViewProbe {

inline QQuickItem *item(QQuickItem *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = item(child, objectName))
            return found;
    }
    return nullptr;
}

inline QQuickItem *item(QQuickWindow &window, const QString &objectName)
{
    return item(window.contentItem(), objectName);
}

// Visible on screen: the item and every ancestor.
inline bool isShown(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible())
            return false;
    }
    return true;
}

inline bool shown(QQuickWindow &window, const QString &objectName)
{
    return isShown(item(window, objectName));
}

inline void click(QQuickWindow &window, QQuickItem *target)
{
    QVERIFY(target);
    QVERIFY(isShown(target));
    QVERIFY(target->isEnabled());
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

inline void click(QQuickWindow &window, const QString &objectName)
{
    click(window, item(window, objectName));
}

// Text committed by an input method into the focused item, as Chinese is typed.
inline void commitText(QQuickWindow &window, const QString &text)
{
    QObject *target = window.focusObject();
    QVERIFY(target);
    QInputMethodEvent event;
    event.setCommitString(text);
    QGuiApplication::sendEvent(target, &event);
}

// One notch of a mouse wheel over the item; negative steps scroll the text on.
inline void wheel(QQuickWindow &window, QQuickItem *target, int steps)
{
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QWheelEvent event(centre, window.mapToGlobal(centre), QPoint(), QPoint(0, 120 * steps),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(&window, &event);
}

inline QString screenshotPath(const QString &name)
{
    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR "/../../screenshots");
    QDir().mkpath(folder);
    return QDir(folder).filePath(name + QStringLiteral(".png"));
}

inline QImage grab(QQuickWindow &window, const QString &name)
{
    // Let pending bindings, tiles and popup transitions settle before the picture is taken.
    QTest::qWait(250);
    const QImage image = window.grabWindow();
    if (!name.isEmpty())
        image.save(screenshotPath(name));
    return image;
}

} // namespace TxtViewProbe

/*
 * Finds items and other objects of a Quick window by object name, feeds the window or its focused
 * object synthetic mouse, key, input-method and wheel events, and takes pictures of the result.
 * Overloads that take a name look the item up and pass it to those that take an item. The helpers
 * check with QVERIFY, which by default returns just from the helper, so a test runs on to its next
 * line after a failed click.
 */
#include "ViewProbe.h"

#include <QDir>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>

namespace ViewProbe {

QQuickItem *item(QQuickItem *root, const QString &objectName)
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

QQuickItem *item(QQuickWindow &window, const QString &objectName)
{
    return item(window.contentItem(), objectName);
}

// Depth first: at an item, its non-item children and everything below them come before its child
// items. Children that are items are left to the childItems() walk. The root is used at once, so
// it must not be null.
static QObject *objectIn(QQuickItem *root, const QString &objectName)
{
    if (root->objectName() == objectName)
        return root;
    for (QObject *child : root->children()) {
        if (qobject_cast<QQuickItem *>(child))
            continue;
        if (child->objectName() == objectName)
            return child;
        if (QObject *inner = child->findChild<QObject *>(objectName))
            return inner;
    }
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QObject *found = objectIn(child, objectName))
            return found;
    }
    return nullptr;
}

QObject *object(QQuickWindow &window, const QString &objectName)
{
    QQuickItem *root = window.contentItem();
    while (root->parentItem())
        root = root->parentItem();
    if (QObject *found = objectIn(root, objectName))
        return found;
    return window.findChild<QObject *>(objectName);
}

bool isShown(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible())
            return false;
    }
    return true;
}

bool shown(QQuickWindow &window, const QString &objectName)
{
    return isShown(item(window, objectName));
}

bool insideWindow(const QQuickWindow &window, const QQuickItem *item)
{
    if (!item || !isShown(item) || item->width() <= 0 || item->height() <= 0)
        return false;
    // Edges count as inside: an 800 by 600 item that fills an 800 by 600 window passes, but moved
    // one pixel to the right it fails.
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRectF(0, 0, window.width(), window.height()).contains(area);
}

QPoint centre(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void click(QQuickWindow &window, QQuickItem *target, Qt::MouseButton button,
    Qt::KeyboardModifiers modifiers)
{
    QVERIFY(target);
    QVERIFY(isShown(target));
    QVERIFY(target->isEnabled());
    // The click goes to the window, which picks the receiver, so an item lying over the centre
    // would get it instead of the target.
    QTest::mouseClick(&window, button, modifiers, centre(target));
}

void click(QQuickWindow &window, const QString &objectName)
{
    click(window, item(window, objectName));
}

void keyClicks(QQuickWindow *window, const QString &text)
{
    // A character outside Latin-1 turns into 0 here, so such text needs commitText().
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

void type(QQuickWindow &window, QQuickItem *field, const QString &text)
{
    QVERIFY(field);
    field->forceActiveFocus();
    QVERIFY(field->hasActiveFocus());
    keyClicks(&window, text);
}

void commitText(QQuickWindow &window, const QString &text)
{
    QObject *target = window.focusObject();
    QVERIFY(target);
    QInputMethodEvent event;
    event.setCommitString(text);
    QGuiApplication::sendEvent(target, &event);
}

void wheel(QQuickWindow &window, QPointF at, QPoint angleDelta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(at, window.mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, modifiers,
        Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(&window, &event);
}

void wheel(QQuickWindow &window, QQuickItem *target, int notches)
{
    const QPointF middle = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    // Three notches give an angle of 360, minus two give -240.
    wheel(window, middle, QPoint(0, 120 * notches));
}

void failOnWarningsFrom(const QStringList &viewFiles)
{
    // The names A and B become (A|B)\.qml. They go in without extension and unescaped, and the
    // pattern is not anchored, so Page also covers HomePage.qml.
    QTest::failOnWarning(
        QRegularExpression(u'(' + viewFiles.join(u'|') + QStringLiteral(")\\.qml")));
}

QString screenshotPath(const QString &name)
{
    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR "/../../screenshots");
    QDir().mkpath(folder);
    return QDir(folder).filePath(name + QStringLiteral(".png"));
}

QImage picture(QQuickWindow &window, const QString &name, std::chrono::milliseconds settle)
{
    // qWait() runs the event loop, which transitions and image loads need to move on; a plain
    // sleep would hold them up.
    QTest::qWait(int(settle.count()));
    QImage image = window.grabWindow();
    if (image.isNull() || (!name.isEmpty() && !image.save(screenshotPath(name))))
        return {};
    // Saving came first, so the file keeps the device pixels. At a display scale of 2, a 400 by
    // 300 window is grabbed as 800 by 600 and brought back here.
    if (image.size() != window.size())
        image = image.scaled(window.size());
    return image;
}

void grab(QQuickWindow &window, const QString &name, std::chrono::milliseconds settle)
{
    QVERIFY(!picture(window, name, settle).isNull());
}

QString saveNow(QQuickWindow *window, const QString &name)
{
    const QString path = screenshotPath(name);
    if (window)
        window->grabWindow().save(path);
    return path;
}

// Alpha is not compared. With tolerance 6, a red of 100 matches 106 but not 107.
bool sameColour(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace ViewProbe

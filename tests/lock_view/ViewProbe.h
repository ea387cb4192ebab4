#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QString>
#include <QTest>

#include <cmath>
#include <cstdlib>

// Small helpers for driving views in a window: popups keep their items outside the QObject
// tree of the file that declares them, so items are looked up through the visual tree.
namespace ViewProbe {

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

inline void click(QQuickWindow &window, QQuickItem *target)
{
    QVERIFY(target);
    QVERIFY(isShown(target));
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

// Key clicks for plain ASCII text into whatever has the focus.
inline void keyClicks(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

inline void type(QQuickWindow &window, QQuickItem *field, const QString &text)
{
    QVERIFY(field);
    field->forceActiveFocus();
    QVERIFY(field->hasActiveFocus());
    keyClicks(&window, text);
}

// Any warning from the lock views (an unknown name, a failed binding) fails the test.
inline void failOnViewWarnings()
{
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("(LockScreenView|AppSettingsView|PasscodeSheet)\\.qml")));
}

inline QString screenshotPath(const QString &name)
{
    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR "/../../screenshots");
    QDir().mkpath(folder);
    return QDir(folder).filePath(name + QStringLiteral(".png"));
}

// The picture as saved, in logical pixels; null when it could not be taken or saved.
inline QImage picture(QQuickWindow &window, const QString &name)
{
    // Let pending bindings and image loads settle before the picture is taken.
    QTest::qWait(50);
    QImage image = window.grabWindow();
    if (image.isNull() || !image.save(screenshotPath(name)))
        return {};
    if (image.size() != window.size())
        image = image.scaled(window.size());
    return image;
}

inline void grab(QQuickWindow &window, const QString &name)
{
    QVERIFY(!picture(window, name).isNull());
}

// The item is on screen and drawn wholly inside the window.
inline bool insideWindow(const QQuickWindow &window, const QQuickItem *item)
{
    if (!item || !isShown(item) || item->width() <= 0 || item->height() <= 0)
        return false;
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRectF(0, 0, window.width(), window.height()).contains(area);
}

inline bool sameColour(QColor a, QColor b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace ViewProbe

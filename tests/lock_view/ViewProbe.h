#pragma once

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QString>
#include <QTest>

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

inline void grab(QQuickWindow &window, const QString &name)
{
    // Let pending bindings and image loads settle before the picture is taken.
    QTest::qWait(50);
    const QImage image = window.grabWindow();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(screenshotPath(name)));
}

} // namespace ViewProbe

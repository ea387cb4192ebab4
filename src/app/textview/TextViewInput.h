#pragma once

#include "TextSelectionMenu.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QVariantList>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace quillmere {

// A text view's input and its selection: press-drag, Shift+click and double-click (a word by
// ICU's breaks) select; a press held, a right click or the menu key ask for the selection menu;
// the wheel and the keys scroll; Ctrl+wheel runs the pinch steps. The selection is a UTF-16 range
// of the text the view holds, with the anchor a drag or Shift+click extends from.
class TextViewInput
{
public:
    // The view the input serves.
    class Host
    {
    public:
        // The offset under a point of the view, -1 before the text is laid out.
        virtual qint64 offsetUnder(const QPointF &position, bool onCharacter) = 0;
        virtual void selectionMoved() = 0;
        virtual void openMenu(const QPointF &position) = 0;
        // "划线" or "笔记" chosen from menu, for the range and quote it was built with.
        virtual void noteChosen(TextSelectionMenu::Action action, const TextSelectionMenu &menu)
            = 0;
        virtual QSizeF viewSize() const = 0;
        virtual double scrollPosition() const = 0;
        virtual double span() const = 0;
        virtual double lineStep() const = 0;
        virtual void scrollBy(double dy) = 0;
        virtual bool isZooming() const = 0;
        virtual void zoomBegan() = 0;
        virtual void zoomChanged(double scale) = 0;
        virtual void zoomEnded() = 0;

    protected:
        ~Host() = default;
    };

    // text: the view's own text, read as it changes.
    TextViewInput(Host &host, const QString &text);

    qint64 selectionStart() const { return m_selectionStart; }
    qint64 selectionLength() const { return m_selectionLength; }
    // Sets the range as it is, the anchor untouched.
    void setSelection(qint64 start, qint64 length);
    // Cut to the text; the anchor goes to its start.
    void select(qint64 location, qint64 length);
    void selectAll();
    // A new text: nothing selected, told by the caller.
    void clear();
    QString selectedText() const;
    void copy() const;

    QVariantList selectionMenu();
    void triggerMenuAction(const QString &action);

    // The view's focus and scroll animation are the view's to settle first.
    void mousePress(QMouseEvent *event);
    void mouseMove(QMouseEvent *event);
    void mouseRelease(QMouseEvent *event);
    void mouseDoubleClick(QMouseEvent *event);
    void wheel(QWheelEvent *event);
    void keyPress(QKeyEvent *event);
    // A pinch has ended, wherever it came from.
    void pinchEnded() { m_wheelScale = 1; }

private:
    void pressHeld();

    Host &m_host;
    const QString &m_text;
    qint64 m_selectionStart = 0;
    qint64 m_selectionLength = 0;
    qint64 m_anchor = 0;
    bool m_selecting = false;
    QPointF m_pressPosition;
    bool m_pressMoved = false;
    bool m_pressInSelection = false;
    QTimer m_holdTimer;
    TextSelectionMenu m_menu;
    double m_wheelScale = 1;
    QTimer m_wheelZoomEnd;
};

} // namespace quillmere

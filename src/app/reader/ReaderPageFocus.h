#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace quillmere {

// The one rule of every reader for the keyboard: the keys belong to the page. When the page
// appears, and whenever the focus comes to rest elsewhere in the reader (a sheet or a menu
// closed, the scrubber or a bar button was used, the window took the focus back) while no
// popup is open, the page takes the focus again. Focus that went outside the reader (another
// view over it) is left alone.
class ReaderPageFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The reader's root item: focus anywhere in it that is not in the page goes to the page.
    Q_PROPERTY(QQuickItem *reader READ reader WRITE setReader NOTIFY readerChanged)
    // The item that reads the keys; absent while nothing is shown.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)

public:
    using QObject::QObject;

    QQuickItem *reader() const { return m_reader; }
    void setReader(QQuickItem *reader);
    QQuickItem *page() const { return m_page; }
    void setPage(QQuickItem *page);
    // Whether something in the window's popup layer is shown: then the keys are the popup's.
    bool popupShown() const;
    // Whether the focus should go back to the page now.
    bool pageShouldTakeFocus() const;

    // Looks again once pending events have run (a closing popup hands its focus back first).
    Q_INVOKABLE void settle();

signals:
    void readerChanged();
    void pageChanged();

private:
    void watchWindow();
    // The window's popup layer, once a popup has made it.
    QQuickItem *findOverlay() const;
    void watchOverlay(bool again = false);
    void check();

    QPointer<QQuickItem> m_reader;
    QPointer<QQuickItem> m_page;
    QPointer<QQuickItem> m_overlay;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowFocus;
    QList<QMetaObject::Connection> m_overlayWatch;
    bool m_pending = false;
    // The page has not had the focus yet: it takes it as soon as no popup is in the way.
    bool m_fresh = false;
};

} // namespace quillmere

#pragma once

#include "OwnDialogs.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace quillmere {

// One file dialog of the application: the desktop's own chooser through the XDG desktop portal
// when one is running, else our own in-window dialog (`fallbackNeeded`). Filters are
// {label, suffixes} maps; suffixes match in any letter case.
class FileChooser : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY settingsChanged)
    Q_PROPERTY(bool saveMode READ saveMode WRITE setSaveMode NOTIFY settingsChanged)
    Q_PROPERTY(bool multiple READ multiple WRITE setMultiple NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList filters READ filters WRITE setFilters NOTIFY settingsChanged)
    Q_PROPERTY(QUrl folder READ folder WRITE setFolder NOTIFY settingsChanged)
    Q_PROPERTY(
        QString suggestedName READ suggestedName WRITE setSuggestedName NOTIFY settingsChanged)
    Q_PROPERTY(QWindow *transientParent READ transientParent WRITE setTransientParent NOTIFY
            settingsChanged)
    // False keeps to the in-window dialog; tests and sessions without a portal use it anyway.
    Q_PROPERTY(bool allowPortal READ allowPortal WRITE setAllowPortal NOTIFY settingsChanged)
    Q_PROPERTY(bool portalPending READ portalPending NOTIFY portalPendingChanged)
    Q_PROPERTY(QString acceptText READ acceptText NOTIFY settingsChanged)

public:
    explicit FileChooser(QObject *parent = nullptr);
    ~FileChooser() override;

    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    bool saveMode() const { return m_saveMode; }
    void setSaveMode(bool save);
    bool multiple() const { return m_multiple; }
    void setMultiple(bool multiple);
    const QVariantList &filters() const { return m_filters; }
    void setFilters(const QVariantList &filters);
    const QUrl &folder() const { return m_folder; }
    void setFolder(const QUrl &folder);
    const QString &suggestedName() const { return m_suggestedName; }
    void setSuggestedName(const QString &name);
    QWindow *transientParent() const { return m_parent; }
    void setTransientParent(QWindow *window);
    bool allowPortal() const { return m_allowPortal; }
    void setAllowPortal(bool allow);
    bool portalPending() const { return m_pending != nullptr; }
    // "保存" for a save, "打开" otherwise.
    QString acceptText() const;

    // The desktop portal's file chooser answers on the session bus.
    static bool portalAvailable();
    // {label, suffixes} for books of every format, then each format alone.
    Q_INVOKABLE static QVariantList bookFilters();
    Q_INVOKABLE static QVariantList markdownFilters();
    Q_INVOKABLE static QUrl folderOf(const QUrl &file);
    Q_INVOKABLE static QString fileNameOf(const QUrl &file);

    // Asks the portal, or emits `fallbackNeeded` at once.
    Q_INVOKABLE void open();
    // Forgets a pending portal request; its answer is then ignored.
    Q_INVOKABLE void cancel();

signals:
    void settingsChanged();
    void portalPendingChanged();
    void fallbackNeeded();
    void accepted(const QList<QUrl> &urls);
    void rejected();
    void failed(const QString &description);

private slots:
    void onPortalResponse(uint response, const QVariantMap &results);

private:
    struct Pending;
    void startPortalRequest();
    void finishPending();

    QString m_title;
    bool m_saveMode = false;
    bool m_multiple = false;
    QVariantList m_filters;
    QUrl m_folder;
    QString m_suggestedName;
    QPointer<QWindow> m_parent;
    bool m_allowPortal = true;
    std::unique_ptr<Pending> m_pending;
};

} // namespace quillmere

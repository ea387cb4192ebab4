#pragma once

#include "AppState.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

// A reader's view of its book: the live copy from the published list, found by identifier,
// else the record it was opened with.
class LiveBook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillmere::AppState *appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QVariantMap fallback READ fallback WRITE setFallback NOTIFY changed)
    Q_PROPERTY(QVariantMap book READ book NOTIFY changed)
    Q_PROPERTY(bool isLive READ isLive NOTIFY changed)

public:
    explicit LiveBook(QObject *parent = nullptr);

    AppState *appState() const { return m_appState; }
    void setAppState(AppState *appState);
    const QVariantMap &fallback() const { return m_fallback; }
    void setFallback(const QVariantMap &fallback);
    QVariantMap book() const;
    bool isLive() const;

    Q_INVOKABLE void markOpened();

signals:
    void changed();

private:
    std::optional<Book> live() const;

    QPointer<AppState> m_appState;
    QVariantMap m_fallback;
};

} // namespace quillmere

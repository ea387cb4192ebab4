#pragma once

#include "EpubSchemeHandler.h"

#include <QObject>
#include <QPointer>
#include <QQuickWebEngineProfile>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace quillmere {

class EpubPageBridge;
class EpubRequestInterceptor;
class Publication;

// The reader's end of the navigator: the web profile that serves the book and refuses the rest,
// the bridge the page script talks through, whether the page on screen takes commands yet, and
// the place the next page goes to once it does.
class EpubNavigatorLink : public QObject
{
    Q_OBJECT

public:
    explicit EpubNavigatorLink(QObject *parent = nullptr);
    // The profile outlives the reader: it is left serving nothing.
    ~EpubNavigatorLink() override;

    EpubPageBridge *bridge() const { return m_bridge; }

    // Serves `publication` as `host` on the navigator's web profile, refusing every other
    // request; a profile already served stays as it is. False for anything but a web profile.
    bool attach(QObject *object, std::shared_ptr<const Publication> publication,
        const QString &host, EpubSchemeHandler::HeadMarkup headMarkup);

    bool isPageReady() const { return m_pageReady; }
    void setPageReady(bool ready) { m_pageReady = ready; }

    const std::optional<QVariantMap> &pendingTarget() const { return m_pendingTarget; }
    void setPendingTarget(std::optional<QVariantMap> target)
    {
        m_pendingTarget = std::move(target);
    }
    // The fragment the next page's address carries, if its target has one.
    QString pendingFragment() const;
    // The pending target, now given to the page (empty: it stays where it opens).
    QVariantMap takePendingTarget();

signals:
    // The book's server would not give this page; `message` says why.
    void pageRefused(const QUrl &url, const QString &message);

private:
    void detach();

    EpubPageBridge *m_bridge;
    QPointer<QQuickWebEngineProfile> m_profile;
    EpubSchemeHandler *m_handler = nullptr;
    EpubRequestInterceptor *m_interceptor = nullptr;
    bool m_pageReady = false;
    std::optional<QVariantMap> m_pendingTarget;
};

} // namespace quillmere

/*
 * Connects one web profile at a time to a handler and an interceptor made for the book, and holds
 * the target for the next page. attach() installs both, and detach() removes them from the
 * profile.
 */
#include "EpubNavigatorLink.h"

#include "EpubPageBridge.h"
#include "EpubRequestInterceptor.h"
#include "EpubWebEngine.h"

namespace quillmere {

EpubNavigatorLink::EpubNavigatorLink(QObject *parent)
    : QObject(parent)
    , m_bridge(new EpubPageBridge(this))
{
}

EpubNavigatorLink::~EpubNavigatorLink()
{
    // Runs before QObject deletes the handler and interceptor as children, so a surviving profile
    // keeps no pointer to them.
    detach();
}

void EpubNavigatorLink::detach()
{
    if (m_profile) {
        m_profile->setUrlRequestInterceptor(nullptr);
        m_profile->removeAllUrlSchemeHandlers();
    }
}

bool EpubNavigatorLink::attach(QObject *object, std::shared_ptr<const Publication> publication,
    const QString &host, EpubSchemeHandler::HeadMarkup headMarkup)
{
    auto *profile = qobject_cast<QQuickWebEngineProfile *>(object);
    if (!profile)
        return false;
    if (m_profile == profile)
        return true;
    noteEpubWebEngineStarting();
    // The old profile must let go of both objects before they are deleted below.
    detach();
    m_profile = profile;
    delete m_handler;
    delete m_interceptor;
    m_handler = new EpubSchemeHandler(std::move(publication), host, std::move(headMarkup), this);
    m_interceptor = new EpubRequestInterceptor(host, this);
    connect(m_handler, &EpubSchemeHandler::pageRefused, this, &EpubNavigatorLink::pageRefused);
    profile->installUrlSchemeHandler(EpubSchemeHandler::scheme, m_handler);
    profile->setUrlRequestInterceptor(m_interceptor);
    return true;
}

QString EpubNavigatorLink::pendingFragment() const
{
    if (m_pendingTarget && m_pendingTarget->contains(QStringLiteral("fragment")))
        return m_pendingTarget->value(QStringLiteral("fragment")).toString();
    return {};
}

QVariantMap EpubNavigatorLink::takePendingTarget()
{
    // Taking empties the slot, so a second call returns an empty map; pendingFragment() has to be
    // read first.
    QVariantMap target = m_pendingTarget.value_or(QVariantMap{});
    m_pendingTarget.reset();
    return target;
}

} // namespace quillmere

/*
 * Blocks each request of a page whose address is neither inline data, a blob nor on the book's own
 * epub host.
 */
#include "EpubRequestInterceptor.h"

#include <QWebEngineUrlRequestInfo>

namespace quillmere {

EpubRequestInterceptor::EpubRequestInterceptor(QString host, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_host(std::move(host))
{
}

bool EpubRequestInterceptor::allows(const QUrl &url, const QString &host)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"data" || scheme == u"blob")
        return true;
    // Scheme and host must both match, so an epub address with another book's host is blocked too.
    return scheme == u"epub" && url.host().compare(host, Qt::CaseInsensitive) == 0;
}

void EpubRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!allows(info.requestUrl(), m_host))
        info.block(true);
}

} // namespace quillmere

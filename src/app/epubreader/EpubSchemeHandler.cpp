#include "EpubSchemeHandler.h"

#include "EntryPath.h"
#include "PageComposer.h"
#include "Publication.h"
#include "PublicationError.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>

namespace quillmere {

EpubSchemeHandler::EpubSchemeHandler(std::shared_ptr<const Publication> publication, QString host,
    HeadMarkup headMarkup, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_publication(std::move(publication))
    , m_host(std::move(host))
    , m_headMarkup(std::move(headMarkup))
{
}

QByteArray EpubSchemeHandler::contentSecurityPolicy()
{
    // Frames only from the book, where the composer serves them with this policy.
    return "default-src epub: data:; script-src 'none'; object-src 'none'; frame-src epub:; "
           "child-src epub:; worker-src 'none'; "
           "style-src epub: data: 'unsafe-inline'; img-src epub: data: blob:; "
           "font-src epub: data:; media-src epub: data: blob:; connect-src 'none'; "
           "form-action 'none'; base-uri epub:";
}

bool EpubSchemeHandler::asksForPage(const QMap<QByteArray, QByteArray> &headers)
{
    // The engine asks for pages (navigations) with HTML first; pictures, style sheets and fonts
    // with their own types.
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().compare("accept", Qt::CaseInsensitive) == 0)
            return it.value().toLower().contains("text/html");
    }
    return false;
}

void EpubSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET" || !m_publication
        || url.host().compare(m_host, Qt::CaseInsensitive) != 0) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    QString href = url.path(QUrl::FullyEncoded);
    while (href.startsWith(u'/'))
        href.remove(0, 1);
    const auto link = m_publication->resource(href);
    const QString declared = link ? link->type : QString();
    // An SVG or other XML document asked for as a page (the top page, a frame, an object) is
    // shown as one, so it gets a page's head; as a picture it is only cleaned.
    const bool xmlResource = PageComposer::isXmlResource(declared);
    const bool xmlPage = xmlResource && asksForPage(job->requestHeaders());
    const bool page = PageComposer::isContentDocument(declared) || xmlPage;
    QByteArray data;
    try {
        data = m_publication->read(href);
    } catch (const PublicationError &error) {
        if (!page) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        emit pageRefused(url, error.localizedDescription());
        data = "<html><head></head><body></body></html>";
    }
    QByteArray mimeType = PageComposer::servedType(declared);
    if (page) {
        const QByteArray head = m_headMarkup ? m_headMarkup() : QByteArray();
        PageComposer::Page composed = xmlPage ? PageComposer::composeXml(data, head)
                                              : PageComposer::compose(data, declared, head);
        data = std::move(composed.data);
        mimeType = std::move(composed.mimeType);
    } else if (xmlResource) {
        data = PageComposer::cleanXmlResource(data);
    } else if (mimeType == "text/css") {
        data = PageComposer::scaleFontSizes(data);
    }
    auto *buffer = new QBuffer(job);
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    job->reply(mimeType, buffer);
}

} // namespace quillmere

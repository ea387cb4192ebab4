/*
 * Answers the navigator's requests for one book out of the open publication. A request is checked
 * for method and host, its path becomes an entry name, and the entry's type decides what happens
 * to the bytes read: content documents are composed with the head markup, style sheets and XML are
 * rewritten, the rest goes out as it is.
 */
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
    // 'unsafe-inline' stands for styles alone, so style elements and attributes in a page work
    // while its scripts stay off.
    return "default-src epub: data:; script-src 'none'; object-src 'none'; "
           "style-src epub: data: 'unsafe-inline'; img-src epub: data: blob:; "
           "font-src epub: data:; media-src epub: data: blob:; connect-src 'none'; "
           "form-action 'none'; base-uri epub:";
}

void EpubSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET" || !m_publication
        || url.host().compare(m_host, Qt::CaseInsensitive) != 0) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // Kept percent-encoded and stripped of leading slashes: /text/a%20b.xhtml is looked up as
    // text/a%20b.xhtml.
    QString href = url.path(QUrl::FullyEncoded);
    while (href.startsWith(u'/'))
        href.remove(0, 1);
    const auto link = m_publication->resource(href);
    const bool page = link && PageComposer::isContentDocument(link->type);
    QByteArray data;
    try {
        data = m_publication->read(href);
    } catch (const PublicationError &error) {
        // An image or style sheet that cannot be read simply fails; only a content document gets a
        // substitute.
        if (!page) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        emit pageRefused(url, error.localizedDescription());
        data = "<html><head></head><body></body></html>";
    }
    // An entry without a declared type, or one the publication does not list, goes out as plain
    // bytes.
    QByteArray mimeType = link && !link->type.isEmpty() ? link->type.toUtf8()
                                                        : QByteArray("application/octet-stream");
    if (page) {
        // The head markup is asked for anew with each page, so a later load picks up a changed
        // style.
        PageComposer::Page composed
            = PageComposer::compose(data, link->type, m_headMarkup ? m_headMarkup() : QByteArray());
        data = std::move(composed.data);
        mimeType = std::move(composed.mimeType);
    } else if (mimeType == "text/css") {
        data = PageComposer::scaleFontSizes(data);
    } else if (mimeType.endsWith("+xml") || mimeType.endsWith("/xml")) {
        // Shown as a frame or a page of its own, an SVG or other XML document could run script.
        data = PageComposer::cleanXmlResource(data);
    }
    // The job owns the buffer, which must outlive this call because the engine reads from it after
    // reply returns.
    auto *buffer = new QBuffer(job);
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    job->reply(mimeType, buffer);
}

} // namespace quillmere

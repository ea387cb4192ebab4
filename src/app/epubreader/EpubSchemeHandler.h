#pragma once

#include "EpubAddressing.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

#include <functional>
#include <memory>

namespace quillmere {

class Publication;

// Serves one open book to its navigator as epub://<book-uuid>/<entry>. Every page it serves (an
// XHTML or HTML document, or an SVG or other XML document shown as a page) gets our head markup
// (content policy, theme) first; anything outside the book is not found.
class EpubSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    static constexpr const char *scheme = EpubAddressing::scheme;

    using HeadMarkup = std::function<QByteArray()>;

    EpubSchemeHandler(std::shared_ptr<const Publication> publication, QString host,
        HeadMarkup headMarkup, QObject *parent = nullptr);

    const QString &host() const { return m_host; }
    void requestStarted(QWebEngineUrlRequestJob *job) override;

    // The content policy of every page: the book's own resources and data, never a script of
    // the book, never the network.
    static QByteArray contentSecurityPolicy();

    // Whether a request's headers ask for a page to show rather than a picture or a style sheet.
    static bool asksForPage(const QMap<QByteArray, QByteArray> &headers);

signals:
    // A page of the book the archive would not give (damaged, over its cap): the navigator gets
    // an empty page instead of the engine's error page, and `message` says why.
    void pageRefused(const QUrl &url, const QString &message);

private:
    std::shared_ptr<const Publication> m_publication;
    QString m_host;
    HeadMarkup m_headMarkup;
};

} // namespace quillmere

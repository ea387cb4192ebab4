/*
 * Turns reading-order indexes and hrefs into URLs under the book's own host, and turns such URLs
 * back into indexes. Both directions rest on the lower-cased book id and the shared publication
 * given at construction. The static functions need no book: one picks out links for the desktop,
 * the other reduces a locator to the map the page script receives.
 */
#include "EpubAddressing.h"

#include "Publication.h"
#include "PublicationSearch.h"
#include "ReadingProgress.h"

#include <QJsonValue>

namespace quillmere {

EpubAddressing::EpubAddressing(
    const QString &bookId, std::shared_ptr<const Publication> publication)
    : m_host(bookId.toLower())
    , m_publication(std::move(publication))
{
}

QUrl EpubAddressing::resourceUrl(qsizetype index, const QString &fragment) const
{
    QUrl url;
    url.setScheme(QLatin1String(scheme));
    url.setHost(m_host);
    // StrictMode takes the entry path as already percent-encoded. The default DecodedMode would
    // encode the percent sign again, so "a%20b.xhtml" would become "a%2520b.xhtml".
    if (m_publication && index >= 0 && index < m_publication->readingOrder().size())
        url.setPath(u'/' + m_publication->readingOrder().at(index).path(), QUrl::StrictMode);
    else
        url.setPath(QStringLiteral("/"));
    if (!fragment.isEmpty())
        url.setFragment(fragment, QUrl::StrictMode);
    return url;
}

QUrl EpubAddressing::hrefUrl(const QString &href) const
{
    // Hrefs are relative to the container's root.
    QUrl root;
    root.setScheme(QLatin1String(scheme));
    root.setHost(m_host);
    root.setPath(QStringLiteral("/"));
    // Resolving keeps a fragment, so "ch1.xhtml#s2" becomes "/ch1.xhtml#s2" on this host. An href
    // with a scheme of its own comes back unchanged, so the result need not pass isOwn().
    return root.resolved(QUrl(href, QUrl::StrictMode));
}

bool EpubAddressing::isOwn(const QUrl &url) const
{
    return url.scheme() == QLatin1String(scheme)
        && url.host().compare(m_host, Qt::CaseInsensitive) == 0;
}

std::optional<qsizetype> EpubAddressing::resourceIndexOf(const QUrl &url) const
{
    if (!m_publication || !isOwn(url))
        return std::nullopt;
    // The path stays percent-encoded for the lookup and excludes any fragment; "/text/ch1.xhtml"
    // is looked up as "text/ch1.xhtml".
    QString path = url.path(QUrl::FullyEncoded);
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return m_publication->readingOrderIndex(path);
}

bool EpubAddressing::opensExternally(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

QVariantMap EpubAddressing::targetOf(const Locator &locator)
{
    QVariantMap target;
    if (locator.textHighlight && !locator.textHighlight->isEmpty()) {
        target.insert(QStringLiteral("quote"),
            QVariantMap{ { QStringLiteral("before"), locator.textBefore.value_or(QString()) },
                { QStringLiteral("highlight"), *locator.textHighlight },
                { QStringLiteral("after"), locator.textAfter.value_or(QString()) } });
    }
    // A missing key gives an undefined value, which is no number and is left out like a negative
    // one; 0 is kept.
    const QJsonValue occurrence
        = locator.otherLocations.value(QLatin1String(PublicationSearch::occurrenceKey));
    if (occurrence.isDouble() && occurrence.toDouble() >= 0)
        target.insert(QStringLiteral("occurrence"), occurrence.toInteger());
    if (!locator.fragments.isEmpty())
        target.insert(QStringLiteral("fragment"), locator.fragments.first());
    if (locator.progression)
        target.insert(
            QStringLiteral("progression"), ReadingProgress::clamped(*locator.progression));
    return target;
}

} // namespace quillmere

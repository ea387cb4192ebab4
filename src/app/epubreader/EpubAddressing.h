#pragma once

#include "Locator.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace quillmere {

class Publication;

// Where the parts of one open book live for its navigator: epub://<book-uuid>/<entry>, hrefs
// from the container's root. Pure rules over the book's id and reading order; no web engine.
class EpubAddressing
{
public:
    static constexpr const char *scheme = "epub";

    EpubAddressing() = default;
    // `bookId` in any letter case; without a publication no address names a resource.
    EpubAddressing(const QString &bookId, std::shared_ptr<const Publication> publication);

    // The host of this book's addresses: its id in lower case.
    const QString &host() const { return m_host; }

    // The address of a resource of the reading order; the root for any other index.
    QUrl resourceUrl(qsizetype index, const QString &fragment = {}) const;
    // A container-relative href as an address of this book.
    QUrl hrefUrl(const QString &href) const;
    // The resource of the reading order an address of this book names, if any.
    std::optional<qsizetype> resourceIndexOf(const QUrl &url) const;
    // Any address of this book, whether or not it names a resource.
    bool isOwn(const QUrl &url) const;
    // A link the desktop's opener takes: http, https and mailto.
    static bool opensExternally(const QUrl &url);
    // What the page script goes to for a locator: its quote and occurrence, fragment and
    // progression, each when the locator has it.
    static QVariantMap targetOf(const Locator &locator);

private:
    QString m_host;
    std::shared_ptr<const Publication> m_publication;
};

} // namespace quillmere

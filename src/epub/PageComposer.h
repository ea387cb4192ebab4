#pragma once

#include <QByteArray>
#include <QString>

namespace quillmere {

// Prepares a content document of the book for the navigator: our markup goes first into its
// head, so the reader's colours and the content policy hold from the first paint on.
class PageComposer
{
public:
    struct Page
    {
        QByteArray data;
        QByteArray mimeType;
    };

    // True for the media types the navigator shows as pages.
    static bool isContentDocument(const QString &mediaType);

    // An XHTML document that is not well-formed is served as HTML, which the engine can still
    // show, instead of an XML error page. `headMarkup` must be well-formed XHTML.
    static Page compose(
        const QByteArray &document, const QString &mediaType, const QByteArray &headMarkup);

    // Where the markup goes: just after the head's start tag, else in a head of its own after the
    // html start tag, else at the very start.
    static QByteArray inject(const QByteArray &document, const QByteArray &headMarkup);
};

} // namespace quillmere

#pragma once

#include <QByteArray>
#include <QString>

namespace quillmere {

// Prepares a content document of the book for the navigator. The document is parsed, never
// searched as text: our markup becomes the first children of its real head, so the reader's
// colours and the content policy hold from the first byte the engine can act on; the book's
// scripts, event attributes, script URLs and http-equiv instructions are taken out; and the
// publisher's font sizes follow the reader's scale.
class PageComposer
{
public:
    struct Page
    {
        QByteArray data;
        QByteArray mimeType;
    };

    // The custom property every rewritten font size is multiplied by.
    static constexpr const char *fontScaleProperty = "--quillmere-font-scale";

    // True for the media types the navigator shows as pages.
    static bool isContentDocument(const QString &mediaType);

    // Well-formed XHTML stays XHTML; anything else (malformed XHTML, text/html) is parsed as HTML
    // and served as UTF-8 HTML in standards mode. `headMarkup` is a well-formed XHTML fragment of
    // elements without a namespace; without it the page is served empty.
    static Page compose(
        const QByteArray &document, const QString &mediaType, const QByteArray &headMarkup);

    // Any other XML resource (an SVG picture, say) that the engine would also show as a page of
    // its own, with the same things taken out; empty when it is not well-formed.
    static QByteArray cleanXmlResource(const QByteArray &document);

    // A style sheet, a style element's text or a style attribute (`declarations`) with every font
    // size that would not follow the root size multiplied by the scale property: absolute and
    // viewport lengths and the size keywords. In rules for the root element (`html`, `:root`, or
    // `root` for its style attribute) relative sizes are scaled too, since they refer to the
    // engine's fixed default there.
    static QByteArray scaleFontSizes(
        const QByteArray &css, bool declarations = false, bool root = false);
};

} // namespace quillmere

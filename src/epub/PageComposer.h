#pragma once

#include <QByteArray>
#include <QString>

namespace quillmere {

// Prepares a content document of the book for the navigator. The document is parsed, never
// searched as text: our markup becomes the first children of its real head, so the reader's
// colours and the content policy hold from the first byte the engine can act on; the book's
// scripts, event attributes, script URLs, documents held in attributes, http-equiv and XSLT
// instructions are taken out; and the publisher's font sizes follow the reader's scale.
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

    // A media type as the engine compares it: lower case, without parameters; empty when it is
    // no media type at all.
    static QByteArray mediaTypeEssence(const QString &mediaType);
    // The type a resource is served as: its essence, or a type the engine never shows as a page
    // when there is none.
    static QByteArray servedType(const QString &mediaType);
    // True for the media types the navigator shows as pages (XHTML, HTML), whatever their case
    // and parameters.
    static bool isContentDocument(const QString &mediaType);
    // True for every other XML type (SVG among them): the engine would show those as pages too.
    static bool isXmlResource(const QString &mediaType);

    // Well-formed XHTML stays XHTML; anything else (malformed XHTML, text/html) is parsed as HTML
    // and served as UTF-8 HTML in standards mode. `headMarkup` is a well-formed XHTML fragment of
    // elements without a namespace; without it the page is served empty.
    static Page compose(
        const QByteArray &document, const QString &mediaType, const QByteArray &headMarkup);

    // Any other XML resource (an SVG picture, say) asked for as a page (a frame, an object, the
    // top page): served as an XHTML page of ours with the resource's cleaned tree in its body, so
    // it carries our head like any page. An XHTML page under an XML type is composed as XHTML.
    static Page composeXml(const QByteArray &document, const QByteArray &headMarkup);

    // The same resource asked for as a picture, with the same things taken out; empty when it is
    // not well-formed.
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

#include "PageComposer.h"

#include "XmlDocument.h"

namespace quillmere {

namespace {

const QByteArray xhtmlType = "application/xhtml+xml";
const QByteArray htmlType = "text/html";

// The end of the start tag `<name ...>` (just past its ">"), or -1; `selfClosing` tells "/>".
qsizetype startTagEnd(const QByteArray &document, const QByteArray &name, bool &selfClosing)
{
    const QByteArray lower = document.toLower();
    qsizetype from = 0;
    while (true) {
        const qsizetype at = lower.indexOf('<' + name, from);
        if (at < 0)
            return -1;
        const qsizetype after = at + 1 + name.size();
        if (after >= lower.size())
            return -1;
        const char next = lower.at(after);
        if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\n'
            || next == '\r') {
            char quote = 0;
            for (qsizetype i = after; i < lower.size(); ++i) {
                const char c = lower.at(i);
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    selfClosing = i > after && lower.at(i - 1) == '/';
                    return i + 1;
                }
            }
            return -1;
        }
        from = after;
    }
}

} // namespace

bool PageComposer::isContentDocument(const QString &mediaType)
{
    return mediaType == QLatin1String(xhtmlType) || mediaType == QLatin1String(htmlType);
}

QByteArray PageComposer::inject(const QByteArray &document, const QByteArray &headMarkup)
{
    bool selfClosing = false;
    qsizetype end = startTagEnd(document, "head", selfClosing);
    if (end >= 0) {
        if (!selfClosing)
            return document.left(end) + headMarkup + document.mid(end);
        // "<head/>": give it content.
        const qsizetype start = document.lastIndexOf('<', end - 1);
        return document.left(start) + "<head>" + headMarkup + "</head>" + document.mid(end);
    }
    end = startTagEnd(document, "html", selfClosing);
    if (end >= 0 && !selfClosing)
        return document.left(end) + "<head>" + headMarkup + "</head>" + document.mid(end);
    return headMarkup + document;
}

PageComposer::Page PageComposer::compose(
    const QByteArray &document, const QString &mediaType, const QByteArray &headMarkup)
{
    if (mediaType == QLatin1String(xhtmlType) && XmlDocument(document).isValid())
        return { inject(document, headMarkup), xhtmlType };
    return { inject(document, headMarkup), htmlType };
}

} // namespace quillmere

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quillmere {

// A resource of a publication or an entry of its contents. The href is container-relative and
// percent-encoded ("OEBPS/text/ch2.xhtml#p12"); a contents heading without a target has none.
struct Link
{
    QString href;
    QString type; // media type, empty when unknown
    QString title; // empty when none
    QStringList properties; // manifest properties ("cover-image", "nav", ...)
    QList<Link> children; // contents only

    // The href without its fragment.
    QString path() const;
    // The fragment without "#", empty when none.
    QString fragment() const;

    friend bool operator==(const Link &, const Link &) = default;
};

} // namespace quillmere

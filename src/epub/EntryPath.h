#pragma once

#include <QString>

#include <optional>

namespace quillmere::entrypath {

// An archive entry name with "." and ".." resolved and empty components dropped; nothing when
// it would leave the container, is absolute or is empty.
std::optional<QString> normalized(const QString &name);

// The folder part of an entry name ("OPS/text/a.xhtml" gives "OPS/text/"; "a.opf" gives "").
QString folder(const QString &entryName);

// A reference found inside the entry `base` (percent-encoded, maybe with a fragment) as the
// entry it names; nothing for an external URL or one that leaves the container.
struct Resolved
{
    QString entry; // decoded entry name
    QString fragment; // without "#", still encoded
};
std::optional<Resolved> resolve(const QString &base, const QString &reference);

// Container-relative href of an entry: the decoded name percent-encoded, "/" kept.
QString href(const QString &entryName);

// The decoded entry name of a container-relative href (fragment and query dropped).
std::optional<QString> entryForHref(const QString &href);

} // namespace quillmere::entrypath

#pragma once

#include "Archive.h"
#include "Link.h"
#include "PublicationMetadata.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quillmere {

// An EPUB opened from a file: its package metadata, resources, reading order, contents and
// cover, with reads of its resources by href. Immutable once opened; reads are thread-safe.
class Publication
{
public:
    // Throws PublicationError: unreadable (no zip), invalid (no usable package) or
    // protectedContent (encrypted beyond font obfuscation, or under a rights document).
    static std::unique_ptr<Publication> open(const QString &filePath);

    const QString &filePath() const { return m_archive->filePath(); }
    const PublicationMetadata &metadata() const { return m_metadata; }
    // The manifest, in document order.
    const QList<Link> &resources() const { return m_resources; }
    // The spine; each link titled from the first contents entry that points into it.
    const QList<Link> &readingOrder() const { return m_readingOrder; }
    // The tree of the navigation document's "toc", else of the NCX; empty when neither.
    const QList<Link> &contents() const { return m_contents; }
    const std::optional<Link> &coverLink() const { return m_cover; }
    const QString &packagePath() const { return m_packagePath; }
    // The container, for entry sizes and names.
    const Archive &archive() const { return *m_archive; }

    // The resource of the manifest at this href (fragment ignored), if any.
    std::optional<Link> resource(const QString &href) const;
    // Where the resource an href names (percent-encoded or not, fragment ignored) stands in the
    // reading order, if it is there.
    std::optional<qsizetype> readingOrderIndex(const QString &href) const;

    // The bytes of the entry an href names, font obfuscation removed. Throws PublicationError
    // (refused) when the entry is missing, outside the container, too large or damaged.
    QByteArray read(const QString &href) const;

    // The cover image's bytes; nothing when there is no cover or it cannot be read.
    std::optional<QByteArray> coverData() const;

private:
    enum class Obfuscation { idpf, adobe };

    Publication() = default;
    void readProtection();
    void readPackage();
    void readContents();
    QByteArray deobfuscated(QByteArray data, Obfuscation scheme) const;

    std::unique_ptr<Archive> m_archive;
    PublicationMetadata m_metadata;
    QString m_packagePath;
    QList<Link> m_resources;
    QList<Link> m_readingOrder;
    QList<Link> m_contents;
    std::optional<Link> m_cover;
    QHash<QString, Obfuscation> m_obfuscated; // by entry name
    QHash<QString, qsizetype> m_resourceByEntry; // first manifest item of each entry
    QHash<QString, qsizetype> m_spineByEntry; // first spine item of each entry
    QString m_navEntry;
    QString m_ncxEntry;
};

} // namespace quillmere

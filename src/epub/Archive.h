#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

namespace quillmere {

// A zip container opened for reading. Entry names are normalised; names that would leave the
// container are not listed. Every read checks the entry's CRC and caps its size, so a damaged
// or hostile book cannot make us allocate without bound. Reads may come from several threads.
class Archive
{
public:
    // What an entry holds decides how large it may be.
    enum class EntryKind { xml, image, other };

    static constexpr qint64 xmlLimit = qint64(10) * 1024 * 1024;
    static constexpr qint64 imageLimit = qint64(20) * 1024 * 1024;
    static constexpr qint64 entryLimit = qint64(64) * 1024 * 1024;
    // The sum of every entry's uncompressed size.
    static constexpr qint64 totalLimit = qint64(2) * 1024 * 1024 * 1024;

    struct Entry
    {
        QString name;
        qint64 compressedSize = 0;
        qint64 uncompressedSize = 0;
    };

    // Throws PublicationError (unreadable when no zip, invalid when over the total).
    static std::unique_ptr<Archive> open(const QString &filePath);
    ~Archive();
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    const QString &filePath() const { return m_filePath; }
    QStringList entryNames() const { return m_order; }
    bool contains(const QString &name) const { return m_entries.contains(name); }
    std::optional<Entry> entry(const QString &name) const;

    static qint64 limit(EntryKind kind);

    // The whole entry; throws PublicationError (refused) when it is missing, over its cap,
    // encrypted or fails its CRC.
    QByteArray read(const QString &name, EntryKind kind) const;

private:
    struct Stored;
    struct Overlay;
    Archive();
    static std::unique_ptr<Archive> open(const QString &filePath, std::unique_ptr<Overlay> overlay);

    QString m_filePath;
    void *m_zip = nullptr;
    std::unique_ptr<Overlay> m_overlay; // outlives m_zip, which reads through it
    QHash<QString, std::shared_ptr<Stored>> m_entries;
    QStringList m_order;
    mutable std::mutex m_mutex;
};

} // namespace quillmere

#include "Archive.h"

#include "EntryPath.h"
#include "PublicationError.h"

#include <QFile>

#include <unzip.h>

namespace quillmere {

struct Archive::Stored
{
    Entry entry;
    unz64_file_pos position{};
    bool encrypted = false;
};

namespace {

PublicationError refused(const QString &name, const QString &why)
{
    return PublicationError(PublicationError::Kind::refused, name + QStringLiteral(": ") + why);
}

} // namespace

std::unique_ptr<Archive> Archive::open(const QString &filePath)
{
    const QByteArray encoded = QFile::encodeName(filePath);
    unzFile zip = unzOpen64(encoded.constData());
    if (!zip)
        throw PublicationError(
            PublicationError::Kind::unreadable, QStringLiteral("not a zip archive: ") + filePath);
    std::unique_ptr<Archive> archive(new Archive);
    archive->m_filePath = filePath;
    archive->m_zip = zip;

    qint64 total = 0;
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        unz_file_info64 info{};
        char rawName[4096];
        if (unzGetCurrentFileInfo64(zip, &info, rawName, sizeof rawName, nullptr, 0, nullptr, 0)
            != UNZ_OK)
            throw PublicationError(
                PublicationError::Kind::unreadable, QStringLiteral("unreadable central directory"));
        const QByteArray nameBytes(
            rawName, qsizetype(qMin<uLong>(info.size_filename, sizeof rawName - 1)));
        const QString name = QString::fromUtf8(nameBytes);
        const std::optional<QString> normalized = entrypath::normalized(name);
        const bool directory = name.endsWith(u'/');
        if (normalized && !directory && !archive->m_entries.contains(*normalized)) {
            auto stored = std::make_shared<Stored>();
            stored->entry = Entry{ *normalized, qint64(info.compressed_size),
                qint64(info.uncompressed_size) };
            stored->encrypted = (info.flag & 1) != 0;
            unzGetFilePos64(zip, &stored->position);
            total += stored->entry.uncompressedSize;
            if (total > totalLimit || stored->entry.uncompressedSize < 0)
                throw PublicationError(
                    PublicationError::Kind::invalid, QStringLiteral("archive larger than allowed"));
            archive->m_entries.insert(*normalized, stored);
            archive->m_order.append(*normalized);
        }
        status = unzGoToNextFile(zip);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE)
        throw PublicationError(
            PublicationError::Kind::unreadable, QStringLiteral("damaged central directory"));
    return archive;
}

Archive::~Archive()
{
    if (m_zip)
        unzClose(static_cast<unzFile>(m_zip));
}

std::optional<Archive::Entry> Archive::entry(const QString &name) const
{
    const auto found = m_entries.constFind(name);
    if (found == m_entries.constEnd())
        return std::nullopt;
    return (*found)->entry;
}

qint64 Archive::limit(EntryKind kind)
{
    switch (kind) {
    case EntryKind::xml:
        return xmlLimit;
    case EntryKind::image:
        return imageLimit;
    case EntryKind::other:
        break;
    }
    return entryLimit;
}

QByteArray Archive::read(const QString &name, EntryKind kind) const
{
    const auto found = m_entries.constFind(name);
    if (found == m_entries.constEnd())
        throw refused(name, QStringLiteral("no such entry"));
    const Stored &stored = **found;
    const qint64 cap = limit(kind);
    if (stored.entry.uncompressedSize > cap)
        throw refused(name, QStringLiteral("entry larger than allowed"));
    if (stored.encrypted)
        throw refused(name, QStringLiteral("encrypted entry"));

    std::lock_guard lock(m_mutex);
    unzFile zip = static_cast<unzFile>(m_zip);
    unz64_file_pos position = stored.position;
    if (unzGoToFilePos64(zip, &position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        throw refused(name, QStringLiteral("entry cannot be opened"));

    // The declared size is a hint only: never read past it or past the cap.
    const qint64 expected = stored.entry.uncompressedSize;
    QByteArray data;
    data.resize(qsizetype(expected));
    qint64 done = 0;
    for (;;) {
        char probe;
        char *target = done < expected ? data.data() + done : &probe;
        const unsigned chunk
            = done < expected ? unsigned(qMin<qint64>(expected - done, 1 << 20)) : 1u;
        const int n = unzReadCurrentFile(zip, target, chunk);
        if (n < 0) {
            unzCloseCurrentFile(zip);
            throw refused(name, QStringLiteral("damaged entry data"));
        }
        if (n == 0)
            break;
        if (done >= expected) {
            unzCloseCurrentFile(zip);
            throw refused(name, QStringLiteral("entry longer than declared"));
        }
        done += n;
    }
    if (done != expected) {
        unzCloseCurrentFile(zip);
        throw refused(name, QStringLiteral("entry shorter than declared"));
    }
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        throw refused(name, QStringLiteral("CRC mismatch"));
    return data;
}

} // namespace quillmere

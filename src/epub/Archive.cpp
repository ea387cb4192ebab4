/*
 * Lists a zip file's central directory once at opening, then unpacks whole entries by name through
 * minizip. Opening first compares the end record's entry counts with the directory itself and,
 * where they differ, puts a layer under minizip that substitutes corrected bytes. The walk over
 * the directory stores a position for each listed entry, and reads jump straight to it. Reads
 * share one handle that knows a single current entry, so a mutex covers them from seek to close.
 */
#include "Archive.h"

#include "EntryPath.h"
#include "PublicationError.h"

#include <QFile>

#include <algorithm>

#include <ioapi.h>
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

// Builds a little-endian number from its last, most significant byte down: 2C 01 gives 0x01, then
// 0x012C, which is 300. The quint8 cast keeps bytes from 0x80 up from sign-extending. The caller
// must have checked that the bytes exist.
quint32 little(const char *at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(at[i]);
    return value;
}

} // namespace

// Bytes laid over the file as minizip reads it: the end record's entry counts, corrected.
struct Archive::Overlay
{
    zlib_filefunc64_def base{};
    ZPOS64_T at = 0;
    QByteArray bytes;

    static voidpf ZCALLBACK open(voidpf opaque, const void *name, int mode)
    {
        const auto *self = static_cast<Overlay *>(opaque);
        return self->base.zopen64_file(self->base.opaque, name, mode);
    }
    static uLong ZCALLBACK read(voidpf opaque, voidpf stream, void *buffer, uLong size)
    {
        const auto *self = static_cast<Overlay *>(opaque);
        // The position must be taken before the read moves it. A block may hold only part of the
        // replaced bytes: with at = 1000, four bytes read from 998 get the first two replacements
        // at buffer[2] and buffer[3].
        const ZPOS64_T start = self->base.ztell64_file(self->base.opaque, stream);
        const uLong done = self->base.zread_file(self->base.opaque, stream, buffer, size);
        for (qsizetype i = 0; i < self->bytes.size(); ++i) {
            const ZPOS64_T position = self->at + ZPOS64_T(i);
            if (position >= start && position < start + done)
                static_cast<char *>(buffer)[position - start] = self->bytes.at(i);
        }
        return done;
    }
    static uLong ZCALLBACK write(voidpf, voidpf, const void *, uLong) { return 0; }
    static ZPOS64_T ZCALLBACK tell(voidpf opaque, voidpf stream)
    {
        const auto *self = static_cast<Overlay *>(opaque);
        return self->base.ztell64_file(self->base.opaque, stream);
    }
    static long ZCALLBACK seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin)
    {
        const auto *self = static_cast<Overlay *>(opaque);
        return self->base.zseek64_file(self->base.opaque, stream, offset, origin);
    }
    static int ZCALLBACK close(voidpf opaque, voidpf stream)
    {
        const auto *self = static_cast<Overlay *>(opaque);
        return self->base.zclose_file(self->base.opaque, stream);
    }
    static int ZCALLBACK error(voidpf opaque, voidpf stream)
    {
        const auto *self = static_cast<Overlay *>(opaque);
        return self->base.zerror_file(self->base.opaque, stream);
    }

    // The table carries this object's address as its opaque pointer, so the Overlay must stay
    // alive until the zip handle is closed.
    zlib_filefunc64_def functions()
    {
        fill_fopen64_filefunc(&base);
        return { &Overlay::open, &Overlay::read, &Overlay::write, &Overlay::tell, &Overlay::seek,
            &Overlay::close, &Overlay::error, this };
    }

    // Writers that leave a wrong entry count in the end record are common enough that other zip
    // readers take the count from the central directory itself, as we do here. Nothing when
    // the counts agree, the archive is zip64 or its end cannot be found.
    static std::unique_ptr<Overlay> correctingCounts(const QString &filePath)
    {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        constexpr qint64 recordSize = 22;
        const qint64 size = file.size();
        // The end record has 22 fixed bytes and a comment of at most 65535, so it starts within
        // the last 65557 bytes.
        const qint64 tailStart = std::max<qint64>(0, size - (recordSize + 0xFFFF));
        if (!file.seek(tailStart))
            return nullptr;
        const QByteArray tail = file.read(size - tailStart);
        const qsizetype record = tail.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
        if (record < 0 || tail.size() - record < recordSize)
            return nullptr;
        const char *end = tail.constData() + record;
        const quint32 onDisk = little(end + 8, 2);
        const quint32 total = little(end + 10, 2);
        const quint32 directorySize = little(end + 12, 4);
        // Fields filled with ones refer to a zip64 record, and a zip64 locator is the 20 bytes
        // right before this one.
        if (total == 0xFFFF || onDisk == 0xFFFF || directorySize == 0xFFFFFFFF
            || little(end + 16, 4) == 0xFFFFFFFF
            || (record >= 20 && tail.mid(record - 20, 4) == QByteArrayLiteral("PK\x06\x07")))
            return nullptr;
        const qint64 recordAt = tailStart + record;
        // Where minizip looks for the directory: right before the end record.
        const qint64 directoryAt = recordAt - qint64(directorySize);
        // The size comes from the file, so it is bounded before it decides how much is read into
        // memory.
        if (directoryAt < 0 || directorySize > quint32(entryLimit) || !file.seek(directoryAt))
            return nullptr;
        const QByteArray directory = file.read(directorySize);
        quint32 counted = 0;
        for (qsizetype at = 0; at + 46 <= directory.size()
             && directory.mid(at, 4) == QByteArrayLiteral("PK\x01\x02");) {
            const char *header = directory.constData() + at;
            // A header is 46 fixed bytes plus name, extra field and comment: a name of 9 and an
            // extra field of 4 put the next header 59 bytes on. One that runs past the directory
            // ends the walk uncounted.
            at += 46 + little(header + 28, 2) + little(header + 30, 2) + little(header + 32, 2);
            if (at > directory.size() || ++counted >= 0xFFFF)
                break;
        }
        if (counted == 0 || (counted == total && counted == onDisk))
            return nullptr;
        auto overlay = std::make_unique<Overlay>();
        // Two 16-bit counts, for this disk and in total, lie side by side from offset 8, so one
        // pair repeated covers both: 300 entries become 2C 01 2C 01.
        overlay->at = ZPOS64_T(recordAt + 8);
        const char count[2] = { char(counted & 0xFF), char(counted >> 8) };
        overlay->bytes = QByteArray(count, 2).repeated(2);
        return overlay;
    }
};

std::unique_ptr<Archive> Archive::open(const QString &filePath)
{
    // minizip trusts the end record's count: it refuses a mismatch, walks past the end of the
    // directory or stops short of it. One read of the directory tells.
    return open(filePath, Overlay::correctingCounts(filePath));
}

std::unique_ptr<Archive> Archive::open(const QString &filePath, std::unique_ptr<Overlay> overlay)
{
    const QByteArray encoded = QFile::encodeName(filePath);
    unzFile zip = nullptr;
    if (overlay) {
        zlib_filefunc64_def functions = overlay->functions();
        zip = unzOpen2_64(encoded.constData(), &functions);
    } else {
        zip = unzOpen64(encoded.constData());
    }
    if (!zip)
        throw PublicationError(
            PublicationError::Kind::unreadable, QStringLiteral("not a zip archive: ") + filePath);
    // From here the Archive owns the handle, so an exception in the walk below closes it through
    // the destructor. Moving the overlay pointer leaves the object at the address minizip already
    // holds.
    std::unique_ptr<Archive> archive(new Archive);
    archive->m_filePath = filePath;
    archive->m_zip = zip;
    archive->m_overlay = std::move(overlay);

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
        // Asked of the raw name because normalising drops the trailing slash: "OPS/" becomes "OPS"
        // and would pass for a file.
        const bool directory = name.endsWith(u'/');
        // When two entries normalise to the same name, the first in the directory stays; later
        // ones are neither listed nor added to the total.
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

Archive::Archive() = default;

// The handle is closed in the body, before the members go, because minizip still calls through
// m_overlay while closing.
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

// The checks before the lock rely on m_entries staying unchanged once open() has returned. Data is
// returned only when both its length and its CRC agree with the directory.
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
        // Once the buffer is full, reading goes on one byte at a time into probe. That reaches the
        // end of the data and exposes an entry longer than declared: after 3 declared bytes the
        // next read must return 0. An empty entry starts with the probe.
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
    // minizip compares the CRC at closing, and only for an entry read to its end, so this result
    // must not be ignored.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        throw refused(name, QStringLiteral("CRC mismatch"));
    return data;
}

} // namespace quillmere

// Load and save of a large library, and hashing a large file next to `openssl dgst -sha256`,
// which uses the CPU's SHA instructions as ContentHasher does.
// Library sizes 500, 5,000 and 20,000 books with 20 notes each; the index write of the two
// larger ones beside dd writing the same bytes with conv=fsync.
// Usage: bench_library [hash size in MB, default 512]
#include "Book.h"
#include "BookLibrary.h"
#include "BookLibraryWriter.h"
#include "ContentHasher.h"
#include "LocalFileSystem.h"

#include "../support/GeneratedNotes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmere;

namespace {

// Builds bookCount TXT books in memory, each with one bookmark and notesPerBook generated notes.
// Ids come from createUuid, so two calls never give the same list: a caller that compares bytes
// has to keep the one encoding it made. The .txt names are made from the ids, and no book file is
// written here.
QList<Book> largeLibrary(int bookCount, int notesPerBook)
{
    QList<Book> books;
    books.reserve(bookCount);
    for (int i = 0; i < bookCount; ++i) {
        const QUuid id = QUuid::createUuid();
        const QList<ReadingNote> notes = benchsupport::generatedNotes(notesPerBook);
        QList<Bookmark> marks = { Bookmark(QUuid::createUuid(), Date(700000000),
            QStringLiteral("第一章"), 0.1, std::nullopt, std::nullopt) };
        books.append(Book(id, QStringLiteral("书名%1").arg(i), QStringLiteral("作者"),
            BookFormat::txt, id.toString(QUuid::WithoutBraces).toUpper() + ".txt",
            Date(700000000 + i), Date(710000000 + i), 0.42, 0, std::nullopt, std::nullopt, marks,
            notes, std::nullopt,
            QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"),
            Date(700000001), TextEncoding::gb18030));
    }
    return books;
}

// Takes its values by copy, so sorting leaves the caller's list in run order. The list must not be
// empty, since index 0 would then be out of range. With 7 values it returns the sorted index 3,
// with 3 values index 1; every caller here passes an odd number of runs, so there is a true
// middle.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times opening a library and changing one book's progress, first with saves on the calling
// thread, then with the writer thread, then the codec and one file write alone. It ends by
// checking that the index on disk encodes back to the same bytes.
void benchLoadAndSave(const QString &folder, int bookCount)
{
    const QString index = folder + "/library.json";
    const QByteArray bytes = Book::encodeList(largeLibrary(bookCount, 20));
    // The folder is shared by all the sizes, so the index and backup of the size before are still
    // there.
    QFile::remove(index);
    QFile::remove(index + ".bak");
    {
        QFile file(index);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(index));
            return;
        }
    }
    std::printf("library: %d books, 20 notes each, index %.1f MB\n", bookCount, bytes.size() / 1e6);

    // 500 and 5,000 books get 7 runs, 20,000 gets 3.
    const int runs = bookCount >= 20000 ? 3 : 7;
    // Saved on the caller's thread, as the library does without a writer thread.
    std::vector<double> loads, saves, laterSaves, totals;
    // With the writer thread, as the application saves: what the caller waits for, and
    // when the state is on disk.
    std::vector<double> bgTotals, bgOnDisk, bgLater, bgLaterOnDisk;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        {
            // The inner block ends this library before the next one opens the same index.
            BookLibrary library(folder + "/Books", index);
            const double load = timer.nsecsElapsed() / 1e6;
            // A load that gave up early would look fast, so a wrong book count or an invalid index
            // ends the benchmark for this size.
            if (library.books().size() != bookCount || !library.didLoadValidIndex()) {
                std::fprintf(stderr, "load failed\n");
                return;
            }
            timer.restart();
            // Each update stores a value the book does not already hold. Book 1, for example, goes
            // from 0.42 to 0.25 in run 0, to 0.51 in run 1 and then to 0.41 with the writer
            // thread. The highest index used is 8, in run 6, well inside the smallest library.
            library.updateProgress(library.books().at(run).id(), 0.5 + run / 100.0);
            const double save = timer.nsecsElapsed() / 1e6;
            timer.restart();
            library.updateProgress(library.books().at(run + 1).id(), 0.25);
            laterSaves.push_back(timer.nsecsElapsed() / 1e6);
            loads.push_back(load);
            saves.push_back(save);
            // Summed for each run, so the printed total is the median of sums and may differ from
            // the sum of the printed medians.
            totals.push_back(load + save);
        }
        timer.restart();
        BookLibrary library(folder + "/Books", index);
        // Has to come before the update, or that save would be made on this thread.
        library.writeInBackground({});
        library.updateProgress(library.books().at(run).id(), 0.4 + run / 100.0);
        bgTotals.push_back(timer.nsecsElapsed() / 1e6);
        library.flush();
        // The timer was not restarted before flush(), so this figure includes the load and the
        // caller's share already noted in bgTotals.
        bgOnDisk.push_back(timer.nsecsElapsed() / 1e6);
        // After flush() nothing is pending, so the later save is timed by itself.
        timer.restart();
        library.updateProgress(library.books().at(run + 2).id(), 0.75);
        bgLater.push_back(timer.nsecsElapsed() / 1e6);
        library.flush();
        bgLaterOnDisk.push_back(timer.nsecsElapsed() / 1e6);
    }
    // Where the time goes: the index codec and the atomic writes of a save (backup and index).
    std::vector<double> decodes, encodes, writes;
    for (int run = 0; run < std::min(runs, 5); ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<Book> books = Book::decodeList(bytes);
        decodes.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        const QByteArray encoded = Book::encodeList(books);
        encodes.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        LocalFileSystem().writeFileAtomically(folder + "/probe.json", encoded);
        writes.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("  on one thread: decode %.1f ms, encode %.1f ms; one atomic write %.1f ms\n",
        median(decodes), median(encodes), median(writes));
    std::printf("  saved by the caller: load + one save %.1f ms (load %.1f ms), a later save "
                "%.1f ms\n",
        median(totals), median(loads), median(saves) >= 0 ? median(laterSaves) : 0.0);
    std::printf("  saved by the writer thread: load + one save %.1f ms for the caller (on disk "
                "after %.1f ms), a later save %.2f ms for the caller (on disk after %.1f ms)\n",
        median(bgTotals), median(bgOnDisk), median(bgLater), median(bgLaterOnDisk));
    std::printf(
        "  (median of %d; aim at 5,000: load + save < 150 ms, a later save < 60 ms)\n", runs);
    BookLibrary reopened(folder + "/Books", index);
    QFile file(index);
    // Compared with the reopened list and not with bytes, because the updates above have changed
    // the progress of some books.
    const bool same
        = file.open(QIODevice::ReadOnly) && file.readAll() == Book::encodeList(reopened.books());
    std::printf("  index bytes %s the encoded list\n", same ? "equal" : "DIFFER FROM");
}

// One index write as a save makes it (the old index kept as the backup, the new one written
// and synced, moved in place), beside dd writing the same bytes to a new file and syncing it.
void benchIndexWrite(const QString &folder, int bookCount)
{
    // A folder of its own keeps these files apart from the library.json that benchLoadAndSave
    // leaves in the same place.
    const QString index = folder + "/write/library.json";
    const QString copy = folder + "/write/dd-copy.json";
    const QString bytesFile = folder + "/write/bytes.json";
    QDir().mkpath(folder + "/write");
    EncodedBooks encoded;
    // Each book is encoded once, before any timing, and the same encoded books go to every write.
    for (const Book &b : largeLibrary(bookCount, 20))
        encoded.append(std::make_shared<const EncodedBook>(b));
    const QByteArray bytes = BookLibraryWriter::joined(encoded);
    // The index has to exist so that the first write already has an old one to keep as backup; the
    // other file is what dd reads.
    for (const QString &path : { index, bytesFile }) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return;
        }
    }
    BookLibraryWriter writer({ folder + "/write/Books", index, index + ".bak", index + ".corrupt" },
        std::make_shared<LocalFileSystem>(), std::nullopt);
    writer.writeNow(encoded); // the first write decodes the index it found; later ones trust it

    constexpr int runs = 7;
    std::vector<double> writes, dds;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        writer.writeNow(encoded);
        writes.push_back(timer.nsecsElapsed() / 1e6);

        // Removed before the timer restarts, so dd creates a new file each time and the deletion
        // is not counted.
        QFile::remove(copy);
        QProcess dd;
        timer.restart();
        dd.start(QStringLiteral("dd"),
            { "if=" + bytesFile, "of=" + copy, QStringLiteral("bs=4M"),
                QStringLiteral("conv=fsync"), QStringLiteral("status=none") });
        // Also false when dd could not be started or ran past two minutes.
        if (!dd.waitForFinished(120000) || dd.exitCode() != 0) {
            std::fprintf(stderr, "dd failed\n");
            return;
        }
        dds.push_back(timer.nsecsElapsed() / 1e6);
    }
    // Every write stores the same books, so after the last one the index and the backup made from
    // its predecessor must both equal bytes.
    QFile written(index);
    QFile backup(index + ".bak");
    const bool same = written.open(QIODevice::ReadOnly) && backup.open(QIODevice::ReadOnly)
        && written.readAll() == bytes && backup.readAll() == bytes;
    std::printf("index write, %d books (%.1f MB): %.1f ms, dd conv=fsync of the same bytes "
                "%.1f ms, ratio %.2f (aim <= 2); index and backup %s\n",
        bookCount, bytes.size() / 1e6, median(writes), median(dds), median(writes) / median(dds),
        same ? "hold the bytes" : "DIFFER");
    QDir(folder + "/write").removeRecursively();
}

void benchHash(const QString &folder, qint64 megabytes)
{
    const QString path = folder + "/big.bin";
    {
        // The block closes the file, which puts buffered data out before anything hashes it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return;
        }
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        // A xorshift generator: its state must not start at zero, or it would stay zero. It
        // carries on from one chunk to the next, so the chunks are not copies of each other.
        quint32 x = 2463534242u;
        for (qint64 m = 0; m < megabytes; ++m) {
            for (qsizetype i = 0; i < chunk.size(); ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                chunk[i] = char(x);
            }
            file.write(chunk);
        }
    }

    ContentHasher::sha256OfFile(path); // warm the page cache for both contenders
    std::vector<double> ours, theirs;
    QString ourDigest, theirDigest;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        ourDigest = ContentHasher::sha256OfFile(path);
        ours.push_back(timer.nsecsElapsed() / 1e6);

        // Restarted before the process is made, so the start-up of openssl counts in its time.
        timer.restart();
        QProcess process;
        // -r prints the digest first, as sha256sum does.
        process.start("openssl", { "dgst", "-sha256", "-r", path });
        process.waitForFinished(-1);
        theirs.push_back(timer.nsecsElapsed() / 1e6);
        // A SHA-256 digest is 64 hex digits; the file name after it is cut off.
        theirDigest = QString::fromLatin1(process.readAllStandardOutput().left(64));
    }
    const double a = median(ours), b = median(theirs);
    // Chunks are 2^20 bytes, hence the factor 1.048576 to decimal megabytes, and megabytes per
    // millisecond equal gigabytes per second: 512 chunks in 400 ms are 536.9 MB, or 1.34 GB/s.
    std::printf("hash %lld MB: ContentHasher %.0f ms (%.2f GB/s), openssl dgst -sha256 %.0f ms, "
                "ratio %.2f (aim <= 1.2), digests %s\n",
        static_cast<long long>(megabytes), a, megabytes * 1.048576 / a, b, a / b,
        ourDigest == theirDigest ? "agree" : "DIFFER");
    QFile::remove(path);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Text that is not a number becomes 0, which leaves an empty file to hash.
    const qint64 megabytes = args.size() > 1 ? args.at(1).toLongLong() : 512;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    for (const int count : { 500, 5000, 20000 })
        benchLoadAndSave(dir.path(), count);
    for (const int count : { 5000, 20000 })
        benchIndexWrite(dir.path(), count);
    benchHash(dir.path(), megabytes);
    return 0;
}

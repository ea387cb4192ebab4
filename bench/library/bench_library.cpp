// Load and save of a large library, and hashing a large file next to sha256sum.
// Usage: bench_library [hash size in MB, default 512]
#include "Book.h"
#include "BookLibrary.h"
#include "ContentHasher.h"
#include "LocalFileSystem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmere;

namespace {

QList<Book> largeLibrary(int bookCount, int notesPerBook)
{
    QList<Book> books;
    books.reserve(bookCount);
    for (int i = 0; i < bookCount; ++i) {
        const QUuid id = QUuid::createUuid();
        QList<ReadingNote> notes;
        for (int n = 0; n < notesPerBook; ++n) {
            notes.append(ReadingNote(QUuid::createUuid(), Date(700000000 + n),
                QStringLiteral("那一年，他在江边第%1次看见了远处的灯火。").arg(n),
                QStringLiteral("读到这里想起了小时候的事。"), n / 20.0, std::nullopt, std::nullopt,
                qint64(n) * 1000, 24, std::nullopt, std::nullopt, HighlightColor::yellow));
        }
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void benchLoadAndSave(const QString &folder)
{
    const QString index = folder + "/library.json";
    const QByteArray bytes = Book::encodeList(largeLibrary(5000, 20));
    {
        QFile file(index);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(index));
            return;
        }
    }
    std::printf("library: 5000 books, 20 notes each, index %.1f MB\n", bytes.size() / 1e6);

    std::vector<double> loads, saves, laterSaves, totals;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        BookLibrary library(folder + "/Books", index);
        const double load = timer.nsecsElapsed() / 1e6;
        if (library.books().size() != 5000 || !library.didLoadValidIndex()) {
            std::fprintf(stderr, "load failed\n");
            return;
        }
        timer.restart();
        library.updateProgress(library.books().at(run).id(), 0.5 + run / 100.0);
        const double save = timer.nsecsElapsed() / 1e6;
        timer.restart();
        library.updateProgress(library.books().at(run + 1).id(), 0.25);
        laterSaves.push_back(timer.nsecsElapsed() / 1e6);
        loads.push_back(load);
        saves.push_back(save);
        totals.push_back(load + save);
    }
    // Where the time goes: the index codec and the atomic writes of a save (backup and index).
    std::vector<double> decodes, encodes, writes;
    for (int run = 0; run < 5; ++run) {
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
    std::printf("  decode %.1f ms, encode %.1f ms, one atomic write %.1f ms\n", median(decodes),
        median(encodes), median(writes));
    std::printf(
        "load %.1f ms, one save %.1f ms, load + save %.1f ms (median of %zu; aim < 150 ms)\n",
        median(loads), median(saves), median(totals), totals.size());
    std::printf("a later save (one book changed) %.1f ms\n", median(laterSaves));
    BookLibrary reopened(folder + "/Books", index);
    QFile file(index);
    const bool same
        = file.open(QIODevice::ReadOnly) && file.readAll() == Book::encodeList(reopened.books());
    std::printf("index bytes %s the encoded list\n", same ? "equal" : "DIFFER FROM");
}

void benchHash(const QString &folder, qint64 megabytes)
{
    const QString path = folder + "/big.bin";
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return;
        }
        QByteArray chunk(1 << 20, Qt::Uninitialized);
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

        timer.restart();
        QProcess process;
        process.start("sha256sum", { path });
        process.waitForFinished(-1);
        theirs.push_back(timer.nsecsElapsed() / 1e6);
        theirDigest = QString::fromLatin1(process.readAllStandardOutput().left(64));
    }
    const double a = median(ours), b = median(theirs);
    std::printf("hash %lld MB: ContentHasher %.0f ms (%.2f GB/s), sha256sum %.0f ms, ratio %.2f "
                "(aim <= 1.2), digests %s\n",
        static_cast<long long>(megabytes), a, megabytes * 1.048576 / a, b, a / b,
        ourDigest == theirDigest ? "agree" : "DIFFER");
    QFile::remove(path);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 megabytes = args.size() > 1 ? args.at(1).toLongLong() : 512;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    benchLoadAndSave(dir.path());
    benchHash(dir.path(), megabytes);
    return 0;
}

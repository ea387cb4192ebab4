// Importing 500 files (TXT, EPUB and PDF, about 1 GB in all) into a shelf of 5,000 books, with
// the shelf's controller listening: the whole import's time and the longest stall of the GUI
// thread's event loop while it runs and its scans are applied. The EPUB and PDF files are
// filler under those names: their scans fail fast, as a damaged book's would.
// Usage: bench_import [file count, default 500] [MB in all, default 1000]
#include "AppState.h"
#include "BookLibrary.h"
#include "LibraryController.h"

#include "../support/BenchMeasures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace quillmere;
using benchsupport::ms;

namespace {

QList<Book> shelfOf(int count)
{
    QList<Book> books;
    for (int i = 0; i < count; ++i) {
        const QUuid id = QUuid::createUuid();
        books.append(Book(id, QStringLiteral("旧书%1").arg(i), std::nullopt, BookFormat::txt,
            id.toString(QUuid::WithoutBraces).toUpper() + ".txt", Date(700000000 + i), std::nullopt,
            0, 0, std::nullopt, std::nullopt, {}, {}, std::nullopt,
            QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0')), Date(700000001), std::nullopt));
    }
    return books;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
    const qint64 totalMB = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;
    QTemporaryDir dir;
    const QString sources = dir.filePath(QStringLiteral("下载 的 书"));
    QDir().mkpath(sources);
    QStringList paths;
    qint64 bytes = 0;
    {
        const QByteArray line
            = QStringLiteral("春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。\n").toUtf8();
        const qint64 each = totalMB * 1000 * 1000 / files;
        const char *const extensions[] = { "txt", "epub", "pdf" };
        for (int i = 0; i < files; ++i) {
            const QString path = sources
                + QStringLiteral("/第 %1 本.%2").arg(i).arg(QLatin1String(extensions[i % 3]));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            QByteArray chunk;
            chunk.reserve(1 << 20);
            chunk.append('#').append(QByteArray::number(i)).append('\n');
            while (chunk.size() < (1 << 20))
                chunk.append(line);
            for (qint64 written = 0; written < each; written += chunk.size()) {
                chunk[0] = char('0' + (written / chunk.size()) % 10); // every file its own content
                file.write(chunk.constData(), std::min<qint64>(chunk.size(), each - written));
            }
            bytes += file.size();
            paths << path;
        }
    }
    const QString books = dir.filePath(QStringLiteral("Library/Books"));
    const QString index = dir.filePath(QStringLiteral("Library/library.json"));
    QDir().mkpath(books);
    {
        QFile file(index);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(Book::encodeList(shelfOf(5000)));
    }
    AppState::Options options;
    options.backgroundWork = true;
    AppState state(std::make_unique<BookLibrary>(books, index), options);
    LibraryController shelf(&state);

    benchsupport::StallWatch stalls;

    QEventLoop loop;
    QObject::connect(&state, &AppState::importFinished, &loop, &QEventLoop::quit);
    QElapsedTimer total;
    total.start();
    stalls.start();
    QElapsedTimer call;
    call.start();
    state.importFiles(paths);
    const double callTime = ms(call.nsecsElapsed());
    loop.exec();
    const double importTime = ms(total.nsecsElapsed());
    // Then the scans of the new EPUB and PDF books.
    const auto unscanned = [&] {
        return std::count_if(state.library().books().cbegin(), state.library().books().cend(),
            [](const Book &b) { return b.format != BookFormat::txt && !b.metadataUpdatedAt; });
    };
    while (unscanned() > 0 && total.elapsed() < 600000) {
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
    const double withScans = ms(total.nsecsElapsed());
    state.library().flush();
    std::printf("import of %d files (%.2f GB) into a shelf of 5000 books: %lld imported, %.0f ms "
                "(with their scans %.0f ms); importFiles returned after %.2f ms; longest "
                "GUI-thread stall %.1f ms (aim < 50 ms)\n",
        files, bytes / 1e9, qlonglong(state.library().books().size() - 5000), importTime, withScans,
        callTime, stalls.longest());
    return 0;
}

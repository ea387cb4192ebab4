// Reading in a large library: a progress save every 1.2 s, as the readers make while the
// page moves, with the shelf's controller listening. Prints the GUI thread's time per save
// and the longest stall of its event loop, at 5,000 and 20,000 books with 20 notes each.
// Usage: bench_reading [saves per size, default 25]
#include "AppState.h"
#include "BookLibrary.h"
#include "LibraryController.h"

#include "../support/BenchMeasures.h"
#include "../support/GeneratedNotes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmere;
using benchsupport::ms;

namespace {

QList<Book> largeLibrary(int bookCount)
{
    QList<Book> books;
    books.reserve(bookCount);
    for (int i = 0; i < bookCount; ++i) {
        const QUuid id = QUuid::createUuid();
        const QList<ReadingNote> notes = benchsupport::generatedNotes(20);
        books.append(Book(id, QStringLiteral("书名%1").arg(i), QStringLiteral("作者"),
            BookFormat::txt, id.toString(QUuid::WithoutBraces).toUpper() + ".txt",
            Date(700000000 + i), Date(710000000 + i), 0.42, 0, std::nullopt, std::nullopt, {},
            notes, std::nullopt, std::nullopt, Date(700000001), TextEncoding::utf8));
    }
    return books;
}

void benchReading(const QString &folder, int bookCount, int saves)
{
    const QString books = folder + QStringLiteral("/Books");
    const QString index = folder + QStringLiteral("/library.json");
    {
        QFile file(index);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(Book::encodeList(largeLibrary(bookCount)));
    }
    AppState::Options options;
    options.backgroundWork = true;
    AppState state(std::make_unique<BookLibrary>(books, index), options);
    LibraryController shelf(&state);
    const QUuid reading = state.books().at(bookCount / 2).id();
    state.markOpened(reading);

    std::vector<double> perSave;
    benchsupport::StallWatch stalls;
    stalls.start();
    // The same loop with no save at all: what the machine's load alone costs.
    {
        QEventLoop idle;
        QTimer::singleShot(100, [&] { stalls.reset(); });
        QTimer::singleShot(3000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    const double idleStall = stalls.longest();
    stalls.reset();
    QEventLoop loop;
    int done = 0;
    QTimer saver;
    saver.setInterval(1200);
    QObject::connect(&saver, &QTimer::timeout, [&] {
        QElapsedTimer t;
        t.start();
        // What a reader does for a progress save.
        state.library().updateProgress(reading, 0.01 * (done + 1), done * 100, 100000);
        state.reload();
        perSave.push_back(ms(t.nsecsElapsed()));
        if (++done == saves)
            loop.quit();
    });
    saver.start();
    loop.exec();
    state.library().flush();
    std::sort(perSave.begin(), perSave.end());
    std::printf("%d books x 20 notes: progress save on the GUI thread median %.2f ms, max %.2f "
                "ms; longest GUI-thread stall over %d saves %.2f ms (aim < 8 ms; %.2f ms idle)\n",
        bookCount, perSave[perSave.size() / 2], perSave.back(), saves, stalls.longest(), idleStall);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int saves = argc > 1 ? std::max(2, atoi(argv[1])) : 25;
    for (const int count : { 5000, 20000 }) {
        QTemporaryDir dir;
        benchReading(dir.path(), count, saves);
    }
    return 0;
}

// The child of tst_killedsave: opens the library in the folder given, and imports a small
// file again and again, printing each new book's identifier once its save is on disk. With
// "--wait" it waits for a line on its input between the load and the first save.
#include "BookLibrary.h"
#include "UuidText.h"

#include <QCoreApplication>

#include <cstdio>

using namespace quillmere;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString source = QString::fromLocal8Bit(argv[2]);
    BookLibrary library(
        folder + QStringLiteral("/Books"), folder + QStringLiteral("/library.json"));
    // As the application starts: this process alone saves the library.
    library.removeStrayTemporaryFiles();
    library.writeInBackground({});
    std::printf("loaded %lld\n", qlonglong(library.books().size()));
    std::fflush(stdout);
    // Asked to wait: another program may change the files before the first save.
    if (argc > 3 && qstrcmp(argv[3], "--wait") == 0) {
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 2;
    }
    const auto settled = [&] {
        library.flush();
        bool failed = false;
        for (const BookLibrary::SaveOutcome &outcome : library.settleSaves()) {
            if (outcome.failure) {
                std::fprintf(stderr, "%s\n", qPrintable(*outcome.failure));
                failed = true;
            }
        }
        return !failed;
    };
    // One save per line, so a kill right after a line meets the next save midway.
    for (int i = 0;; ++i) {
        const Book book = library.importBook(source, true, std::nullopt);
        if (settled()) {
            std::printf("saved %s\n", qPrintable(uuidText(book.id())));
            std::fflush(stdout);
        }
        library.updateProgress(library.books().at(i % library.books().size()).id(), 0.5);
        settled();
    }
}

#include "Book.h"
#include "BookLibrary.h"
#include "BookLibraryDecoder.h"
#include "Error.h"
#include "UuidText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmere;

static bool libraryDecodes(const QByteArray &bytes)
{
    try {
        decodeBookList(bytes);
        return true;
    } catch (const Error &) {
        return false;
    }
}

// A process saving a large library is killed at random moments, now and then after another
// program damaged the index under it; every book whose save had finished before the kill must
// load again, from the index or its backup, and the backup always reads as a book list.
class KilledSaveTest : public QObject
{
    Q_OBJECT

private slots:
    void everySavedBookSurvivesKill()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Library"));
        QDir().mkpath(folder + QStringLiteral("/Books"));
        QList<Book> books;
        for (int i = 0; i < 5000; ++i) {
            const QUuid id = QUuid::createUuid();
            books.append(Book(id, QStringLiteral("书%1").arg(i), QStringLiteral("作者"),
                BookFormat::txt, uuidText(id) + QStringLiteral(".txt"), Date(700000000 + i),
                std::nullopt, 0.25, 0, std::nullopt, std::nullopt, {}, {}, std::nullopt,
                std::nullopt, std::nullopt, std::nullopt));
        }
        {
            QFile index(folder + QStringLiteral("/library.json"));
            QVERIFY(index.open(QIODevice::WriteOnly));
            index.write(Book::encodeList(books));
        }
        const QString source = dir.filePath(QStringLiteral("小书.txt"));
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("短短的一本书。");
        }

        // Kill moments are spread around the time the child takes to finish its first save,
        // so a slower build (sanitizers, a loaded machine) still kills before, during and after.
        qint64 firstSave = 0;
        {
            QProcess child;
            QElapsedTimer clock;
            child.start(QStringLiteral(QUILLMERE_LIBRARY_SAVER), { folder, source });
            QVERIFY(child.waitForStarted());
            clock.start();
            QByteArray out;
            while (!out.contains("saved ") && clock.elapsed() < 60000) {
                child.waitForReadyRead(100);
                out += child.readAllStandardOutput();
            }
            firstSave = clock.elapsed();
            child.kill();
            QVERIFY(child.waitForFinished());
            QVERIFY2(out.contains("saved "), "the saver never finished a save");
        }

        QSet<QString> saved;
        int kills = 0;
        int killedMidSave = 0;
        int damaged = 0;
        const QString indexPath = folder + QStringLiteral("/library.json");
        const QString backupPath = indexPath + QStringLiteral(".bak");
        QElapsedTimer elapsed;
        elapsed.start();
        for (int run = 0; run < 60 && elapsed.elapsed() < std::max<qint64>(60000, firstSave * 36);
             ++run) {
            // Every third run another program damages the index while the saver runs, before
            // its first save or after some; the kill comes once it has saved over the damage.
            const bool damage = run % 3 == 1;
            const bool beforeFirstSave = damage && (run / 3) % 2 == 0;
            QProcess child;
            child.start(QStringLiteral(QUILLMERE_LIBRARY_SAVER),
                beforeFirstSave ? QStringList{ folder, source, QStringLiteral("--wait") }
                                : QStringList{ folder, source });
            QVERIFY(child.waitForStarted());
            QByteArray out;
            if (damage) {
                const auto waitFor = [&](const QByteArray &what, int count) {
                    QElapsedTimer waited;
                    waited.start();
                    while (out.count(what) < count && waited.elapsed() < 60000) {
                        child.waitForReadyRead(100);
                        out += child.readAllStandardOutput();
                    }
                    return out.count(what) >= count;
                };
                if (beforeFirstSave)
                    QVERIFY2(waitFor("loaded ", 1), "the saver never loaded");
                else
                    QVERIFY2(waitFor("saved ", 1), "the saver never saved");
                const int before = int(out.count("saved "));
                QFile index(indexPath);
                QVERIFY(index.open(QIODevice::ReadWrite));
                if ((run / 6) % 2 == 0)
                    QVERIFY(index.resize(index.size() / 2));
                else
                    index.write("garbage, not a book list");
                index.close();
                ++damaged;
                if (beforeFirstSave)
                    child.write("go\n");
                // At once after the save that met the damage, which chose the backup, while
                // the next one runs.
                QVERIFY2(waitFor("saved ", before + 1), "the saver stopped after the damage");
            } else {
                QTest::qWait(int(firstSave / 4
                    + QRandomGenerator::global()->bounded(quint64(firstSave * 2 + 1))));
            }
            child.kill();
            QVERIFY(child.waitForFinished());
            ++kills;
            out += child.readAllStandardOutput();
            const QList<QByteArray> lines = out.split('\n');
            int savedThisRun = 0;
            for (const QByteArray &line : lines) {
                // A line cut by the kill names no finished save.
                if (line.startsWith("saved ") && line.size() == 6 + 36) {
                    saved.insert(QString::fromLatin1(line.mid(6)));
                    ++savedThisRun;
                }
            }
            if (savedThisRun > 0)
                ++killedMidSave;

            // The backup never holds anything but a book list.
            QFile backup(backupPath);
            if (backup.exists()) {
                QVERIFY(backup.open(QIODevice::ReadOnly));
                QVERIFY2(libraryDecodes(backup.readAll()),
                    qPrintable(QStringLiteral("backup damaged after kill %1").arg(kills)));
            }
            const BookLibrary library(
                folder + QStringLiteral("/Books"), folder + QStringLiteral("/library.json"));
            QVERIFY2(library.didLoadValidIndex(), "neither the index nor its backup loads");
            QSet<QString> loaded;
            for (const Book &b : library.books())
                loaded.insert(uuidText(b.id()));
            QVERIFY(loaded.size() >= 5000);
            for (const QString &id : std::as_const(saved))
                QVERIFY2(loaded.contains(id),
                    qPrintable(QStringLiteral("lost %1 after kill %2").arg(id).arg(kills)));
        }
        qInfo("the index damaged in %d runs", damaged);
        qInfo("%d kills in %lld ms, %d of them after saves had finished, %lld books saved "
              "and found again",
            kills, qlonglong(elapsed.elapsed()), killedMidSave, qlonglong(saved.size()));
        QVERIFY(kills >= 20);
        QVERIFY(!saved.isEmpty());
    }
};

QTEST_GUILESS_MAIN(KilledSaveTest)
#include "tst_killedsave.moc"

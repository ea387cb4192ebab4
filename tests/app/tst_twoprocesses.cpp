/*
 * Starts the built program as child processes and judges it from outside, by exit codes, error
 * output, the socket file and library.json. The first launch is given no file and must have its
 * socket in place before the second is started with a book. All tests share the user's one
 * library, so the test that expects no index has to run first, and each uses a book name of its
 * own. Separate sessions are made by giving the children different runtime folders.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Two launches of the real program for one user: the later one hands its file to the running
// one and exits, and only the running one writes the library.
class TestTwoProcesses : public QObject
{
    Q_OBJECT

private slots:
    void laterLaunchHandsItsFileOver();
    void otherSessionOnTheSameLibraryHandsOver();
    void unreachableOwnerMeansNoWrite();
};

namespace {

// The children inherit the data location from this process, so both sides mean the same file.
QString indexPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Quillmere/library.json");
}

// A private runtime folder of another session of the same user.
QProcessEnvironment sessionWithRuntime(const QString &folder)
{
    QDir().mkpath(folder);
    // A runtime folder has to belong to its user alone, with mode 0700, and mkpath() gives wider
    // rights.
    QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    return env;
}

// Returns the path even if the file could not be written. The base of the name is what the tests
// look for in the index.
QString writeBook(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
    return path;
}

// Opens the file anew on each call, as saves replace it. With no index it gives empty bytes, so a
// comparison of before and after works then too.
QByteArray readIndex()
{
    QFile f(indexPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestTwoProcesses::laterLaunchHandsItsFileOver()
{
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("山居笔记.txt"));
    {
        // The block closes the file, so the text is on disk before another process reads it.
        QFile f(book);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xE5\xB1\xB1\xE5\xB1\x85\xE7\xAC\x94\xE8\xAE\xB0\n"); // 山居笔记
    }
    const QString index = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Quillmere/library.json");
    // Needs a data location nobody has used yet, or an old book could pass for the new one.
    QVERIFY(!QFile::exists(index));

    QProcess first;
    // The running program's errors go to the test's own output, where they help to explain a
    // failure.
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(QUILLMERE_BINARY), {});
    QVERIFY(first.waitForStarted());
    const QString socket
        = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/Quillmere.socket";
    // waitForStarted() tells just that the process exists. A second launch made before the socket
    // is there would find nobody to take its file.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);

    QProcess second;
    second.start(QStringLiteral(QUILLMERE_BINARY), { book });
    // Blocking is fine here, as the program that answers has its own process and event loop.
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // It starts no web engine, so it says nothing about one (as root it would have a reason to).
    const QByteArray said = second.readAllStandardError();
    QVERIFY2(!said.contains("sandbox") && !said.contains("web engine"), said.constData());

    // The later launch may exit once its file is handed over, before the import has been saved, so
    // the index is awaited.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(index), 10000);
    QFile f(index);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The title stands in the JSON as plain UTF-8 and not as escapes, so its bytes can be searched
    // for.
    QVERIFY(f.readAll().contains("山居笔记"));
    QCOMPARE(first.state(), QProcess::Running);

    // The same file again is a duplicate: still one book, and the later launch still exits 0.
    QProcess third;
    third.start(QStringLiteral(QUILLMERE_BINARY), { book });
    QVERIFY(third.waitForFinished(30000));
    QCOMPARE(third.exitCode(), 0);
    // A duplicate leaves no mark to wait for, so this gives a wrong second entry time to be saved.
    QTest::qWait(500);
    QFile again(index); // saves replace the file: read the new one
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll().count("山居笔记"), 1);

    // Asks for a normal end. If a check above fails, the QProcess destructor kills the child
    // instead.
    first.terminate();
    QVERIFY(first.waitForFinished(10000));
}

// The second launch has no socket in run-b, so it must find the one in run-a by way of the
// library.
void TestTwoProcesses::otherSessionOnTheSameLibraryHandsOver()
{
    QTemporaryDir dir;
    const QString book = writeBook(dir, QStringLiteral("边城.txt"), "\xE8\xBE\xB9\xE5\x9F\x8E\n");
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.setProcessEnvironment(sessionWithRuntime(dir.filePath(QStringLiteral("run-a"))));
    first.start(QStringLiteral(QUILLMERE_BINARY), {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        QFile::exists(dir.filePath(QStringLiteral("run-a/Quillmere.socket"))), 10000);

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.setProcessEnvironment(sessionWithRuntime(dir.filePath(QStringLiteral("run-b"))));
    second.start(QStringLiteral(QUILLMERE_BINARY), { book });
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The index is read again on each try, until the running program has saved the book.
    QTRY_VERIFY_WITH_TIMEOUT(readIndex().contains("边城"), 10000);
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    QVERIFY(first.waitForFinished(10000));
}

// The library is open in a process this one can't reach: it says so and writes nothing.
void TestTwoProcesses::unreachableOwnerMeansNoWrite()
{
    QTemporaryDir dir;
    const QString book = writeBook(dir, QStringLiteral("孤岛.txt"), "\xE5\xAD\xA4\xE5\xB2\x9B\n");
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.setProcessEnvironment(sessionWithRuntime(dir.filePath(QStringLiteral("run-a"))));
    first.start(QStringLiteral(QUILLMERE_BINARY), {});
    QVERIFY(first.waitForStarted());
    const QString socket = dir.filePath(QStringLiteral("run-a/Quillmere.socket"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);
    // As a sandbox would hide it.
    QVERIFY(QFile::remove(socket));
    // Taken once the first program is listening and before the second starts, so a difference
    // later would come after that launch.
    const QByteArray indexBefore = readIndex();

    QProcess second;
    // The error output isn't forwarded here, as it is read below.
    second.setProcessEnvironment(sessionWithRuntime(dir.filePath(QStringLiteral("run-b"))));
    second.start(QStringLiteral(QUILLMERE_BINARY), { book });
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    // The user's file was not taken, so the exit code must tell that apart from the 0 of a
    // hand-over.
    QCOMPARE(second.exitCode(), 1);
    const QString said = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("墨舟的书库已在另一处打开")), qPrintable(said));
    // Compared byte for byte, so even a rewrite that adds no book would be noticed.
    QCOMPARE(readIndex(), indexBefore);
    QVERIFY(!readIndex().contains("孤岛"));
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    QVERIFY(first.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TestTwoProcesses)
#include "tst_twoprocesses.moc"

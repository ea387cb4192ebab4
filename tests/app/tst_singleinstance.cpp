/*
 * Plays several launches of the application with SingleInstance objects inside one process. The
 * object that claims the data folder becomes the primary and listens on a socket in its runtime
 * folder, and a later one fails to claim and sends its paths there. The primary answers from the
 * event loop of the test's thread, so a blocking send runs on a pool thread while that loop is
 * kept turning. The data folder decides who is primary, and the runtime folder may differ.
 */
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <QtConcurrent/QtConcurrentRun>
#include <atomic>

using namespace quillmere;

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void laterLaunchHandsOverItsPaths();
    void garbageIsIgnored();
    void noPrimaryMeansNoHandOver();
    void otherRuntimeFolderFindsThePrimary();
    void answeredOnlyOnceTaken();
    void lockOfAGoneProcessIsTaken();
};

void TestSingleInstance::laterLaunchHandsOverItsPaths()
{
    QTemporaryDir dir;
    SingleInstance first(dir.filePath("data"), dir.filePath("run"));
    QVERIFY(first.claim());
    SingleInstance second(dir.filePath("data"), dir.filePath("run"));
    QVERIFY(!second.claim());

    QSignalSpy received(&first, &SingleInstance::filesReceived);
    // A name outside ASCII and one with a space must both arrive unchanged.
    const QStringList paths{ QStringLiteral("/tmp/桃花源记.txt"), QStringLiteral("/tmp/a b.pdf") };
    // The sender blocks, so it runs beside the event loop that serves the socket.
    auto sent = QtConcurrent::run([&] { return second.sendToPrimary(paths); });
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.first().first().toStringList(), paths);
    // result() blocks until the sender is done, and a blocked loop could not answer the sender.
    // The wait therefore comes first.
    QTRY_VERIFY(sent.isFinished());
    QVERIFY(sent.result());
}

void TestSingleInstance::garbageIsIgnored()
{
    QTemporaryDir dir;
    SingleInstance first(dir.filePath("data"), dir.filePath("run"));
    QVERIFY(first.claim());
    QSignalSpy received(&first, &SingleInstance::filesReceived);
    QLocalSocket socket;
    socket.connectToServer(dir.filePath(QStringLiteral("run/Quillmere.socket")));
    QVERIFY(socket.waitForConnected(1000));
    // Both lines are whole JSON values ended by a newline, but the first is an object and the
    // second a list of numbers, so neither is a list of paths.
    socket.write("{\"not\":\"a list\"}\n[1, 2]\n");
    socket.flush();
    // A signal that must not come can't be awaited, so the loop runs for a fixed time.
    QTest::qWait(200);
    QCOMPARE(received.count(), 0);
}

// Nobody has claimed this folder, so the send must return false and not hang.
void TestSingleInstance::noPrimaryMeansNoHandOver()
{
    QTemporaryDir dir;
    SingleInstance lonely(dir.filePath("data"), dir.filePath("run"));
    QVERIFY(!lonely.sendToPrimary({ QStringLiteral("/x.txt") }, 300));
}

// Another session (its own runtime folder) on the same library still reaches the running one.
void TestSingleInstance::otherRuntimeFolderFindsThePrimary()
{
    QTemporaryDir dir;
    SingleInstance first(dir.filePath("data"), dir.filePath("run-a"));
    QVERIFY(first.claim());
    // The data folder is the one thing the two share, as the socket lies in run-a and not in
    // run-b.
    SingleInstance second(dir.filePath("data"), dir.filePath("run-b"));
    QVERIFY(!second.claim());
    QSignalSpy received(&first, &SingleInstance::filesReceived);
    auto sent = QtConcurrent::run([&] { return second.sendToPrimary({ "/tmp/x.txt" }, 5000); });
    QTRY_COMPARE(received.count(), 1);
    QTRY_VERIFY(sent.isFinished());
    QVERIFY(sent.result());
}

// The sender hears "ok" only after the running one has emitted the files: a receiver busy in
// a nested wait still has them.
void TestSingleInstance::answeredOnlyOnceTaken()
{
    QTemporaryDir dir;
    SingleInstance first(dir.filePath("data"), dir.filePath("run"));
    QStringList taken;
    // Atomic because a pool thread sets it while the test's thread reads it.
    std::atomic_bool answered = false;
    QFuture<bool> sent;
    // Starts as true, so the last check fails if the slot below never runs.
    bool answeredBeforeTaken = true;
    // Both objects live in this thread, so the slot runs inside the emit and sees the flag as it
    // was when the files were handed out.
    connect(&first, &SingleInstance::filesReceived, this, [&](const QStringList &paths) {
        answeredBeforeTaken = answered;
        taken << paths;
    });
    // Claimed after the slot is connected, so no files can arrive unheard.
    QVERIFY(first.claim());
    SingleInstance second(dir.filePath("data"), dir.filePath("run"));
    sent = QtConcurrent::run([&] {
        const bool ok = second.sendToPrimary({ "/tmp/y.txt" }, 5000);
        // Set once the send has returned, which is after the primary's answer.
        answered = true;
        return ok;
    });
    QTRY_VERIFY(sent.isFinished());
    QVERIFY(sent.result());
    QCOMPARE(taken, QStringList{ "/tmp/y.txt" });
    QVERIFY(!answeredBeforeTaken);
}

// A lock left by a process that was killed: its process is gone, so the lock is stale however
// young it is; a lock whose process lives is not.
void TestSingleInstance::lockOfAGoneProcessIsTaken()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("data")));
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    // Waiting also collects the ended process, so its id no longer belongs to anything that runs.
    QVERIFY(gone.waitForFinished());
    // QProcess reports 0 once its process has ended, and 999999 is written then.
    const qint64 deadPid = gone.processId() > 0 ? gone.processId() : 999999;
    {
        // Process id, application name and host name, a line each, as in a QLockFile. The host is
        // this machine's because a process id means nothing on another. The block closes the file
        // before the claim.
        QFile lock(dir.filePath("data/Quillmere.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(deadPid) + '\n' + QCoreApplication::applicationName().toUtf8()
            + '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
    }
    SingleInstance next(dir.filePath("data"), dir.filePath("run"));
    QVERIFY(next.claim());
    SingleInstance another(dir.filePath("data"), dir.filePath("run"));
    // This lock names the test's own process, which is alive, so it holds.
    QVERIFY(!another.claim());
}

// Gives the tests an event loop for the sockets without needing a display.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"

/*
 * Plays both launches inside one process: two SingleInstance objects share a directory, the first
 * claim() makes one of them the primary, and the paths of the other arrive there as one
 * filesReceived signal. Each test has its own temporary directory, so no test meets another's
 * socket.
 */
#include "SingleInstance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using namespace quillmere;

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void laterLaunchHandsOverItsPaths();
    void garbageIsIgnored();
    void noPrimaryMeansNoHandOver();
};

void TestSingleInstance::laterLaunchHandsOverItsPaths()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.claim());
    SingleInstance second(dir.path());
    QVERIFY(!second.claim());

    QSignalSpy received(&first, &SingleInstance::filesReceived);
    const QStringList paths{ QStringLiteral("/tmp/桃花源记.txt"), QStringLiteral("/tmp/a b.pdf") };
    // The sender blocks, so it runs beside the event loop that serves the socket.
    auto sent = QtConcurrent::run([&] { return second.sendToPrimary(paths); });
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.first().first().toStringList(), paths);
    QTRY_VERIFY(sent.isFinished());
    QVERIFY(sent.result());
}

void TestSingleInstance::garbageIsIgnored()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.claim());
    QSignalSpy received(&first, &SingleInstance::filesReceived);
    QLocalSocket socket;
    socket.connectToServer(dir.filePath(QStringLiteral("Quillmere.socket")));
    QVERIFY(socket.waitForConnected(1000));
    // Both lines are valid JSON, but one is an object and the other a list of numbers, so checking
    // for a list alone would let the second through.
    socket.write("{\"not\":\"a list\"}\n[1, 2]\n");
    socket.flush();
    // A rejected message gives no signal to wait for, so the event loop gets 200 ms in which a
    // wrong one could show.
    QTest::qWait(200);
    QCOMPARE(received.count(), 0);
}

void TestSingleInstance::noPrimaryMeansNoHandOver()
{
    QTemporaryDir dir;
    SingleInstance lonely(dir.path());
    QVERIFY(!lonely.sendToPrimary({ QStringLiteral("/x.txt") }, 300));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"

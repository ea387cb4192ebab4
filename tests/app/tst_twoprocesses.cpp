#include <QDir>
#include <QFile>
#include <QProcess>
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
};

void TestTwoProcesses::laterLaunchHandsItsFileOver()
{
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("山居笔记.txt"));
    {
        QFile f(book);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xE5\xB1\xB1\xE5\xB1\x85\xE7\xAC\x94\xE8\xAE\xB0\n"); // 山居笔记
    }
    const QString index = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Quillmere/library.json");
    QVERIFY(!QFile::exists(index));

    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(QUILLMERE_BINARY), {});
    QVERIFY(first.waitForStarted());
    const QString socket
        = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/Quillmere.socket";
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);

    QProcess second;
    second.start(QStringLiteral(QUILLMERE_BINARY), { book });
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // It starts no web engine, so it says nothing about one (as root it would have a reason to).
    const QByteArray said = second.readAllStandardError();
    QVERIFY2(!said.contains("sandbox") && !said.contains("web engine"), said.constData());

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(index), 10000);
    QFile f(index);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("山居笔记"));
    QCOMPARE(first.state(), QProcess::Running);

    // The same file again is a duplicate: still one book, and the later launch still exits 0.
    QProcess third;
    third.start(QStringLiteral(QUILLMERE_BINARY), { book });
    QVERIFY(third.waitForFinished(30000));
    QCOMPARE(third.exitCode(), 0);
    QTest::qWait(500);
    QFile again(index); // saves replace the file: read the new one
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll().count("山居笔记"), 1);

    first.terminate();
    QVERIFY(first.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TestTwoProcesses)
#include "tst_twoprocesses.moc"

/*
 * Checks the SHA-256 digests that ContentHasher gives for bytes in memory and for files on disk.
 * Data functions supply rows of sizes, known digests or unreadable paths, and the test of the same
 * name runs once per row. File tests write into one temporary folder that they share, and results
 * are compared as lowercase hex text. Failures to open or read must arrive as FileSystemError.
 */
#include "ContentHasher.h"
#include "FileSystemError.h"
#include "LibraryFixture.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace quillmere;

class ContentHasherTest : public QObject
{
    Q_OBJECT

private slots:
    void fileHashEqualsOneShotHash_data();
    void fileHashEqualsOneShotHash();
    void knownDigests_data();
    void knownDigests();
    void unreadableFilesThrow_data();
    void unreadableFilesThrow();
    void readFailureMidwayThrows();

private:
    QTemporaryDir m_dir;
};

// Fills the buffer with a 32-bit xorshift sequence from a fixed seed, so a given size yields the
// same bytes on each run. The seed must not be zero, because the shifts and XORs would then
// produce zeros forever.
static QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

void ContentHasherTest::fileHashEqualsOneShotHash_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("one byte") << qsizetype(1);
    // This row and the next sit on either side of the chunk boundary: one full read, then a second
    // read that brings a single byte.
    QTest::newRow("exactly one chunk") << qsizetype(ContentHasher::chunkSize);
    QTest::newRow("one chunk and a byte") << qsizetype(ContentHasher::chunkSize + 1);
    QTest::newRow("3 MiB") << qsizetype(3 * 1024 * 1024);
}

void ContentHasherTest::fileHashEqualsOneShotHash()
{
    QFETCH(qsizetype, size);
    const QByteArray bytes = pattern(size);
    // The size goes into the file name, so rows sharing m_dir do not reuse one another's file.
    const QString path = m_dir.filePath(QStringLiteral("f%1.bin").arg(size));
    writeBytes(path, bytes);

    const QString expected
        = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    QCOMPARE(ContentHasher::sha256OfFile(path), expected);
    QCOMPARE(ContentHasher::sha256(bytes), expected);
}

void ContentHasherTest::knownDigests_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << QByteArray()
                           << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("abc") << QByteArray("abc")
                         << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
}

void ContentHasherTest::knownDigests()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, digest);
    QCOMPARE(ContentHasher::sha256(bytes), digest);
}

void ContentHasherTest::unreadableFilesThrow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("folder") << "folder";
    QTest::newRow("fifo") << "fifo";
}

void ContentHasherTest::unreadableFilesThrow()
{
    QFETCH(QString, kind);
    const QString path = m_dir.filePath(kind + QStringLiteral(".txt"));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    // A FIFO must be refused without waiting for a writer.
    QElapsedTimer timer;
    timer.start();
    QVERIFY_THROWS_EXCEPTION(FileSystemError, ContentHasher::sha256OfFile(path));
    QVERIFY(timer.elapsed() < 5000);
}

void ContentHasherTest::readFailureMidwayThrows()
{
    const QString path = m_dir.filePath(QStringLiteral("midway.bin"));
    writeBytes(path, pattern(5000));
    FaultyFileSystem fileSystem;
    fileSystem.failOn(FaultyFileSystem::Op::readMidway);
    // Opening happens outside the throw check, so the expected exception has to come from reading
    // inside sha256, not from the open.
    const std::unique_ptr<QIODevice> device = fileSystem.openForReading(path);
    QVERIFY_THROWS_EXCEPTION(FileSystemError, ContentHasher::sha256(*device));
}

QTEST_GUILESS_MAIN(ContentHasherTest)
#include "tst_contenthasher.moc"

/*
 * Checks that decoded covers are kept in memory under a key of path and modification time, and
 * that the image provider's address changes with that time too. The tests write files to a
 * temporary folder, ask a fresh cache for them and read the decode count, byte total and pixel
 * colours. Colours tell an old picture from a new one, and the decode count tells memory from
 * disk.
 */
#include "CoverImageCache.h"
#include "CoverImageProvider.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmere;

namespace {

void writeCover(const QString &path, const QColor &color, QSize size = { 300, 400 })
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    // The format is given by name, so the path's suffix plays no part. A failed save returns from
    // this helper only, and the calling test runs on.
    QVERIFY(image.save(path, "JPEG", 90));
}

QColor centre(const QImage &image)
{
    // A null image leads to pixel (0, 0), which lies outside it, and Qt answers with an invalid
    // colour; that one reads as black and matches neither red nor blue.
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// JPEG is lossy, so a decoded colour is rarely exact: 255 may come back as 254. Each channel may
// differ by up to 11.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12
        && qAbs(a.blue() - b.blue()) < 12;
}

} // namespace

class TestCoverCache : public QObject
{
    Q_OBJECT

private slots:
    void key_data();
    void key();
    void secondRequestComesFromMemory();
    void rewrittenCoverIsReadAgain();
    void missingFileIsNotCached();
    void notAnImageIsNotCached();
    void decodedAtDisplaySize();
    void boundedByBytes();
    void providerAddressFollowsModificationTime();
};

void TestCoverCache::key_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<bool>("hasDate");
    QTest::addColumn<QString>("key");
    QTest::newRow("fraction") << qint64(1718000000250) << true << "/b/c.jpg-1718000000.25";
    QTest::newRow("whole seconds") << qint64(1718000000000) << true << "/b/c.jpg-1718000000.0";
    // The key test ignores ms here, and the missing date appears as 0.0 rather than as an empty
    // part.
    QTest::newRow("no date") << qint64(0) << false << "/b/c.jpg-0.0";
}

void TestCoverCache::key()
{
    QFETCH(qint64, ms);
    QFETCH(bool, hasDate);
    QFETCH(QString, key);
    const auto date
        = hasDate ? std::optional(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)) : std::nullopt;
    QCOMPARE(CoverImageCache::key("/b/c.jpg", date), key);
}

void TestCoverCache::secondRequestComesFromMemory()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.jpg");
    writeCover(path, Qt::red);
    CoverImageCache cache;
    QVERIFY(!cache.image(path).isNull());
    QVERIFY(!cache.image(path).isNull());
    QCOMPARE(cache.decodeCount(), 1);
}

void TestCoverCache::rewrittenCoverIsReadAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.jpg");
    writeCover(path, Qt::red);
    CoverImageCache cache;
    QVERIFY(near(centre(cache.image(path)), Qt::red));

    // Same name, same modification time: still the image in memory.
    const QDateTime firstTime = QFileInfo(path).lastModified();
    writeCover(path, Qt::blue);
    {
        // ReadWrite keeps the blue picture; WriteOnly would truncate it. setFileTime needs an open
        // file.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(firstTime, QFileDevice::FileModificationTime));
    }
    QVERIFY(near(centre(cache.image(path)), Qt::red));
    QCOMPARE(cache.decodeCount(), 1);

    // A new modification time is a new key: the file is read afresh.
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(firstTime.addSecs(5), QFileDevice::FileModificationTime));
    }
    QVERIFY(near(centre(cache.image(path)), Qt::blue));
    QCOMPARE(cache.decodeCount(), 2);
}

void TestCoverCache::missingFileIsNotCached()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gone.jpg");
    CoverImageCache cache;
    QVERIFY(cache.image(path).isNull());
    QVERIFY(!cache.contains(path));
    QCOMPARE(cache.totalBytes(), 0);
    // Once the file appears it is drawn at the next request.
    writeCover(path, Qt::green);
    QVERIFY(!cache.image(path).isNull());
    QVERIFY(cache.contains(path));
}

void TestCoverCache::notAnImageIsNotCached()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.jpg");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a jpeg at all");
    f.close();
    CoverImageCache cache;
    QVERIFY(cache.image(path).isNull());
    QVERIFY(cache.image(path).isNull());
    // Failed reads are counted too: two requests mean two attempts, as nothing remembers the first
    // failure.
    QCOMPARE(cache.decodeCount(), 2);
    QCOMPARE(cache.totalBytes(), 0);
}

void TestCoverCache::decodedAtDisplaySize()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.jpg");
    writeCover(path, Qt::darkCyan, { 1200, 600 });
    CoverImageCache cache;
    const QImage image = cache.image(path, { 92, 128 });
    // The 2:1 source comes out in exactly the size asked for; merely fitting it inside would give
    // 92 by 46.
    QCOMPARE(image.size(), QSize(92, 128));
    QVERIFY(cache.totalBytes() <= 92 * 128 * 4);
}

void TestCoverCache::boundedByBytes()
{
    QTemporaryDir dir;
    const QSize size(46, 64);
    const qint64 one = qint64(size.width()) * size.height() * 4;
    // Room for three covers: 46 * 64 * 4 is 11776 bytes each, 35328 in all. Ten are loaded, so old
    // ones must go while the newest stays.
    CoverImageCache cache(one * 3);
    for (int i = 0; i < 10; ++i) {
        const QString path = dir.filePath(QString("c%1.jpg").arg(i));
        writeCover(path, QColor::fromHsv(i * 30, 200, 200));
        QVERIFY(!cache.image(path, size).isNull());
        QVERIFY(cache.totalBytes() <= cache.maxBytes());
    }
    QVERIFY(cache.contains(dir.filePath("c9.jpg"), size));
    QVERIFY(!cache.contains(dir.filePath("c0.jpg"), size));
}

void TestCoverCache::providerAddressFollowsModificationTime()
{
    QTemporaryDir dir;
    // Non-ASCII letters, a space and a # must survive the trip into the address and back; a bare #
    // would begin a URL fragment.
    const QString path = dir.filePath("封面 #1.jpg");
    QVERIFY(CoverImageProvider::source(path).isEmpty());
    writeCover(path, Qt::red);
    const QString first = CoverImageProvider::source(path);
    QVERIFY(first.startsWith("image://covers/"));
    QCOMPARE(CoverImageProvider::pathFromId(first.mid(QString("image://covers/").size())), path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(
        QFileInfo(path).lastModified().addSecs(3), QFileDevice::FileModificationTime));
    QVERIFY(CoverImageProvider::source(path) != first);
}

QTEST_GUILESS_MAIN(TestCoverCache)
#include "tst_covercache.moc"

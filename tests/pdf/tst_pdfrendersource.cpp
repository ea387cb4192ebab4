#include "GeneratedPdf.h"
#include "PdfRenderSource.h"

#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace quillmere;

// A page item waits for one image at a time: another page or scale (a scroll or a zoom), its
// end, or the reader's close calls off the render it waited for, which then answers nobody.
class PdfRenderSourceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_slow; // seconds of drawing at 2x
    QString m_quick;

    static bool settled(const PdfRenderSource &source)
    {
        return source.findChildren<QFutureWatcherBase *>().isEmpty();
    }

private slots:
    void initTestCase()
    {
        m_slow = m_folder.filePath(QStringLiteral("slow.pdf"));
        m_quick = m_folder.filePath(QStringLiteral("quick.pdf"));
        QVERIFY(generatedpdf::writeBytes(m_slow, generatedpdf::repeatedFills(50000)));
        QVERIFY(generatedpdf::write(m_quick, generatedpdf::textPages(3)));
    }

    void anotherScaleCallsOffTheFirst()
    {
        PdfRenderSource source(m_slow);
        QObject item;
        int first = 0;
        QImage second;
        source.request(0, 2.0, &item, [&](QImage) { ++first; });
        source.request(0, 0.05, &item, [&](QImage image) { second = std::move(image); });
        QTRY_VERIFY_WITH_TIMEOUT(settled(source), 20000);
        QCOMPARE(first, 0);
        QCOMPARE(second.size(), QSize(31, 40));
    }

    void askingAgainForTheSameImageWaitsForTheOneInFlight()
    {
        PdfRenderSource source(m_quick);
        QObject item;
        int first = 0;
        int second = 0;
        source.request(1, 1.0, &item, [&](QImage) { ++first; });
        source.request(1, 1.0, &item, [&](QImage image) { second += image.isNull() ? 0 : 1; });
        QCOMPARE(source.findChildren<QFutureWatcherBase *>().size(), 1);
        QTRY_VERIFY(settled(source));
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
        QCOMPARE(source.cached(1, 1.0).size(), QSize(612, 792));
    }

    void anItemsEndOrTheCloseAnswersNobody()
    {
        PdfRenderSource source(m_slow);
        auto gone = std::make_unique<QObject>();
        QObject kept;
        int answers = 0;
        source.request(0, 2.0, gone.get(), [&](QImage) { ++answers; });
        gone.reset();
        source.request(0, 1.5, &kept, [&](QImage) { ++answers; });
        source.abandonAll();
        QTRY_VERIFY_WITH_TIMEOUT(settled(source), 20000);
        QCOMPARE(answers, 0);
        // Still usable after the close of what was in flight.
        QImage later;
        source.request(0, 0.05, &kept, [&](QImage image) { later = std::move(image); });
        QTRY_VERIFY_WITH_TIMEOUT(!later.isNull(), 20000);
    }
};

QTEST_GUILESS_MAIN(PdfRenderSourceTest)
#include "tst_pdfrendersource.moc"

#include "EpubAddressing.h"
#include "EpubFixture.h"
#include "Locator.h"
#include "Publication.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmere;

// Built without the web engine: the addresses of a book are plain rules over its id and its
// reading order, whose first chapter has Chinese, spaces and brackets in its name.
class EpubAddressingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void resourcesRoundTrip();
    void resourceIndexOf_data();
    void resourceIndexOf();
    void hrefsResolveFromTheRoot_data();
    void hrefsResolveFromTheRoot();
    void withoutAPublicationNothingIsAResource();
    void opensExternally_data();
    void opensExternally();
    void targetOf_data();
    void targetOf();

private:
    // Written in capitals on purpose: the host comes back in lower case, and the tests compare
    // against both spellings.
    static constexpr const char *bookId = "0F6E5D3C-1111-4222-8333-944455556666";
    // A member, so the folder and the book in it last as long as the test object.
    QTemporaryDir m_dir;
    std::shared_ptr<const Publication> m_publication;
    EpubAddressing m_addressing;
};

void EpubAddressingTest::initTestCase()
{
    const QString path = m_dir.filePath(QStringLiteral("书 (一).epub"));
    QVERIFY(sectionedEpub(3).write(path));
    m_publication = Publication::open(path);
    QVERIFY(m_publication);
    // The later tests count on exactly two resources: indexes 0 and 1 are valid, and 7 stands for
    // one past the end.
    QCOMPARE(m_publication->readingOrder().size(), 2);
    m_addressing = EpubAddressing(QLatin1String(bookId), m_publication);
}

void EpubAddressingTest::resourcesRoundTrip()
{
    QCOMPARE(m_addressing.host(), QString::fromLatin1(bookId).toLower());
    // The s2 fragment must survive in the address and yet play no part in finding the resource.
    for (qsizetype index = 0; index < 2; ++index) {
        const QUrl url = m_addressing.resourceUrl(index, QStringLiteral("s2"));
        QVERIFY2(url.isValid(), qPrintable(url.errorString()));
        QCOMPARE(url.scheme(), QStringLiteral("epub"));
        QCOMPARE(url.fragment(), QStringLiteral("s2"));
        // What the navigator reports back, as text, names the same resource.
        QCOMPARE(m_addressing.resourceIndexOf(QUrl(url.toString())), std::optional(index));
    }
    // Any other index is the book's root, which is no resource.
    const QUrl root = m_addressing.resourceUrl(7);
    QCOMPARE(root.path(), QStringLiteral("/"));
    QVERIFY(m_addressing.isOwn(root));
    QCOMPARE(m_addressing.resourceIndexOf(root), std::nullopt);
}

void EpubAddressingTest::resourceIndexOf_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("index"); // -1: none
    QTest::addColumn<bool>("own");
    const QString host = QString::fromLatin1(bookId).toLower();
    // The escaped form of 莲.xhtml, the second file in the reading order, hence index 1 in the rows
    // that find it.
    const QString lotus = QStringLiteral("/OEBPS/text/%E8%8E%B2.xhtml");
    QTest::newRow("encoded") << u"epub://"_qs + host + lotus << 1 << true;
    QTest::newRow("with a fragment") << u"epub://"_qs + host + lotus + u"#p3"_qs << 1 << true;
    QTest::newRow("host in capitals") << u"epub://"_qs + QLatin1String(bookId) + lotus << 1 << true;
    // Being part of the book and being a resource are separate answers: the navigation document
    // has the book's host but no place in the reading order.
    QTest::newRow("outside the reading order")
        << u"epub://"_qs + host + u"/OEBPS/nav.xhtml"_qs << -1 << true;
    // The path is a real one in this book; a host that differs in its second group is enough to
    // refuse it.
    QTest::newRow("another book") << u"epub://0f6e5d3c-0000-4222-8333-944455556666"_qs + lotus << -1
                                  << false;
    QTest::newRow("another scheme") << u"https://"_qs + host + lotus << -1 << false;
    QTest::newRow("no host") << u"epub:///OEBPS/text/%E8%8E%B2.xhtml"_qs << -1 << false;
}

void EpubAddressingTest::resourceIndexOf()
{
    QFETCH(QString, url);
    QFETCH(int, index);
    QFETCH(bool, own);
    const auto found = m_addressing.resourceIndexOf(QUrl(url));
    // The table cannot hold an empty optional, so -1 stands for it: -1 becomes nullopt, 1 becomes
    // optional(1).
    QCOMPARE(found, index < 0 ? std::nullopt : std::optional<qsizetype>(index));
    QCOMPARE(m_addressing.isOwn(QUrl(url)), own);
}

void EpubAddressingTest::hrefsResolveFromTheRoot_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("fragment");
    // Chinese and spaces are escaped here while the brackets are not; the file must be found all
    // the same.
    QTest::newRow("encoded, with a fragment")
        << u"OEBPS/text/%E7%AC%AC%20%E4%B8%80%20%E7%AB%A0%20(%E4%B8%8A).xhtml#s3"_qs << 0
        << u"s3"_qs;
    QTest::newRow("plain Chinese") << u"OEBPS/text/莲.xhtml"_qs << 1 << QString();
    QTest::newRow("a leading slash") << u"/OEBPS/text/莲.xhtml"_qs << 1 << QString();
    // The ".." cancels "other", leaving OEBPS/text/莲.xhtml, index 1.
    QTest::newRow("dot segments") << u"OEBPS/other/../text/莲.xhtml"_qs << 1 << QString();
}

void EpubAddressingTest::hrefsResolveFromTheRoot()
{
    QFETCH(QString, href);
    QFETCH(int, index);
    QFETCH(QString, fragment);
    const QUrl url = m_addressing.hrefUrl(href);
    QVERIFY(m_addressing.isOwn(url));
    QCOMPARE(m_addressing.resourceIndexOf(url), std::optional<qsizetype>(index));
    QCOMPARE(url.fragment(), fragment);
}

void EpubAddressingTest::withoutAPublicationNothingIsAResource()
{
    // With no publication the id still gives a host, so the address counts as its own, but there
    // is no reading order to look in: index 1 then behaves like any index out of range and gives
    // the root.
    const EpubAddressing bare(QLatin1String(bookId), nullptr);
    const QUrl url = m_addressing.resourceUrl(1);
    QVERIFY(bare.isOwn(url));
    QCOMPARE(bare.resourceIndexOf(url), std::nullopt);
    QCOMPARE(bare.resourceUrl(1).path(), QStringLiteral("/"));
}

void EpubAddressingTest::opensExternally_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("external");
    QTest::newRow("http") << u"http://example.org/"_qs << true;
    // The scheme is matched whatever its case.
    QTest::newRow("https in capitals") << u"HTTPS://example.org/"_qs << true;
    QTest::newRow("mailto") << u"mailto:someone@example.org"_qs << true;
    QTest::newRow("file") << u"file:///etc/passwd"_qs << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_qs << false;
    QTest::newRow("the book") << u"epub://book/OEBPS/text/a.xhtml"_qs << false;
}

void EpubAddressingTest::opensExternally()
{
    QFETCH(QString, url);
    QFETCH(bool, external);
    QCOMPARE(EpubAddressing::opensExternally(QUrl(url)), external);
}

void EpubAddressingTest::targetOf_data()
{
    QTest::addColumn<QString>("locatorJson");
    QTest::addColumn<QVariantMap>("target");
    const QString href = QStringLiteral("\"href\":\"OEBPS/text/莲.xhtml\",\"type\":\"text/html\"");
    QTest::newRow("nothing but the resource") << u"{"_qs + href + u"}"_qs << QVariantMap{};
    // A progression of 1.5 is held at 1.0, so the page is never sent past its end.
    QTest::newRow("progression kept to the resource")
        << u"{"_qs + href + u",\"locations\":{\"progression\":1.5}}"_qs
        << QVariantMap{ { u"progression"_qs, 1.0 } };
    // Of the two fragments s2 is taken and s3 dropped; the progression stays beside it.
    QTest::newRow("the first fragment")
        << u"{"_qs + href
            + u",\"locations\":{\"fragments\":[\"s2\",\"s3\"],\"progression\":0.25}}"_qs
        << QVariantMap{ { u"fragment"_qs, u"s2"_qs }, { u"progression"_qs, 0.25 } };
    QTest::newRow("a quote with its occurrence")
        << u"{"_qs + href
            + u",\"locations\":{\"occurrence\":2},\"text\":{\"before\":\"开\",\"highlight\":\"莲花\",\"after\":\"了\"}}"_qs
        << QVariantMap{ { u"occurrence"_qs, 2 },
               { u"quote"_qs,
                   QVariantMap{ { u"before"_qs, u"开"_qs }, { u"highlight"_qs, u"莲花"_qs },
                       { u"after"_qs, u"了"_qs } } } };
    // Both values are dropped rather than passed on, so the map equals the one for a bare
    // resource.
    QTest::newRow("an empty quote and a negative occurrence are no target")
        << u"{"_qs + href + u",\"locations\":{\"occurrence\":-1},\"text\":{\"highlight\":\"\"}}"_qs
        << QVariantMap{};
}

void EpubAddressingTest::targetOf()
{
    QFETCH(QString, locatorJson);
    QFETCH(QVariantMap, target);
    const auto locator = Locator::fromJson(locatorJson);
    QVERIFY(locator);
    QCOMPARE(EpubAddressing::targetOf(*locator), target);
}

QTEST_GUILESS_MAIN(EpubAddressingTest)

#include "tst_epubaddressing.moc"

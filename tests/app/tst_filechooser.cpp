/*
 * Runs FileChooser against a fake desktop portal on the session bus and checks the requests it
 * sends, how it reports the answers, and its fallback when no portal is there. The fake lives on
 * another thread, so tests set and read it through onPortal(). A typical test starts the portal,
 * sets the answer, opens the chooser and waits for its signal. After each test the portal is
 * stopped and its name has to leave the bus before the next one begins. Without a session bus
 * everything is skipped.
 */
#include "AppLockController.h"
#include "FakePortalHost.h"
#include "FileChooser.h"
#include "MemoryPasscodeStore.h"
#include "PasscodeMarker.h"
#include "SceneMonitor.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmere;

namespace {

// The filters as the portal receives them: "label: rule, rule".
QStringList readFilters(const QVariant &value)
{
    QStringList result;
    // A request without filters, or a value that did not come over the bus, gives an empty list.
    if (!value.canConvert<QDBusArgument>())
        return result;
    // The value is an array of (label, array of (type, pattern)). It can only be read in that
    // order, and every begin needs its matching end. A label "A" with the rules (0, "*.x") and (1,
    // "text/plain") becomes "A: 0 *.x, 1 text/plain".
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
    argument.beginArray();
    while (!argument.atEnd()) {
        QString name;
        QStringList rules;
        argument.beginStructure();
        argument >> name;
        argument.beginArray();
        while (!argument.atEnd()) {
            uint type = 0;
            QString pattern;
            argument.beginStructure();
            argument >> type >> pattern;
            argument.endStructure();
            rules << QString::number(type) + QLatin1Char(' ') + pattern;
        }
        argument.endArray();
        argument.endStructure();
        result << name + QStringLiteral(": ") + rules.join(QStringLiteral(", "));
    }
    argument.endArray();
    return result;
}

} // namespace

// A stand-in for the desktop's file chooser portal, served by a FakePortalHost. It answers each
// request as told.
class FakeChooserPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
    Q_PROPERTY(uint version READ version)

public:
    uint version() const { return 3; }

    // What the last request asked for, and how the next is answered.
    QString method;
    QString title;
    QVariantMap options;
    QStringList filters;
    // As the portal interface defines it: 0 for a choice made, 1 for cancelled by the user, 2 for
    // ended in some other way.
    uint response = 0;
    QStringList uris;
    // When false, a request stays open until the test calls respond() itself.
    bool answer = true;
    // Path of the last request and, below, the bus name of its caller. respond() needs both, so it
    // must not run before a request has arrived.
    QString handle;
    QString sender;

public slots:
    // The slot name is the method name on the bus. Qt fills in the last parameter with the
    // incoming message; it is not part of the call's signature.
    QDBusObjectPath OpenFile(const QString &parent, const QString &title, const QVariantMap &opts,
        const QDBusMessage &call)
    {
        Q_UNUSED(parent);
        return request(QStringLiteral("OpenFile"), title, opts, call);
    }

    QDBusObjectPath SaveFile(const QString &parent, const QString &title, const QVariantMap &opts,
        const QDBusMessage &call)
    {
        Q_UNUSED(parent);
        return request(QStringLiteral("SaveFile"), title, opts, call);
    }

    // Sends the answer of the pending request.
    void respond()
    {
        // Sent to the caller alone rather than broadcast, on the path the request was given.
        QDBusMessage signal = QDBusMessage::createTargetedSignal(sender, handle,
            QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << QVariantMap{ { QStringLiteral("uris"), uris } };
        // Looks up an open connection by its name, which must therefore be the one that m_host is
        // created with.
        QDBusConnection(QStringLiteral("fake-chooser")).send(signal);
    }

private:
    QDBusObjectPath request(
        const QString &name, const QString &t, const QVariantMap &opts, const QDBusMessage &call)
    {
        method = name;
        title = t;
        options = opts;
        filters = readFilters(opts.value(QStringLiteral("filters")));
        sender = call.service();
        // The request path follows from the caller and its token, so the caller can know it in
        // advance. The sender ":1.42" loses its colon and becomes "1_42"; with the token "t" the
        // path ends in "/request/1_42/t".
        QString caller = sender.mid(1);
        caller.replace(QLatin1Char('.'), QLatin1Char('_'));
        handle = FakePortalHost::path + QStringLiteral("/request/") + caller + QLatin1Char('/')
            + opts.value(QStringLiteral("handle_token")).toString();
        // Queued, so that the reply carrying the handle leaves before the answer to the request
        // does.
        if (answer)
            QMetaObject::invokeMethod(this, &FakeChooserPortal::respond, Qt::QueuedConnection);
        return QDBusObjectPath(handle);
    }
};

class FileChooserTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void withoutPortalTheInWindowDialogAsks();
    void severalFilesThroughThePortal();
    void saveAsksForSaveWithTheName();
    void cancelAndFailureAreReported_data();
    void cancelAndFailureAreReported();
    void anOpenChooserDoesNotLockTheApplication();

private:
    void startPortal();
    template <typename F> void onPortal(F change);

    FakePortalHost m_host{ QStringLiteral("fake-chooser") };
    // Null while no portal runs; cleanup() then has nothing to stop.
    FakeChooserPortal *m_portal = nullptr;
};

// A skip in initTestCase() skips all tests of the class.
void FileChooserTest::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus (run under dbus-run-session)");
}

void FileChooserTest::startPortal()
{
    m_portal = new FakeChooserPortal;
    QVERIFY(m_host.start(
        m_portal, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    // The name may take a moment to show up on the bus, hence the wait. A chooser opened earlier
    // could still take the fallback.
    QTRY_VERIFY(FileChooser::portalAvailable());
}

// Runs `change` on the portal's thread and returns once it is done, so callers may capture their
// locals by reference. Called on the portal's own thread it would wait for itself forever, and it
// needs startPortal() first.
template <typename F> void FileChooserTest::onPortal(F change)
{
    QMetaObject::invokeMethod(
        m_portal, [this, change] { change(*m_portal); }, Qt::BlockingQueuedConnection);
}

void FileChooserTest::cleanup()
{
    if (!m_portal)
        return;
    m_host.stop();
    m_portal = nullptr;
    // A name still registered would make portalAvailable() true for the next test, and
    // withoutPortalTheInWindowDialogAsks() starts by requiring the opposite.
    QTRY_VERIFY(
        !QDBusConnection::sessionBus().interface()->isServiceRegistered(FakePortalHost::service));
}

void FileChooserTest::withoutPortalTheInWindowDialogAsks()
{
    QVERIFY(!FileChooser::portalAvailable());
    FileChooser chooser;
    QSignalSpy fallback(&chooser, &FileChooser::fallbackNeeded);
    chooser.open();
    // The fallback is asked for within open() itself; there is no wait here.
    QCOMPARE(fallback.size(), 1);
    QVERIFY(!chooser.portalPending());

    // A running portal is passed by when the dialog is told to stay in the window.
    startPortal();
    chooser.setAllowPortal(false);
    chooser.open();
    QCOMPARE(fallback.size(), 2);
}

void FileChooserTest::severalFilesThroughThePortal()
{
    startPortal();
    onPortal([](FakeChooserPortal &p) {
        // A Chinese name with a space, percent-encoded as portals send it, and a suffix in
        // capitals.
        p.uris = QStringList{ QStringLiteral("file:///tmp/%E6%98%A5%20%E5%A4%A9.txt"),
            QStringLiteral("file:///tmp/b.PDF") };
    });
    FileChooser chooser;
    chooser.setTitle(QStringLiteral("导入书籍"));
    chooser.setMultiple(true);
    chooser.setFilters(FileChooser::bookFilters());
    chooser.setFolder(QUrl::fromLocalFile(QStringLiteral("/tmp")));
    QSignalSpy accepted(&chooser, &FileChooser::accepted);
    chooser.open();
    // Already pending when open() returns. The answer can only be handled once the event loop
    // runs, which happens in the wait below.
    QVERIFY(chooser.portalPending());
    QTRY_COMPARE(accepted.size(), 1);
    QVERIFY(!chooser.portalPending());
    const auto urls = accepted.first().first().value<QList<QUrl>>();
    QCOMPARE(urls.size(), 2);
    QCOMPARE(urls.first().toLocalFile(), QStringLiteral("/tmp/春 天.txt"));

    QString method;
    QVariantMap options;
    QStringList filters;
    QString title;
    // Only copies the values out. A failed QCOMPARE inside the lambda would leave the lambda and
    // not the test.
    onPortal([&](FakeChooserPortal &p) {
        method = p.method;
        options = p.options;
        filters = p.filters;
        title = p.title;
    });
    QCOMPARE(method, QStringLiteral("OpenFile"));
    QCOMPARE(title, QStringLiteral("导入书籍"));
    QCOMPARE(options.value("multiple").toBool(), true);
    QCOMPARE(options.value("modal").toBool(), true);
    QCOMPARE(options.value("accept_label").toString(), QStringLiteral("打开"));
    // Five bytes for four characters: the portal expects the folder as a byte string with its
    // closing zero.
    QCOMPARE(options.value("current_folder").toByteArray(), QByteArray("/tmp", 5));
    // Readable names; the rules match any letter case and the content type.
    QCOMPARE(filters.size(), 4);
    // Rules of type 0 are name patterns and those of type 1 content types. Each letter of a suffix
    // is spelled out as a pair, so "txt" becomes "[tT][xX][tT]".
    QCOMPARE(filters.at(0),
        QStringLiteral("书籍（TXT、PDF、EPUB）: 0 *.[tT][xX][tT], 1 text/plain, "
                       "0 *.[pP][dD][fF], 1 application/pdf, "
                       "0 *.[eE][pP][uU][bB], 1 application/epub+zip"));
    QVERIFY(filters.at(1).startsWith(QStringLiteral("TXT 文本: ")));
}

void FileChooserTest::saveAsksForSaveWithTheName()
{
    startPortal();
    onPortal(
        [](FakeChooserPortal &p) { p.uris = QStringList{ QStringLiteral("file:///tmp/out.md") }; });
    FileChooser chooser;
    chooser.setSaveMode(true);
    chooser.setFilters(FileChooser::markdownFilters());
    chooser.setSuggestedName(QStringLiteral("墨舟-笔记与书签-20260101-0900.md"));
    // No text was set, so the default follows the save mode; opening files gives "打开" instead.
    QCOMPARE(chooser.acceptText(), QStringLiteral("保存"));
    QSignalSpy accepted(&chooser, &FileChooser::accepted);
    chooser.open();
    QTRY_COMPARE(accepted.size(), 1);
    QVariantMap options;
    QString method;
    onPortal([&](FakeChooserPortal &p) {
        options = p.options;
        method = p.method;
    });
    QCOMPARE(method, QStringLiteral("SaveFile"));
    QCOMPARE(options.value("accept_label").toString(), QStringLiteral("保存"));
    QCOMPARE(options.value("current_name").toString(),
        QStringLiteral("墨舟-笔记与书签-20260101-0900.md"));
    // The option is left out for saving, not sent as false.
    QVERIFY(!options.contains("multiple"));
}

void FileChooserTest::cancelAndFailureAreReported_data()
{
    QTest::addColumn<uint>("response");
    QTest::addColumn<QStringList>("uris");
    QTest::addColumn<bool>("rejected");
    QTest::addColumn<bool>("failed");

    QTest::newRow("cancelled") << 1u << QStringList() << true << false;
    QTest::newRow("portal error") << 2u << QStringList() << false << true;
    // The portal reports success, but the address is no local file. With nothing usable chosen
    // this counts as a failure.
    QTest::newRow("no local file")
        << 0u << QStringList{ QStringLiteral("https://example.org/a.txt") } << false << true;
}

void FileChooserTest::cancelAndFailureAreReported()
{
    QFETCH(uint, response);
    QFETCH(QStringList, uris);
    QFETCH(bool, rejected);
    QFETCH(bool, failed);

    startPortal();
    onPortal([&](FakeChooserPortal &p) {
        p.response = response;
        p.uris = uris;
    });
    FileChooser chooser;
    QSignalSpy rejectedSpy(&chooser, &FileChooser::rejected);
    QSignalSpy failedSpy(&chooser, &FileChooser::failed);
    QSignalSpy acceptedSpy(&chooser, &FileChooser::accepted);
    chooser.open();
    // Waits for the end of the request rather than for a signal, because which signal comes
    // differs from row to row.
    QTRY_VERIFY(!chooser.portalPending());
    QCOMPARE(rejectedSpy.size(), rejected ? 1 : 0);
    QCOMPARE(failedSpy.size(), failed ? 1 : 0);
    QCOMPARE(acceptedSpy.size(), 0);
    // A failure brings a text along that can be shown to the user.
    if (failed)
        QVERIFY(!failedSpy.first().first().toString().isEmpty());
}

// Losing the focus normally locks the application. While a portal chooser is open the same event
// must not, since the focus has gone to the application's own dialog.
void FileChooserTest::anOpenChooserDoesNotLockTheApplication()
{
    QTemporaryDir dir;
    AppLockController lock(std::make_unique<MemoryPasscodeStore>(),
        std::make_unique<PasscodeMarker>(dir.filePath("lock.ini")));
    lock.enable(QStringLiteral("1234"));
    QVERIFY(!lock.isLocked());
    SceneMonitor scene(&lock);
    QSignalSpy resigning(&scene, &SceneMonitor::resigningActive);

    startPortal();
    onPortal([](FakeChooserPortal &p) {
        // Holds the answer back, so the chooser is still pending when the focus goes.
        p.answer = false;
        p.uris = QStringList{ QStringLiteral("file:///tmp/a.txt") };
    });
    FileChooser chooser;
    QSignalSpy accepted(&chooser, &FileChooser::accepted);
    chooser.open();
    QVERIFY(chooser.portalPending());
    // The desktop's dialog takes the focus: still the application.
    scene.handleScenePhase(false);
    QVERIFY(!lock.isLocked());
    QCOMPARE(resigning.size(), 0);

    QString handle;
    // open() does not wait for the portal, so the request may not have arrived yet. Each try
    // fetches the handle anew on the portal's thread and then tests it; the extra parentheses keep
    // the commas from splitting the macro's arguments.
    QTRY_VERIFY((onPortal([&](FakeChooserPortal &p) { handle = p.handle; }), !handle.isEmpty()));
    onPortal([](FakeChooserPortal &p) { p.respond(); });
    QTRY_COMPARE(accepted.size(), 1);
    // The very same call locks now that the chooser is done, which shows that the open request was
    // what held the lock off before.
    scene.handleScenePhase(false);
    QVERIFY(lock.isLocked());
    QCOMPARE(resigning.size(), 1);
}

QTEST_MAIN(FileChooserTest)
#include "tst_filechooser.moc"

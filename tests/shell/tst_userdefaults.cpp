/*
 * Tests a settings store kept in an INI file, and the migration that copies one old theme key to
 * two newer ones. Most tests write a file by hand with rawFile, open it through UserDefaults, and
 * check typed reads, change signals or the bytes left on disk. Where the result must come from the
 * file and not from memory, the file is copied and the copy is opened under its new path. Every
 * fixture gets a path of its own, so values and signals do not leak between tests.
 */
#include "settings/ReaderSettingsMigration.h"
#include "settings/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <optional>

using namespace quillmere;

namespace {

// How a test sees one key: absent, present but not a single text, or the text.
QString describe(const UserDefaults &defaults, const QString &key)
{
    // Presence is asked first because string() is empty both for a missing key and for a list.
    // With "reader.theme=a, b" the key exists but has no single text, so the answer is
    // <unreadable>.
    if (!defaults.contains(key))
        return QStringLiteral("<absent>");
    const auto text = defaults.string(key);
    return text ? *text : QStringLiteral("<unreadable>");
}

} // namespace

class UserDefaultsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row; a failure here keeps that test from
    // running without a folder.
    void init() { QVERIFY(m_dir.isValid()); }

    void typedReadsOfAFileWrittenElsewhere_data();
    void typedReadsOfAFileWrittenElsewhere();
    void writesReadBackAsTheNextProcessReadsThem();
    void everyInstanceHearsAWrite();
    void equalAndUnreadableWritesAreSilent();
    void standardStoreLivesInTheUserConfigFolder();

    void migration_data();
    void migration();
    void migrationRunTwiceLeavesTheFileAlone();

private:
    // Writes the lines under [General], the section where QSettings keeps keys that belong to no
    // group, and returns the path. The caller supplies the line endings.
    QString rawFile(const QByteArray &lines)
    {
        // The counter is raised before use, so the first file is settings-1.ini and no two
        // fixtures share a path.
        const QString path = m_dir.filePath(QStringLiteral("settings-%1.ini").arg(++m_files));
        QFile file(path);
        // QVERIFY cannot be used in a function that returns a value, so a failure aborts the run.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the fixture");
        // The QFile closes when this function returns, so the bytes are written out before a store
        // opens the path.
        file.write("[General]\n" + lines);
        return path;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

void UserDefaultsTest::typedReadsOfAFileWrittenElsewhere_data()
{
    // Each row gives one line of the file and what every typed read must make of it. An empty
    // optional means that the value cannot be read as that type, even though the key may be
    // present.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("present");
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<std::optional<double>>("number");
    QTest::addColumn<std::optional<qint64>>("integer");
    QTest::addColumn<std::optional<bool>>("boolean");

    using S = std::optional<QString>;
    using D = std::optional<double>;
    using I = std::optional<qint64>;
    using B = std::optional<bool>;
    const auto none = std::nullopt;
    QTest::newRow("absent") << QByteArray() << false << S() << D() << I() << B();
    QTest::newRow("whole number") << QByteArray("k=20") << true << S("20") << D(20) << I(20)
                                  << B(true);
    // A number with a fraction is refused as an integer, not rounded, while 7.0 below is accepted
    // as 7. As a boolean, any of the nonzero numbers here is true.
    QTest::newRow("fraction") << QByteArray("k=1.7") << true << S("1.7") << D(1.7) << I(none)
                              << B(true);
    QTest::newRow("integral fraction")
        << QByteArray("k=7.0") << true << S("7.0") << D(7) << I(7) << B(true);
    QTest::newRow("zero") << QByteArray("k=0") << true << S("0") << D(0) << I(0) << B(false);
    QTest::newRow("negative") << QByteArray("k=-3") << true << S("-3") << D(-3) << I(-3) << B(true);
    // This is 2^53 + 1, which a double rounds to 9007199254740992. The integer read must therefore
    // parse the text itself; going through the double would lose the last digit.
    QTest::newRow("past 2^53 stays exact")
        << QByteArray("k=9007199254740993") << true << S("9007199254740993")
        << D(9007199254740992.0) << I(9007199254740993LL) << B(true);
    QTest::newRow("word") << QByteArray("k=abc") << true << S("abc") << D() << I() << B();
    QTest::newRow("number then word")
        << QByteArray("k=20abc") << true << S("20abc") << D() << I() << B();
    QTest::newRow("nan") << QByteArray("k=nan") << true << S("nan") << D() << I() << B();
    QTest::newRow("inf") << QByteArray("k=inf") << true << S("inf") << D() << I() << B();
    QTest::newRow("negative inf") << QByteArray("k=-inf") << true << S("-inf") << D() << I() << B();
    QTest::newRow("overflowing number")
        << QByteArray("k=1e999") << true << S("1e999") << D() << I() << B();
    QTest::newRow("true") << QByteArray("k=true") << true << S("true") << D() << I() << B(true);
    QTest::newRow("False") << QByteArray("k=False") << true << S("False") << D() << I() << B(false);
    // An empty value is present and is a text, but neither zero nor false.
    QTest::newRow("empty") << QByteArray("k=") << true << S("") << D() << I() << B();
    // QSettings splits an unquoted comma into a string list, which has no single text. The quoted
    // row below stays one text.
    QTest::newRow("list") << QByteArray("k=a, b") << true << S() << D() << I() << B();
    QTest::newRow("list of numbers") << QByteArray("k=1, 2") << true << S() << D() << I() << B();
    QTest::newRow("quoted comma is text")
        << QByteArray("k=\"a, b\"") << true << S("a, b") << D() << I() << B();
    // QSettings decodes this form to a byte array. It is not read as a number, although its bytes
    // spell 20.
    QTest::newRow("binary") << QByteArray("k=@ByteArray(20)") << true << S() << D() << I() << B();
    QTest::newRow("chinese") << QByteArray("k=\\x591c\\x95f4") << true << S("夜间") << D() << I()
                             << B();
}

void UserDefaultsTest::typedReadsOfAFileWrittenElsewhere()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, present);
    QFETCH(std::optional<QString>, text);
    QFETCH(std::optional<double>, number);
    QFETCH(std::optional<qint64>, integer);
    QFETCH(std::optional<bool>, boolean);

    const UserDefaults defaults(rawFile(line + "\n"));
    const QString key = QStringLiteral("k");
    QCOMPARE(defaults.contains(key), present);
    QCOMPARE(defaults.string(key), text);
    QCOMPARE(defaults.doubleValue(key), number);
    QCOMPARE(defaults.integer(key), integer);
    QCOMPARE(defaults.boolean(key), boolean);
}

void UserDefaultsTest::writesReadBackAsTheNextProcessReadsThem()
{
    const QString path = rawFile({});
    UserDefaults defaults(path);
    defaults.setDouble(QStringLiteral("reader.fontSize"), 20.5);
    // The sum is 0.30000000000000004 and needs 17 significant digits; written with fewer, it would
    // read back as another double.
    defaults.setDouble(QStringLiteral("reader.lineHeight"), 0.1 + 0.2);
    defaults.setInteger(QStringLiteral("pdf.displayMode.X"), 3);
    defaults.setBool(QStringLiteral("reader.paragraphIndent"), true);
    // The comma makes the writer quote the text; otherwise it would come back as a list of two.
    defaults.setString(QStringLiteral("reader.theme.txt"), QStringLiteral("night, again"));

    // Read in this process, where a typed write could linger in a cache...
    QCOMPARE(defaults.string(QStringLiteral("reader.fontSize")), QStringLiteral("20.5"));
    QCOMPARE(defaults.doubleValue(QStringLiteral("reader.lineHeight")), 0.1 + 0.2);
    QCOMPARE(defaults.integer(QStringLiteral("pdf.displayMode.X")), 3);
    QCOMPARE(defaults.boolean(QStringLiteral("reader.paragraphIndent")), true);
    QCOMPARE(defaults.string(QStringLiteral("reader.theme.txt")), QStringLiteral("night, again"));

    // ...and from the bytes the next start reads, which must say the same.
    QFile file(path);
    // Nothing flushes the store before this, so each setter must have reached the disk by the time
    // it returned.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY2(bytes.contains("reader.fontSize=20.5\n"), bytes.constData());
    QVERIFY2(bytes.contains("reader.lineHeight=0.30000000000000004\n"), bytes.constData());
    QVERIFY2(bytes.contains("pdf.displayMode.X=3\n"), bytes.constData());
    QVERIFY2(bytes.contains("reader.paragraphIndent=true\n"), bytes.constData());
    // A store opened on the same path could share what this process has cached. Another path
    // forces a read from disk.
    const QString copy = m_dir.filePath(QStringLiteral("copy.ini"));
    QVERIFY(QFile::copy(path, copy));
    const UserDefaults fresh(copy);
    QCOMPARE(fresh.string(QStringLiteral("reader.theme.txt")), QStringLiteral("night, again"));
    QCOMPARE(fresh.doubleValue(QStringLiteral("reader.lineHeight")), 0.1 + 0.2);
}

void UserDefaultsTest::everyInstanceHearsAWrite()
{
    const QString path = rawFile({});
    // Two stores share one file and the third has its own, so the test covers both who must hear a
    // write and who must not.
    UserDefaults sheet(path);
    UserDefaults reader(path);
    UserDefaults elsewhere(rawFile({}));
    QSignalSpy sheetSpy(&sheet, &UserDefaults::valueChanged);
    QSignalSpy readerSpy(&reader, &UserDefaults::valueChanged);
    QSignalSpy elsewhereSpy(&elsewhere, &UserDefaults::valueChanged);

    sheet.setDouble(QStringLiteral("reader.fontSize"), 24);

    // Checked right after the write with no event loop running, so the signal has to arrive during
    // setDouble. The writing store hears its own change once too.
    QCOMPARE(readerSpy.count(), 1);
    QCOMPARE(readerSpy.at(0).at(0).toString(), QStringLiteral("reader.fontSize"));
    QCOMPARE(reader.doubleValue(QStringLiteral("reader.fontSize")), 24.0);
    QCOMPARE(sheetSpy.count(), 1);
    QCOMPARE(elsewhereSpy.count(), 0);
    QVERIFY(!elsewhere.contains(QStringLiteral("reader.fontSize")));
}

void UserDefaultsTest::equalAndUnreadableWritesAreSilent()
{
    const QString path = rawFile("reader.fontSize=20\nreader.theme.txt=sepia\n");
    UserDefaults defaults(path);
    UserDefaults other(path);
    QSignalSpy spy(&other, &UserDefaults::valueChanged);
    // Taken once both stores are open, so a later difference can come only from the writes below.
    const QDateTime before = QFileInfo(path).lastModified();

    defaults.setDouble(QStringLiteral("reader.fontSize"), 20);
    defaults.setString(QStringLiteral("reader.theme.txt"), QStringLiteral("sepia"));
    // NaN and infinity are dropped without a signal, and the key stays absent instead of holding a
    // value that no typed read would accept.
    defaults.setDouble(QStringLiteral("reader.lineHeight"), std::nan(""));
    defaults.setDouble(QStringLiteral("reader.lineHeight"), INFINITY);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!defaults.contains(QStringLiteral("reader.lineHeight")));
    QCOMPARE(QFileInfo(path).lastModified(), before);

    // A different value of the same number is a change; so is a first write of a default.
    defaults.setDouble(QStringLiteral("reader.fontSize"), 21);
    defaults.setBool(QStringLiteral("reader.paragraphIndent"), false);
    // Heard by the store that wrote nothing: one signal for 21 replacing 20, one for false under a
    // key that was absent.
    QCOMPARE(spy.count(), 2);
}

void UserDefaultsTest::standardStoreLivesInTheUserConfigFolder()
{
    // The test driver points XDG_CONFIG_HOME at a scratch folder.
    const UserDefaults defaults;
    // Only the path is examined, and nothing is written to the standard store.
    QCOMPARE(defaults.filePath(),
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Quillmere/Quillmere.ini"));
}

void UserDefaultsTest::migration_data()
{
    // The last three columns are the texts that describe() gives after the run. The old key fills
    // a newer key only where that is absent, and is itself kept.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("txtAfter");
    QTest::addColumn<QString>("epubAfter");
    QTest::addColumn<QString>("legacyAfter");

    QTest::newRow("legacy fills only the absent key")
        << QByteArray("reader.theme=night\nreader.theme.epub=sepia\n") << "night"
        << "sepia"
        << "night";
    QTest::newRow("legacy fills both") << QByteArray("reader.theme=green\n") << "green"
                                       << "green"
                                       << "green";
    QTest::newRow("no legacy key writes nothing")
        << QByteArray("reader.fontSize=20\n") << "<absent>"
        << "<absent>"
        << "<absent>";
    // Presence decides, not validity: 3 names no theme, yet it is not overwritten.
    QTest::newRow("a number under a format key counts as present")
        << QByteArray("reader.theme=night\nreader.theme.txt=3\n") << "3"
        << "night"
        << "night";
    QTest::newRow("a list under a format key counts as present")
        << QByteArray("reader.theme=night\nreader.theme.epub=a, b\n") << "night"
        << "<unreadable>"
        << "night";
    QTest::newRow("an empty format key counts as present")
        << QByteArray("reader.theme=night\nreader.theme.txt=\n") << ""
        << "night"
        << "night";
    // The migration does not check names. An unknown one is dealt with on reading, where
    // ReaderTheme::fromStoredValue falls back to paper.
    QTest::newRow("a name of no theme is copied as is")
        << QByteArray("reader.theme=blue\n") << "blue"
        << "blue"
        << "blue";
    QTest::newRow("a number is copied as its text") << QByteArray("reader.theme=5\n") << "5"
                                                    << "5"
                                                    << "5";
    // A list has no text to copy, so neither new key is created and the old one stays as it was.
    QTest::newRow("a list as legacy is no text") << QByteArray("reader.theme=a, b\n") << "<absent>"
                                                 << "<absent>"
                                                 << "<unreadable>";
    QTest::newRow("both present: nothing changes")
        << QByteArray("reader.theme=night\nreader.theme.txt=paper\nreader.theme.epub=paper\n")
        << "paper"
        << "paper"
        << "night";
}

void UserDefaultsTest::migration()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, txtAfter);
    QFETCH(QString, epubAfter);
    QFETCH(QString, legacyAfter);

    const QString path = rawFile(stored);
    {
        // The inner scope destroys this store before the file is copied, so the copy is taken from
        // a finished file.
        UserDefaults defaults(path);
        ReaderSettingsMigration::run(defaults);
        QVERIFY(!defaults.contains(QStringLiteral("reader.theme.pdf")));
    }
    const QString copy = m_dir.filePath(QStringLiteral("after-%1.ini").arg(++m_files));
    QVERIFY(QFile::copy(path, copy));
    const UserDefaults after(copy);
    QCOMPARE(describe(after, QStringLiteral("reader.theme.txt")), txtAfter);
    QCOMPARE(describe(after, QStringLiteral("reader.theme.epub")), epubAfter);
    QCOMPARE(describe(after, QStringLiteral("reader.theme")), legacyAfter);
}

void UserDefaultsTest::migrationRunTwiceLeavesTheFileAlone()
{
    const QString path = rawFile("reader.theme=night\nreader.theme.epub=sepia\n");
    UserDefaults defaults(path);
    ReaderSettingsMigration::run(defaults);
    QCOMPARE(defaults.string(QStringLiteral("reader.theme.txt")), QStringLiteral("night"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    // The same QFile is opened again below, which would fail if it were still open.
    file.close();
    const QDateTime modified = QFileInfo(path).lastModified();
    // Created after the first run, whose own writes must not count. It watches the first store,
    // which would hear a write made through nextLaunch.
    QSignalSpy spy(&defaults, &UserDefaults::valueChanged);

    UserDefaults nextLaunch(path);
    ReaderSettingsMigration::run(nextLaunch);

    QCOMPARE(spy.count(), 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), first);
    // Catches a rewrite with identical bytes, which the comparison above would miss.
    QCOMPARE(QFileInfo(path).lastModified(), modified);
}

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_userdefaults.moc"

/*
 * Checks how reader settings behave when the stored text is absent, malformed or shared, and how
 * highlight colour names map to colours and titles. Most tests write or name an INI file in a
 * temporary folder, open a UserDefaults on its path and put a ReaderSettings on top of that store.
 * Tests with a companion _data function run once per row. The write tests pair two settings
 * objects, change one and count the signals of the other.
 */
#include "HighlightColors.h"
#include "ReaderSettings.h"
#include "UserDefaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace quillmere;

// Settings as another process left them: written as raw INI text, read by a store that has never
// seen the file.
class TestReaderSettings : public QObject
{
    Q_OBJECT

private slots:
    void typedReads_data();
    void typedReads();
    void emptyStoreGivesDefaultsAndWritesNothing();
    void twoInstancesOnOneKeyMoveTogether();
    void equalWriteIsSilent();
    void themeKeyChoosesTheStoredTheme();
    void highlightColours_data();
    void highlightColours();

private:
    QString rawFile(const QByteArray &line);
    QTemporaryDir m_dir;
    // Numbers the files, so that no row opens a path that an earlier row's store has already used.
    int m_files = 0;
};

// The text goes in below a single [General] header, so one call can carry several settings split
// by newlines. An empty line still gives a file with its header, which is not the same as a
// missing file.
QString TestReaderSettings::rawFile(const QByteArray &line)
{
    const QString path = m_dir.filePath(QStringLiteral("settings-%1.ini").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("[General]\n" + line + "\n");
    return path;
}

// A row holds the raw line, the name of the Qt property to read and the expected value. Several
// rows reuse one raw line with two properties, to pin the stored value and the resolved one apart.
void TestReaderSettings::typedReads_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    // Expected numbers are written as doubles because typedReads compares the type as well:
    // QVariant(20) would hold an int and fail against a double property.
    QTest::newRow("absent size") << QByteArray() << "fontSize" << QVariant(20.0);
    QTest::newRow("size 20") << QByteArray("reader.fontSize=20") << "fontSize" << QVariant(20.0);
    // Sizes far from the default of 20 come back as stored, both 40 and 3; the getter sets no
    // range.
    QTest::newRow("size 40 unclamped")
        << QByteArray("reader.fontSize=40") << "fontSize" << QVariant(40.0);
    QTest::newRow("size 3 unclamped")
        << QByteArray("reader.fontSize=3") << "fontSize" << QVariant(3.0);
    QTest::newRow("size word") << QByteArray("reader.fontSize=abc") << "fontSize" << QVariant(20.0);
    // nan and inf can pass for numbers when parsed, so they have rows of their own: a value that
    // is not finite must give the default, just as a word does.
    QTest::newRow("size nan") << QByteArray("reader.fontSize=nan") << "fontSize" << QVariant(20.0);
    QTest::newRow("size inf") << QByteArray("reader.fontSize=inf") << "fontSize" << QVariant(20.0);
    QTest::newRow("size true") << QByteArray("reader.fontSize=true") << "fontSize"
                               << QVariant(20.0);
    // An unquoted comma turns the value into a list. A list is no number, so the default 20 is
    // expected and not its first item.
    QTest::newRow("size list") << QByteArray("reader.fontSize=20, 21") << "fontSize"
                               << QVariant(20.0);
    QTest::newRow("line height 1.2")
        << QByteArray("reader.lineHeight=1.2") << "lineHeight" << QVariant(1.2);
    // The fallback belongs to the setting: a bad line height gives 1.7, where a bad size gives 20.
    QTest::newRow("line height nan")
        << QByteArray("reader.lineHeight=nan") << "lineHeight" << QVariant(1.7);
    QTest::newRow("margin absent") << QByteArray() << "horizontalMargin" << QVariant(22.0);
    QTest::newRow("spacing absent") << QByteArray() << "paragraphSpacing" << QVariant(0.0);
    QTest::newRow("spacing 1.5") << QByteArray("reader.paragraphSpacing=1.5") << "paragraphSpacing"
                                 << QVariant(1.5);
    QTest::newRow("indent absent") << QByteArray() << "paragraphIndent" << QVariant(false);
    QTest::newRow("indent true") << QByteArray("reader.paragraphIndent=true") << "paragraphIndent"
                                 << QVariant(true);
    QTest::newRow("indent word") << QByteArray("reader.paragraphIndent=abc") << "paragraphIndent"
                                 << QVariant(false);
    // The list starts with true, yet false is expected: its first item must not be taken for the
    // value.
    QTest::newRow("indent list") << QByteArray("reader.paragraphIndent=true, false")
                                 << "paragraphIndent" << QVariant(false);
    QTest::newRow("face absent") << QByteArray() << "fontFace" << QVariant("system");
    // fontFace reports the stored name even when it is unknown, while resolvedFontFace in the next
    // row turns the same name into "system". A name that cannot be used is thus still there to be
    // read.
    QTest::newRow("face kept as stored")
        << QByteArray("reader.fontFace=Songti") << "fontFace" << QVariant("Songti");
    QTest::newRow("face unknown resolves to system")
        << QByteArray("reader.fontFace=Songti") << "resolvedFontFace" << QVariant("system");
    QTest::newRow("face kaiti") << QByteArray("reader.fontFace=kaiti") << "resolvedFontFace"
                                << QVariant("kaiti");
    // Themes follow the split used for faces: theme keeps "blue", resolvedTheme gives "paper".
    QTest::newRow("theme blue kept")
        << QByteArray("reader.theme.txt=blue") << "theme" << QVariant("blue");
    QTest::newRow("theme blue resolves to paper")
        << QByteArray("reader.theme.txt=blue") << "resolvedTheme" << QVariant("paper");
    QTest::newRow("theme night") << QByteArray("reader.theme.txt=night") << "resolvedTheme"
                                 << QVariant("night");
    // The first item, "night", must not win. The expected "paper" is also the theme an empty store
    // gives.
    QTest::newRow("theme list") << QByteArray("reader.theme.txt=night, paper") << "theme"
                                << QVariant("paper");
    QTest::newRow("colour absent")
        << QByteArray() << "resolvedHighlightColor" << QVariant("yellow");
    // Colour names are matched with their case, so "Red" is unknown and falls back to yellow.
    QTest::newRow("colour capitalised") << QByteArray("reader.highlightColor=Red")
                                        << "resolvedHighlightColor" << QVariant("yellow");
    QTest::newRow("colour green") << QByteArray("reader.highlightColor=green")
                                  << "resolvedHighlightColor" << QVariant("green");
}

void TestReaderSettings::typedReads()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);

    const QString path = rawFile(line);
    // The bytes are taken before a store opens the file, so that they can serve as the reference
    // at the end.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    UserDefaults store(path);
    ReaderSettings settings(store);
    // The theme has no fixed key of its own, so the theme rows read nothing until this is set. It
    // must match the key used in their raw lines.
    settings.setThemeKey(QStringLiteral("reader.theme.txt"));
    // Reading by name goes through the meta-object, as QML does. A misspelt name gives an invalid
    // QVariant, which the type check below catches.
    const QVariant value = settings.property(property.toLatin1());
    // QVariant can find an int equal to a double, so comparing values alone would let a property
    // change its type unnoticed.
    QCOMPARE(value.typeId(), expected.typeId());
    QCOMPARE(value, expected);

    // Reading leaves the file as it was: no default, no correction.
    store.sync();
    // The sync above has pushed out pending writes, so a default written back by a getter would
    // show in these bytes.
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

// Here the file does not exist at all, unlike the "absent" rows above, whose file has a header.
// The getters must give the defaults and leave nothing behind on disk.
void TestReaderSettings::emptyStoreGivesDefaultsAndWritesNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("empty.ini"));
    UserDefaults store(path);
    ReaderSettings settings(store);
    settings.setThemeKey(QStringLiteral("reader.theme.epub"));
    QCOMPARE(settings.fontSize(), 20.0);
    QCOMPARE(settings.lineHeight(), 1.7);
    QCOMPARE(settings.theme(), QStringLiteral("paper"));
    QCOMPARE(settings.fontFace(), QStringLiteral("system"));
    QCOMPARE(settings.paragraphIndent(), false);
    QCOMPARE(settings.horizontalMargin(), 22.0);
    QCOMPARE(settings.paragraphSpacing(), 0.0);
    QCOMPARE(settings.resolvedHighlightColor(), QStringLiteral("yellow"));
    store.sync();
    // Opening and syncing a store may create the file, so an empty one is accepted as well as
    // none.
    QVERIFY(!QFile::exists(path) || QFile(path).size() == 0);

    // A write that could never be read back is dropped.
    settings.setFontSize(std::nan(""));
    // The key must be absent altogether: a stored NaN would be refused on every read, as the "size
    // nan" row shows.
    QVERIFY(!store.contains(QStringLiteral("reader.fontSize")));
}

// Each settings object has its own UserDefaults, joined only by the path, so a change has to
// travel from one store to the other.
void TestReaderSettings::twoInstancesOnOneKeyMoveTogether()
{
    const QString path = m_dir.filePath(QStringLiteral("shared.ini"));
    UserDefaults sheetStore(path);
    UserDefaults readerStore(path);
    ReaderSettings sheet(sheetStore);
    ReaderSettings reader(readerStore);
    QSignalSpy readerSize(&reader, &ReaderSettings::fontSizeChanged);
    QSignalSpy readerHeight(&reader, &ReaderSettings::lineHeightChanged);

    // No event loop runs between this write and the checks, so the other store must hear of the
    // change before the setter returns.
    sheet.setFontSize(26);
    QCOMPARE(readerSize.size(), 1);
    QCOMPARE(reader.fontSize(), 26.0);
    // A change is announced for its own setting only; a new size must not make views refresh the
    // line height.
    QCOMPARE(readerHeight.size(), 0);

    // A pinch in the reader shows in the sheet.
    QSignalSpy sheetSize(&sheet, &ReaderSettings::fontSizeChanged);
    reader.setFontSize(27);
    QCOMPARE(sheetSize.size(), 1);
    QCOMPARE(sheet.fontSize(), 27.0);
}

// Both objects share one store here. The first two writes repeat what the file already holds, 24
// and "heiti", and must not reach the other object as changes.
void TestReaderSettings::equalWriteIsSilent()
{
    const QString path = rawFile("reader.fontSize=24\nreader.fontFace=heiti");
    UserDefaults store(path);
    ReaderSettings a(store);
    ReaderSettings b(store);
    QSignalSpy size(&b, &ReaderSettings::fontSizeChanged);
    QSignalSpy face(&b, &ReaderSettings::fontFaceChanged);
    a.setFontSize(24);
    a.setFontFace(QStringLiteral("heiti"));
    QCOMPARE(size.size(), 0);
    QCOMPARE(face.size(), 0);
    // A write that does differ proves that the spy is connected, so the zeros above mean silence
    // and not a dead connection.
    a.setFontSize(25);
    QCOMPARE(size.size(), 1);
}

// Two keys in one store hold different themes. Writing through the EPUB key must neither signal
// nor alter the object that is set to the text key.
void TestReaderSettings::themeKeyChoosesTheStoredTheme()
{
    const QString path = rawFile("reader.theme.txt=sepia\nreader.theme.epub=night");
    UserDefaults store(path);
    ReaderSettings epubSheet(store);
    ReaderSettings textReader(store);
    epubSheet.setThemeKey(QStringLiteral("reader.theme.epub"));
    textReader.setThemeKey(QStringLiteral("reader.theme.txt"));
    QCOMPARE(epubSheet.theme(), QStringLiteral("night"));
    QSignalSpy textTheme(&textReader, &ReaderSettings::themeChanged);
    epubSheet.setTheme(QStringLiteral("green"));
    QCOMPARE(textTheme.size(), 0);
    QCOMPARE(textReader.theme(), QStringLiteral("sepia"));
    QCOMPARE(store.string(QStringLiteral("reader.theme.epub")), QStringLiteral("green"));

    // Without a key there is nothing to write to.
    ReaderSettings keyless(store);
    keyless.setTheme(QStringLiteral("night"));
    // The dropped write is not kept in memory either: the getter still gives the default, not
    // "night".
    QCOMPARE(keyless.theme(), QStringLiteral("paper"));
    QVERIFY(!store.contains(QString()));
}

// The last row stores " red" with a leading space. Names are not trimmed before the lookup, so it
// counts as unknown and takes both the colour and the title of yellow.
void TestReaderSettings::highlightColours_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("title");
    QTest::newRow("yellow") << "yellow" << QColor(255, 204, 0) << "黄色";
    QTest::newRow("red") << "red" << QColor(255, 59, 48) << "红色";
    QTest::newRow("blue") << "blue" << QColor(0, 122, 255) << "蓝色";
    QTest::newRow("green") << "green" << QColor(52, 199, 89) << "绿色";
    QTest::newRow("unknown is yellow") << " red" << QColor(255, 204, 0) << "黄色";
}

void TestReaderSettings::highlightColours()
{
    QFETCH(QString, stored);
    QFETCH(QColor, colour);
    QFETCH(QString, title);
    HighlightColors colours;
    QCOMPARE(colours.color(stored), colour);
    // The colours are handed out opaque; a translucent highlight has to get its alpha elsewhere.
    QCOMPARE(colours.color(stored).alpha(), 255);
    QCOMPARE(colours.title(stored), title);
    // The order is part of the check, so moving an entry fails here even if its colour is right.
    QCOMPARE(colours.allCases(), QStringList({ "yellow", "red", "blue", "green" }));
}

// Runs on a core application without a window system. The moc file is included below because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestReaderSettings)
#include "tst_readersettings.moc"

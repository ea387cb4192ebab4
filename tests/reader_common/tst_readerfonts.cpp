/*
 * Checks which font families a reader font face resolves to, which pixel size it keeps, and which
 * family really draws Chinese text. The resolution and size tests pass in a fake list of installed
 * families, so their results don't depend on the machine. The glyph test uses the real font
 * database and skips a row whose family is absent. It also relies on main having set the locale
 * before the application object exists.
 */
#include "ReaderFontFace.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

using namespace quillmere;

// Lets the face values travel through the QVariant that holds each QTest column.
Q_DECLARE_METATYPE(quillmere::ReaderFontFace::Value)

namespace {

using Families = QStringList;

ReaderFontFace::FamilyCheck installedOnly(const Families &installed)
{
    return [installed](const QString &family) { return installed.contains(family); };
}

// The families the glyphs of a text are drawn from.
QStringList drawingFamilies(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    // Glyph runs exist only for lines that have been laid out, so one line is created between
    // begin and end before they are read.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QString family = run.rawFont().familyName();
        // A text can give several runs from one family. Listing each family once means a
        // single-item result proves that no fallback font supplied a glyph.
        if (!families.contains(family))
            families << family;
    }
    return families;
}

} // namespace

// Runs in the C locale, where the unnamed system fonts draw Chinese with Japanese shapes.
class TestReaderFonts : public QObject
{
    Q_OBJECT

private slots:
    void rawValues_data();
    void rawValues();
    void resolution_data();
    void resolution();
    void sizeIsKept_data();
    void sizeIsKept();
    void chineseGlyphsComeFromTheSimplifiedFamily_data();
    void chineseGlyphsComeFromTheSimplifiedFamily();
};

void TestReaderFonts::rawValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("resolved");
    QTest::addColumn<QString>("title");
    QTest::newRow("system") << "system"
                            << "system"
                            << "默认";
    QTest::newRow("songti") << "songti"
                            << "songti"
                            << "宋体";
    QTest::newRow("heiti") << "heiti"
                           << "heiti"
                           << "黑体";
    QTest::newRow("kaiti") << "kaiti"
                           << "kaiti"
                           << "楷体";
    // Matching is exact: a different case or a trailing blank is not corrected but falls back to
    // the system face, as the empty text does.
    QTest::newRow("capitalised") << "Songti"
                                 << "system"
                                 << "默认";
    QTest::newRow("trailing blank") << "kaiti "
                                    << "system"
                                    << "默认";
    QTest::newRow("empty") << ""
                           << "system"
                           << "默认";
}

void TestReaderFonts::rawValues()
{
    QFETCH(QString, stored);
    QFETCH(QString, resolved);
    QFETCH(QString, title);
    const ReaderFontFace face = ReaderFontFace::fromStoredValue(stored);
    QCOMPARE(face.rawValue(), resolved);
    QCOMPARE(face.title(), title);
}

void TestReaderFonts::resolution_data()
{
    QTest::addColumn<ReaderFontFace::Value>("face");
    QTest::addColumn<Families>("installed");
    QTest::addColumn<QString>("textFamily");
    QTest::addColumn<QString>("previewFamily");

    const QString serif = QStringLiteral("Noto Serif CJK SC");
    const QString sans = QStringLiteral("Noto Sans CJK SC");
    const Families none;
    const Families all{ serif, sans, "AR PL UMing CN", "WenQuanYi Zen Hei", "LXGW WenKai",
        "AR PL UKai CN" };
    QTest::newRow("system") << ReaderFontFace::system << all << serif << serif;
    // The system face names the serif family even when the check finds nothing.
    QTest::newRow("system, nothing installed") << ReaderFontFace::system << none << serif << serif;
    QTest::newRow("songti") << ReaderFontFace::songti << all << serif << serif;
    // The first Song family is missing, so the next candidate is taken for both text and preview.
    QTest::newRow("songti, second family")
        << ReaderFontFace::songti << Families{ "AR PL UMing CN" } << "AR PL UMing CN"
        << "AR PL UMing CN";
    QTest::newRow("songti, no Song family: system serif")
        << ReaderFontFace::songti << Families{ sans, "AR PL UKai CN" } << serif << serif;
    QTest::newRow("heiti") << ReaderFontFace::heiti << all << sans << sans;
    // Text and preview part ways here: the text takes the second Hei family, while the preview
    // keeps the sans one. The kaiti rows below have both fonts follow the same family.
    QTest::newRow("heiti, second family: preview stays system sans")
        << ReaderFontFace::heiti << Families{ "WenQuanYi Zen Hei" } << "WenQuanYi Zen Hei" << sans;
    // The serif family is installed and the sans one is not, yet sans is still named, so the
    // fallback keeps the style of the face and not what happens to be available.
    QTest::newRow("heiti, no Hei family: system sans, not serif")
        << ReaderFontFace::heiti << Families{ serif } << sans << sans;
    QTest::newRow("kaiti") << ReaderFontFace::kaiti << all << "LXGW WenKai"
                           << "LXGW WenKai";
    QTest::newRow("kaiti, the Debian Kai")
        << ReaderFontFace::kaiti << Families{ "AR PL UKai CN" } << "AR PL UKai CN"
        << "AR PL UKai CN";
    QTest::newRow("kaiti, no Kai family: system serif")
        << ReaderFontFace::kaiti << Families{ sans } << serif << serif;
}

void TestReaderFonts::resolution()
{
    QFETCH(ReaderFontFace::Value, face);
    QFETCH(Families, installed);
    QFETCH(QString, textFamily);
    QFETCH(QString, previewFamily);
    const auto check = installedOnly(installed);
    const QFont text = ReaderFontFace(face).textFont(17, check);
    const QFont preview = ReaderFontFace(face).previewFont(17, check);
    QCOMPARE(text.families(), QStringList{ textFamily });
    QCOMPARE(preview.families(), QStringList{ previewFamily });
    // Where system or kaiti ends at the serif family, the whole font must equal the system serif
    // font, not only its family name. Songti can name the same family but is not held to that
    // equality.
    if (textFamily == QLatin1String("Noto Serif CJK SC") && face != ReaderFontFace::songti)
        QCOMPARE(text, ReaderFontFace::systemSerifFont(17));
    if (textFamily == QLatin1String("Noto Sans CJK SC"))
        QCOMPARE(text.styleHint(), QFont::SansSerif);
}

void TestReaderFonts::sizeIsKept_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<int>("pixels");
    QTest::newRow("17") << 17.0 << 17;
    QTest::newRow("14") << 14.0 << 14;
    QTest::newRow("40, outside the slider") << 40.0 << 40;
    // QFont rejects pixel sizes of zero or less, so such sizes are raised to 1. Large ones such as
    // 40 pass through unchanged.
    QTest::newRow("zero still draws") << 0.0 << 1;
    QTest::newRow("negative still draws") << -5.0 << 1;
}

void TestReaderFonts::sizeIsKept()
{
    QFETCH(double, size);
    QFETCH(int, pixels);
    // The empty list sends every face down its fallback path, the other one lets some faces find a
    // family. The size must survive both.
    for (const Families &installed :
        { Families(), Families{ "Noto Serif CJK SC", "Noto Sans CJK SC", "AR PL UKai CN" } }) {
        for (ReaderFontFace face : ReaderFontFace::allCases()) {
            const auto check = installedOnly(installed);
            QCOMPARE(face.textFont(size, check).pixelSize(), pixels);
            QCOMPARE(face.previewFont(size, check).pixelSize(), pixels);
        }
    }
}

void TestReaderFonts::chineseGlyphsComeFromTheSimplifiedFamily_data()
{
    QTest::addColumn<ReaderFontFace::Value>("face");
    QTest::addColumn<QString>("family");
    QTest::newRow("system") << ReaderFontFace::system << "Noto Serif CJK SC";
    QTest::newRow("songti") << ReaderFontFace::songti << "Noto Serif CJK SC";
    QTest::newRow("heiti") << ReaderFontFace::heiti << "Noto Sans CJK SC";
    QTest::newRow("kaiti") << ReaderFontFace::kaiti << "AR PL UKai CN";
}

void TestReaderFonts::chineseGlyphsComeFromTheSimplifiedFamily()
{
    QFETCH(ReaderFontFace::Value, face);
    QFETCH(QString, family);
    if (!QFontDatabase::hasFamily(family))
        QSKIP("the family is not installed here");
    // Guards the setup in main: under another locale the result could be right for the wrong
    // reason.
    QCOMPARE(qgetenv("LANG"), QByteArray("C"));
    // 骨 and 直 differ visibly between the Chinese and the Japanese forms.
    const QString text = QStringLiteral("春眠不觉晓，骨直");
    // No check is passed, so the default lookup decides. Text and preview are both drawn, since
    // they may resolve separately.
    QCOMPARE(drawingFamilies(ReaderFontFace(face).textFont(20), text), QStringList{ family });
    QCOMPARE(drawingFamilies(ReaderFontFace(face).previewFont(20), text), QStringList{ family });
}

int main(int argc, char *argv[])
{
    // The environment must change before QGuiApplication is built, because the locale is taken up
    // during its construction. LC_ALL and LC_CTYPE take precedence over LANG, so setting LANG
    // alone would not be enough. This is why the test has its own main instead of a QTest macro.
    qputenv("LANG", "C");
    qunsetenv("LC_ALL");
    qunsetenv("LC_CTYPE");
    qunsetenv("LANGUAGE");
    QGuiApplication app(argc, argv);
    TestReaderFonts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_readerfonts.moc"

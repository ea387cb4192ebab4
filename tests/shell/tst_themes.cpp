/*
 * Checks cover palettes, app colours, reader themes and appearance rules against values written
 * out by hand. Most tests are driven by data: a function ending in _data fills a table, and the
 * function it is named after runs once per row. Several rules are checked first on the plain theme
 * types and then through the objects made for the views, which take identifiers and theme names as
 * text. Where light or dark matters, a test builds its own Appearance from overrides with the
 * desktop left out, so the machine's settings cannot change the result.
 */
#include "theme/AppTheme.h"
#include "theme/AppThemeObject.h"
#include "theme/Appearance.h"
#include "theme/DesktopPortalSettings.h"
#include "theme/ReaderTheme.h"
#include "theme/ReaderThemesObject.h"

#include "UuidText.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace quillmere;

namespace {

// The default alpha of 1 makes each call without one check that the colour is opaque as well.
bool sameColor(const QColor &color, double red, double green, double blue, double alpha = 1)
{
    // Colours are kept at 16 bits a channel.
    const double slack = 1.0 / 65535 + 1e-7;
    // For example, 0.33 × 65535 is 21626.55; kept as 21627 it reads back as about 0.330007, which
    // is 0.000007 off and within the slack of about 0.000015.
    return qAbs(color.redF() - red) <= slack && qAbs(color.greenF() - green) <= slack
        && qAbs(color.blueF() - blue) <= slack && qAbs(color.alphaF() - alpha) <= slack;
}

QByteArray describe(const QColor &color)
{
    // Six significant digits, the default of number(), are enough to show a difference of one
    // 16-bit step.
    return QByteArray::number(color.redF()) + " / " + QByteArray::number(color.greenF()) + " / "
        + QByteArray::number(color.blueF()) + " @ " + QByteArray::number(color.alphaF());
}

} // namespace

class ThemesTest : public QObject
{
    Q_OBJECT

private slots:
    void coverPalette_data();
    void coverPalette();
    void palettesAreTheDesignedPairs();
    void appColoursFollowTheAppearance();
    void accentTextReadsInBothAppearances_data();
    void accentTextReadsInBothAppearances();

    void readerThemeFromRawValue_data();
    void readerThemeFromRawValue();
    void readerThemeColours_data();
    void readerThemeColours();
    void readerThemesForTheViews();

    void appearanceOverrides_data();
    void appearanceOverrides();
    void portalColorScheme_data();
    void portalColorScheme();
};

void ThemesTest::coverPalette_data()
{
    // The index is the sum of the character codes of the upper-case text, dashes included, with
    // whole thousands dropped, modulo 6. In the first row 716 = 119 × 6 + 2 gives 2, while 1716
    // modulo 6 would give 0, so the row also catches a lost thousands step.
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("palette");

    // 32 × '0' (48) + 4 × '-' (45) = 1716 → 716 mod 6.
    QTest::newRow("all zero") << "00000000-0000-0000-0000-000000000000" << 2;
    // 32 × 'F' (70) + 4 × '-' = 2420 → 420 mod 6.
    QTest::newRow("all F") << "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF" << 0;
    // Code points add up to 2046 → 46 mod 6; the lower-case text would give 0.
    QTest::newRow("mixed letters and digits") << "A1B2C3D4-0000-4000-8000-ABCDEFABCDEF" << 4;
    // Sixteen letters, each 32 higher in lower case, would make the sum 2558, and 558 modulo 6 is
    // 0. Getting 4 shows that the spelling of the input does not count.
    QTest::newRow("lower-case input is the same identifier")
        << "a1b2c3d4-0000-4000-8000-abcdefabcdef" << 4;
    // 2091 → 91 mod 6.
    QTest::newRow("random") << "9F3C5A2E-7B1D-4E8A-B6C0-D2E4F6A8B0C1" << 1;
}

void ThemesTest::coverPalette()
{
    QFETCH(QString, id);
    QFETCH(int, palette);

    const auto uuid = parseUuidText(id);
    // Ends the test before the result is dereferenced below.
    QVERIFY(uuid);
    QCOMPARE(AppTheme::coverPaletteIndex(*uuid), palette);
    QCOMPARE(AppTheme::coverPalette(*uuid), AppTheme::coverPalettes().at(palette));

    const AppThemeObject forViews(Appearance::instance());
    const QVariantList pair = forViews.coverPalette(id);
    // Checked first, because at() must not be called past the end of the list.
    QCOMPARE(pair.size(), 2);
    QCOMPARE(pair.at(0).value<QColor>(), AppTheme::coverPalettes().at(palette).first);
    QCOMPARE(pair.at(1).value<QColor>(), AppTheme::coverPalettes().at(palette).second);
}

void ThemesTest::palettesAreTheDesignedPairs()
{
    // Each row holds red, green and blue of the pair's first colour, then of its second. The row
    // number is the index worked out from a book's identifier, so reordering the palettes would
    // recolour existing books.
    const double expected[6][6] = {
        { 0.16, 0.40, 0.33, 0.34, 0.60, 0.48 },
        { 0.62, 0.33, 0.21, 0.82, 0.53, 0.37 },
        { 0.18, 0.28, 0.42, 0.35, 0.48, 0.65 },
        { 0.40, 0.24, 0.36, 0.61, 0.41, 0.54 },
        { 0.39, 0.39, 0.21, 0.59, 0.59, 0.36 },
        { 0.24, 0.29, 0.32, 0.43, 0.49, 0.53 },
    };
    const auto &palettes = AppTheme::coverPalettes();
    // Must come before the loop, which indexes six entries unchecked.
    QCOMPARE(palettes.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const double *e = expected[i];
        QVERIFY2(sameColor(palettes[i].first, e[0], e[1], e[2]), describe(palettes[i].first));
        QVERIFY2(sameColor(palettes[i].second, e[3], e[4], e[5]), describe(palettes[i].second));
    }
    // A malformed identifier from a view gets no colours rather than some other book's.
    const AppThemeObject forViews(Appearance::instance());
    // QUuid's own parser accepts braces around an identifier; the views' text form does not.
    QVERIFY(
        forViews.coverPalette(QStringLiteral("{00000000-0000-0000-0000-000000000000}")).isEmpty());
}

void ThemesTest::appColoursFollowTheAppearance()
{
    // The accent takes no appearance argument: the dark object below must return this same colour.
    QVERIFY(sameColor(AppTheme::accent(), 0.18, 0.44, 0.37));
    QVERIFY(sameColor(AppTheme::background(false), 0.965, 0.945, 0.905));
    QVERIFY(sameColor(AppTheme::background(true), 0.07, 0.07, 0.065));
    QVERIFY(sameColor(AppTheme::card(false), 1.0, 0.995, 0.98));
    QVERIFY(sameColor(AppTheme::card(true), 0.13, 0.13, 0.12));

    // The overrides are dark on and reduced motion off; the final false keeps the desktop from
    // being asked.
    Appearance dark({ true, false }, false);
    const AppThemeObject forViews(dark);
    QVERIFY(sameColor(forViews.background(), 0.07, 0.07, 0.065));
    QVERIFY(sameColor(forViews.card(), 0.13, 0.13, 0.12));
    QVERIFY(sameColor(forViews.accent(), 0.18, 0.44, 0.37));
    // A reader's paper stays paper in dark appearance.
    QVERIFY(sameColor(ReaderTheme(ReaderTheme::paper).backgroundColor(), 0.992, 0.984, 0.965));
}

namespace {

// The contrast ratio of two opaque colours, from their relative luminance.
double contrast(const QColor &a, const QColor &b)
{
    // Undoes the sRGB curve on each channel, then weights the channels by how bright the eye finds
    // them. The weights add up to 1, so black gives 0 and white gives 1.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
            + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21, and two equal colours give 1; the 0.05 also keeps the divisor
    // above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Flattens a tint into the opaque colour that contrast() needs. The accent's red of 0.18 at 12 %
// over the dark card's 0.13 gives 0.0216 + 0.1144 = 0.136; an alpha of 0 leaves the surface as it
// is.
QColor over(const QColor &top, double alpha, const QColor &under)
{
    return QColor::fromRgbF(float(top.redF() * alpha + under.redF() * (1 - alpha)),
        float(top.greenF() * alpha + under.greenF() * (1 - alpha)),
        float(top.blueF() * alpha + under.blueF() * (1 - alpha)));
}

} // namespace

void ThemesTest::accentTextReadsInBothAppearances_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("surface");
    QTest::addColumn<double>("accentAlpha");
    // Four surfaces in two appearances make eight rows. addRow() formats the row's name, which has
    // to differ between rows to tell failures apart.
    for (const bool dark : { false, true }) {
        const char *appearance = dark ? "dark" : "light";
        // A format badge: the accent at 12 % over a book's card.
        QTest::addRow("%s: format badge", appearance) << dark << "card" << 0.12;
        // The finished status and the menus' check marks.
        QTest::addRow("%s: on a card", appearance) << dark << "card" << 0.0;
        // "清除筛选": the accent at 10 % over the shelf's background.
        QTest::addRow("%s: tinted button", appearance) << dark << "background" << 0.10;
        QTest::addRow("%s: on the background", appearance) << dark << "background" << 0.0;
    }
}

// Accent-coloured text reads at 4.5:1 or better on every surface of the shelf, as small text
// must; in the light appearance it is the accent itself.
void ThemesTest::accentTextReadsInBothAppearances()
{
    QFETCH(bool, dark);
    QFETCH(QString, surface);
    QFETCH(double, accentAlpha);
    Appearance appearance({ dark, false }, false);
    const AppThemeObject forViews(appearance);
    // Read by name through the property system, as a view would read it. An unknown name yields an
    // invalid colour, which the next check catches.
    const QColor text = forViews.property("accentText").value<QColor>();
    QVERIFY(text.isValid());
    const QColor under = surface == u"card" ? forViews.card() : forViews.background();
    const QColor fill = over(forViews.accent(), accentAlpha, under);
    QVERIFY2(contrast(text, fill) >= 4.5,
        qPrintable(
            QStringLiteral("%1 on %2: %3:1")
                .arg(text.name(), fill.name(), QString::number(contrast(text, fill), 'f', 2))));
    // In dark the accent itself would not do: on the card its luminance of about 0.130 against
    // 0.015 gives 0.180 / 0.065, or roughly 2.8:1. There only the contrast is checked.
    if (!dark)
        QCOMPARE(text, forViews.accent());
}

void ThemesTest::readerThemeFromRawValue_data()
{
    // Each text goes through two readings: "exact" is the strict one, empty for anything but the
    // four names as spelled, and "shown" is the forgiving one, which falls back to paper.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<std::optional<ReaderTheme>>("exact");
    QTest::addColumn<QString>("shown");

    using T = std::optional<ReaderTheme>;
    QTest::newRow("paper") << "paper" << T(ReaderTheme::paper) << "paper";
    QTest::newRow("sepia") << "sepia" << T(ReaderTheme::sepia) << "sepia";
    QTest::newRow("green") << "green" << T(ReaderTheme::green) << "green";
    QTest::newRow("night") << "night" << T(ReaderTheme::night) << "night";
    QTest::newRow("other letter case") << "Paper" << T() << "paper";
    QTest::newRow("upper-case night") << "NIGHT" << T() << "paper";
    QTest::newRow("empty") << "" << T() << "paper";
    QTest::newRow("not trimmed") << " night" << T() << "paper";
    QTest::newRow("a colour name") << "blue" << T() << "paper";
    QTest::newRow("the title") << "夜间" << T() << "paper";
}

void ThemesTest::readerThemeFromRawValue()
{
    QFETCH(QString, stored);
    QFETCH(std::optional<ReaderTheme>, exact);
    QFETCH(QString, shown);

    const auto theme = ReaderTheme::fromRawValue(stored);
    // Both must agree on having a value before either is dereferenced below.
    QCOMPARE(theme.has_value(), exact.has_value());
    if (exact)
        QCOMPARE(ReaderTheme::Value(*theme), ReaderTheme::Value(*exact));
    QCOMPARE(ReaderTheme::fromStoredValue(stored).rawValue(), shown);
}

void ThemesTest::readerThemeColours_data()
{
    // Serves twice: as the enum value to build the theme from and as its position in allCases().
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("rawValue");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<double>>("background");
    QTest::addColumn<QList<double>>("text");

    QTest::newRow("paper") << int(ReaderTheme::paper) << "paper"
                           << "纸白" << QList<double>{ 0.992, 0.984, 0.965 }
                           << QList<double>{ 0.11, 0.11, 0.12 };
    QTest::newRow("sepia") << int(ReaderTheme::sepia) << "sepia"
                           << "米黄" << QList<double>{ 0.945, 0.906, 0.816 }
                           << QList<double>{ 0.23, 0.18, 0.12 };
    QTest::newRow("green") << int(ReaderTheme::green) << "green"
                           << "护眼绿" << QList<double>{ 0.894, 0.933, 0.878 }
                           << QList<double>{ 0.13, 0.19, 0.13 };
    QTest::newRow("night") << int(ReaderTheme::night) << "night"
                           << "夜间" << QList<double>{ 0.063, 0.063, 0.063 }
                           << QList<double>{ 0.84, 0.82, 0.78 };
}

void ThemesTest::readerThemeColours()
{
    QFETCH(int, theme);
    QFETCH(QString, rawValue);
    QFETCH(QString, title);
    QFETCH(QList<double>, background);
    QFETCH(QList<double>, text);

    const ReaderTheme t(static_cast<ReaderTheme::Value>(theme));
    QCOMPARE(t.rawValue(), rawValue);
    QCOMPARE(t.id(), rawValue);
    QCOMPARE(t.title(), title);
    QVERIFY2(sameColor(t.backgroundColor(), background[0], background[1], background[2]),
        describe(t.backgroundColor()));
    QVERIFY2(sameColor(t.textColor(), text[0], text[1], text[2]), describe(t.textColor()));
    // Ties the enum's numbers to the order of the list, so a theme added to one has to take the
    // same place in the other.
    QCOMPARE(ReaderTheme::allCases().at(theme).rawValue(), rawValue);
}

void ThemesTest::readerThemesForTheViews()
{
    const ReaderThemesObject themes;
    QCOMPARE(themes.allCases(), QStringList({ "paper", "sepia", "green", "night" }));
    // "Paper" is not an exact name, so this answer comes from the fallback, as does the title for
    // "blue" on the next line.
    QCOMPARE(themes.resolved(QStringLiteral("Paper")), QStringLiteral("paper"));
    QCOMPARE(themes.title(QStringLiteral("blue")), QStringLiteral("纸白"));
    QCOMPARE(themes.title(QStringLiteral("night")), QStringLiteral("夜间"));
    // A null string, as when nothing has been stored, also lands on paper.
    QCOMPARE(themes.backgroundColor(QString()), ReaderTheme(ReaderTheme::paper).backgroundColor());
    QCOMPARE(
        themes.textColor(QStringLiteral("night")), ReaderTheme(ReaderTheme::night).textColor());
}

void ThemesTest::appearanceOverrides_data()
{
    // One text is given to both parsers, so each row also shows that the other parser ignores it:
    // "dark" says nothing about motion and "1" nothing about colour. An empty optional means no
    // override, which is not the same as false.
    QTest::addColumn<QString>("value");
    QTest::addColumn<std::optional<bool>>("colorScheme");
    QTest::addColumn<std::optional<bool>>("reduceMotion");

    using B = std::optional<bool>;
    QTest::newRow("dark") << "dark" << B(true) << B();
    QTest::newRow("light") << "light" << B(false) << B();
    // Unlike reader theme names, the colour scheme is read without regard to case or surrounding
    // spaces.
    QTest::newRow("Dark, spaced") << " Dark " << B(true) << B();
    QTest::newRow("one") << "1" << B() << B(true);
    QTest::newRow("zero") << "0" << B() << B(false);
    QTest::newRow("unset") << "" << B() << B();
    QTest::newRow("other word") << "auto" << B() << B();
    QTest::newRow("yes is not one") << "yes" << B() << B();
}

void ThemesTest::appearanceOverrides()
{
    QFETCH(QString, value);
    QFETCH(std::optional<bool>, colorScheme);
    QFETCH(std::optional<bool>, reduceMotion);

    QCOMPARE(Appearance::parseColorScheme(value), colorScheme);
    QCOMPARE(Appearance::parseReduceMotion(value), reduceMotion);

    // Without a desktop to ask, what is not overridden is light with motion.
    const Appearance appearance({ colorScheme, reduceMotion }, false);
    // With no desktop to ask, "0" and an unset value end up alike; they differ only when a desktop
    // asks for reduced motion, which "0" overrules.
    QCOMPARE(appearance.isDark(), colorScheme.value_or(false));
    QCOMPARE(appearance.reduceMotion(), reduceMotion.value_or(false));
}

void ThemesTest::portalColorScheme_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<std::optional<bool>>("dark");

    using B = std::optional<bool>;
    QTest::newRow("prefers dark") << QVariant(1u) << B(true);
    QTest::newRow("prefers light") << QVariant(2u) << B(false);
    QTest::newRow("no preference") << QVariant(0u) << B();
    // A number outside the known ones counts as no preference instead of being taken for dark or
    // light.
    QTest::newRow("unknown number") << QVariant(7u) << B();
    // The shape a portal's Read reply has: both wrappers must come off before the number is looked
    // at.
    QTest::newRow("wrapped twice")
        << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u)))))
        << B(true);
    // Words are for the override parser only; a portal value given as text expresses no
    // preference.
    QTest::newRow("text") << QVariant(QStringLiteral("dark")) << B();
}

void ThemesTest::portalColorScheme()
{
    QFETCH(QVariant, value);
    QFETCH(std::optional<bool>, dark);
    // A static conversion, so these rows need no session bus.
    QCOMPARE(DesktopPortalSettings::darkFromColorScheme(value), dark);
}

// QColor is a plain value type, so these tests run without a GUI application or a display.
QTEST_GUILESS_MAIN(ThemesTest)
#include "tst_themes.moc"

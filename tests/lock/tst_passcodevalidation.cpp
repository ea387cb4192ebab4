/*
 * Checks the rules behind the passcode sheet without a controller or store. canSubmit() only asks
 * whether the fields a mode needs are filled in, while newPasscodeProblem() judges length and
 * agreement and returns an empty string when the new passcode is acceptable. The last test pins
 * the texts and the order of the modes.
 */
#include "lock/PasscodeSheetMode.h"
#include "lock/PasscodeValidation.h"

#include <QTest>

using namespace quillmere;

// Needed so that addColumn() and QFETCH can carry the enum-like type in a QVariant; it must stand
// before their first use with it.
Q_DECLARE_METATYPE(PasscodeSheetMode)

class PasscodeValidationTest : public QObject
{
    Q_OBJECT

private slots:
    void newPasscode_data();
    void newPasscode();
    void canSubmit_data();
    void canSubmit();
    void modeTexts();
};

// Length is counted in characters as a reader sees them, with a minimum of four, and is tested
// before the two fields are compared. Spaces count as characters and are not trimmed.
void PasscodeValidationTest::newPasscode_data()
{
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("problem");

    const QString tooShort = QStringLiteral("密码至少需要 4 个字符。");
    const QString mismatch = QStringLiteral("两次输入的新密码不一致。");
    QTest::newRow("three letters") << "abc"
                                   << "abc" << tooShort;
    QTest::newRow("four letters") << "abcd"
                                  << "abcd"
                                  << "";
    QTest::newRow("mismatch") << "abcd"
                              << "abce" << mismatch;
    // Both faults are present, three letters and a differing confirmation, and only the length is
    // reported.
    QTest::newRow("length checked first") << "abc"
                                          << "abcd" << tooShort;
    QTest::newRow("four spaces") << "    "
                                 << "    "
                                 << "";
    QTest::newRow("empty") << ""
                           << "" << tooShort;
    QTest::newRow("three Chinese characters") << "一二三"
                                              << "一二三" << tooShort;
    QTest::newRow("four Chinese characters") << "一二三四"
                                             << "一二三四"
                                             << "";
    // Many code units, few characters.
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    const QString flags3 = QStringLiteral("🇨🇳🇯🇵🇫🇷");
    // One family is four emoji of two UTF-16 units each and three joiners, so 11 units. Three of
    // them make 33 units but only three characters, which is still too short.
    QTest::newRow("three ZWJ families")
        << family + family + family << family + family + family << tooShort;
    QTest::newRow("three flags") << flags3 << flags3 << tooShort;
    // Each flag is a pair of code points and the thumb is followed by a skin-tone modifier, yet
    // each counts once: three flags and one thumb make exactly four.
    QTest::newRow("three flags and a skin-toned thumb")
        << flags3 + QStringLiteral("👍🏽") << flags3 + QStringLiteral("👍🏽") << "";
    QTest::newRow("three letters with combining accents") << "e\u0301e\u0301e\u0301"
                                                          << "e\u0301e\u0301e\u0301" << tooShort;
    // The accented letter is one code point in the first field and two in the second. Canonically
    // equal text must match, since input methods may produce either form.
    QTest::newRow("composed and decomposed agree") << "café"
                                                   << "cafe\u0301"
                                                   << "";
    QTest::newRow("case differs") << "Abcd"
                                  << "abcd" << mismatch;
    QTest::newRow("trailing space differs") << "abcd"
                                            << "abcd " << mismatch;
}

void PasscodeValidationTest::newPasscode()
{
    QFETCH(QString, newPassword);
    QFETCH(QString, confirm);
    QFETCH(QString, problem);
    QCOMPARE(PasscodeValidation::newPasscodeProblem(newPassword, confirm), problem);
}

// Only emptiness matters here, so a and b pass for enable although they are too short and differ;
// that is left to newPasscodeProblem(). enable ignores the current field, so an x there can't make
// up for an empty confirmation, and disable ignores both new fields.
void PasscodeValidationTest::canSubmit_data()
{
    QTest::addColumn<PasscodeSheetMode>("mode");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("enabled");

    const PasscodeSheetMode enable = PasscodeSheetMode::enable;
    const PasscodeSheetMode change = PasscodeSheetMode::change;
    const PasscodeSheetMode disable = PasscodeSheetMode::disable;
    QTest::newRow("enable: both fields") << enable << ""
                                         << "a"
                                         << "b" << true;
    QTest::newRow("enable: confirmation empty") << enable << "x"
                                                << "abcd"
                                                << "" << false;
    QTest::newRow("enable: a space is content") << enable << ""
                                                << " "
                                                << " " << true;
    QTest::newRow("change: current empty") << change << ""
                                           << "abcd"
                                           << "abcd" << false;
    QTest::newRow("change: all three") << change << "1"
                                       << "abcd"
                                       << "abcd" << true;
    QTest::newRow("disable: current empty") << disable << ""
                                            << "abcd"
                                            << "abcd" << false;
    QTest::newRow("disable: current only") << disable << "1"
                                           << ""
                                           << "" << true;
}

void PasscodeValidationTest::canSubmit()
{
    QFETCH(PasscodeSheetMode, mode);
    QFETCH(QString, current);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirm);
    QFETCH(bool, enabled);
    QCOMPARE(PasscodeValidation::canSubmit(mode, current, newPassword, confirm), enabled);
}

// Joins the three texts of each mode into one string, so a single comparison also fixes the number
// and order of allCases(). The raw values are the words the lock tests pass to submitPasscode().
void PasscodeValidationTest::modeTexts()
{
    QStringList texts;
    for (PasscodeSheetMode m : PasscodeSheetMode::allCases())
        texts << m.rawValue() + u' ' + m.title() + u' ' + m.actionTitle();
    QCOMPARE(texts,
        QStringList({ QStringLiteral("enable 设置打开密码 保存"),
            QStringLiteral("change 修改打开密码 修改"),
            QStringLiteral("disable 关闭打开密码 关闭") }));
}

QTEST_GUILESS_MAIN(PasscodeValidationTest)
#include "tst_passcodevalidation.moc"

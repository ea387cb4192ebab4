/*
 * Derives what the settings sheet displays from a ReaderSettings object, the book's format, its
 * decoded encoding name and its encoding override. Labels and preview values are computed on each
 * read; valuesChanged tells QML to read them again, and sectionsChanged does the same for the
 * visible parts. The encoding choice runs on its own path: it follows the override until the user
 * picks, and a changed pick goes out through textEncodingChosen for a listener to apply.
 */
#include "ReaderSettingsSheetModel.h"

#include "BookFormat.h"
#include "ReaderFontFace.h"
#include "ReaderSettings.h"
#include "ReaderTheme.h"
#include "TextEncoding.h"

#include <QCoreApplication>

#include <cmath>

namespace quillmere {

namespace {

// Looks the text up in the "ReaderSettingsView" context, not under this class's name; Qt returns
// the source text when it finds no translation.
QString sheetText(const char *text)
{
    return QCoreApplication::translate("ReaderSettingsView", text);
}

// The raw values in the order of the encoding picker; empty is detection.
QStringList encodingValues()
{
    // The order must match encodingTitles(), which also puts detection first and then walks
    // allCases(). Otherwise a picked title would select a different encoding.
    QStringList values{ QString() };
    for (TextEncoding encoding : TextEncoding::allCases())
        values << encoding.rawValue();
    return values;
}

} // namespace

ReaderSettingsSheetModel::ReaderSettingsSheetModel(QObject *parent)
    : QObject(parent)
{
}

void ReaderSettingsSheetModel::setSettings(ReaderSettings *settings)
{
    if (settings == m_settings)
        return;
    // Without this, changes in the previous object would still refresh the sheet.
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    if (m_settings) {
        // The signals share one signature, so the list has a single pointer type. The highlight
        // colour is left out because nothing in the sheet shows it.
        for (auto signal : { &ReaderSettings::fontSizeChanged, &ReaderSettings::lineHeightChanged,
                 &ReaderSettings::themeChanged, &ReaderSettings::fontFaceChanged,
                 &ReaderSettings::paragraphIndentChanged, &ReaderSettings::horizontalMarginChanged,
                 &ReaderSettings::paragraphSpacingChanged })
            connect(m_settings, signal, this, &ReaderSettingsSheetModel::valuesChanged);
    }
    emit settingsChanged();
    emit valuesChanged();
}

void ReaderSettingsSheetModel::setFormat(const QString &format)
{
    if (format == m_format)
        return;
    m_format = format;
    emit formatChanged();
    emit sectionsChanged();
}

void ReaderSettingsSheetModel::setEncodingName(const QString &name)
{
    if (name == m_encodingName)
        return;
    m_encodingName = name;
    emit encodingNameChanged();
    emit sectionsChanged();
    // The preview's indent and font depend on whether an encoding name is present.
    emit valuesChanged();
}

void ReaderSettingsSheetModel::setEncodingChoiceOffered(bool offered)
{
    if (offered == m_encodingChoiceOffered)
        return;
    m_encodingChoiceOffered = offered;
    emit sectionsChanged();
}

void ReaderSettingsSheetModel::setTextEncoding(const QString &rawValue)
{
    if (rawValue == m_textEncoding)
        return;
    m_textEncoding = rawValue;
    emit textEncodingChanged();
    if (!m_userChose && m_selectedEncoding != rawValue) {
        m_selectedEncoding = rawValue;
        emit selectedEncodingChanged();
    }
}

bool ReaderSettingsSheetModel::isText() const
{
    return BookFormat::fromRawValue(m_format) == BookFormat::txt;
}

QString ReaderSettingsSheetModel::footnote() const
{
    // A TXT book that has not decoded yet is still a TXT book.
    if (isText()) {
        return sheetText(
            "TXT 支持 UTF-8、UTF-16（带或不带 BOM）、GB18030（含 GBK / GB2312）与 "
            "Big5。字号、行距、页边距、段距、字体、首行缩进与背景会记住，下次打开直接生效。");
    }
    return sheetText(
        "EPUB 的字体与首行缩进遵循出版物自带的样式；字号、行距与背景会记住，下次打开直接生效。");
}

QStringList ReaderSettingsSheetModel::encodingTitles() const
{
    QStringList titles{ sheetText("自动检测") };
    for (TextEncoding encoding : TextEncoding::allCases())
        titles << encoding.displayName();
    return titles;
}

int ReaderSettingsSheetModel::selectedEncodingIndex() const
{
    // A stored override the picker does not know shows as detection.
    return std::max(0, int(encodingValues().indexOf(m_selectedEncoding)));
}

void ReaderSettingsSheetModel::chooseEncodingAt(int index)
{
    const QStringList values = encodingValues();
    if (index < 0 || index >= values.size())
        return;
    // Set before the comparison, so picking the entry already selected also counts as a choice and
    // a later setTextEncoding() leaves it alone.
    m_userChose = true;
    if (values.at(index) == m_selectedEncoding)
        return;
    m_selectedEncoding = values.at(index);
    emit selectedEncodingChanged();
    emit textEncodingChosen(m_selectedEncoding);
}

QString ReaderSettingsSheetModel::integerText(double value)
{
    // This is 2^63, one past the largest qint64, while -2^63 itself fits; hence >= on one side and
    // < on the other. Converting a double outside that range is undefined. A value of 19.9 gives
    // "19".
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || std::trunc(value) >= limit || std::trunc(value) < -limit)
        return QStringLiteral("—");
    return QString::number(qint64(std::trunc(value)));
}

QString ReaderSettingsSheetModel::decimalText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("—");
    return QString::asprintf("%.1f", value);
}

double ReaderSettingsSheetModel::snapped(double value, double from, double to, double step)
{
    // NaN would pass through std::clamp unchanged, so it is caught first; infinities also give the
    // lower end.
    if (!std::isfinite(value))
        return from;
    double result = std::clamp(value, from, to);
    // With from 1.2, to 2.4 and step 0.1, the value 1.74 lies 5.4 steps in, rounds to 5 and gives
    // 1.7. The second clamp matters when the range is not a whole number of steps: 10 in 0...10 by
    // 4 rounds to 12 and is brought back to 10. A step of zero or less skips the grid.
    if (step > 0)
        result = std::clamp(from + std::round((result - from) / step) * step, from, to);
    // The steps of the sheet have at most one decimal.
    return std::round(result * 1000) / 1000;
}

double ReaderSettingsSheetModel::lineSpacing(double lineHeight, double fontSize)
{
    // A line height of 1.7 at size 20 gives 0.7 × 20 = 14; a height below 1 would be negative and
    // gives 0.
    const double spacing = (lineHeight - 1) * fontSize;
    if (!std::isfinite(spacing) || spacing < 0)
        return 0;
    return spacing;
}

// The settings pointer is a QPointer, so it turns null when the object is destroyed and the labels
// fall back to the defaults.
QString ReaderSettingsSheetModel::fontSizeText() const
{
    return integerText(m_settings ? m_settings->fontSize() : ReaderSettings::defaultFontSize);
}

QString ReaderSettingsSheetModel::lineHeightText() const
{
    return decimalText(m_settings ? m_settings->lineHeight() : ReaderSettings::defaultLineHeight);
}

QString ReaderSettingsSheetModel::horizontalMarginText() const
{
    return integerText(
        m_settings ? m_settings->horizontalMargin() : ReaderSettings::defaultHorizontalMargin);
}

QString ReaderSettingsSheetModel::paragraphSpacingText() const
{
    return decimalText(
        m_settings ? m_settings->paragraphSpacing() : ReaderSettings::defaultParagraphSpacing);
}

QString ReaderSettingsSheetModel::previewText() const
{
    const QString sentence = sheetText("春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。");
    // U+3000 is a full-width space, so two of them indent by two Chinese characters.
    if (hasEncodingName() && m_settings && m_settings->paragraphIndent())
        return QStringLiteral("\u3000\u3000") + sentence;
    return sentence;
}

QFont ReaderSettingsSheetModel::previewFont() const
{
    const double size = m_settings ? m_settings->fontSize() : ReaderSettings::defaultFontSize;
    // The stored face applies only under the condition that shows the font section; otherwise the
    // preview is serif, still at the current size.
    if (hasEncodingName() && m_settings)
        return ReaderFontFace::fromStoredValue(m_settings->fontFace()).previewFont(size);
    return ReaderFontFace::systemSerifFont(size);
}

double ReaderSettingsSheetModel::previewLineSpacing() const
{
    if (!m_settings)
        return lineSpacing(ReaderSettings::defaultLineHeight, ReaderSettings::defaultFontSize);
    return lineSpacing(m_settings->lineHeight(), m_settings->fontSize());
}

QColor ReaderSettingsSheetModel::previewTextColor() const
{
    // Text and background go through the same lookup, so the two colours belong to one theme.
    return ReaderTheme::fromStoredValue(m_settings ? m_settings->theme() : QString()).textColor();
}

QColor ReaderSettingsSheetModel::previewBackgroundColor() const
{
    return ReaderTheme::fromStoredValue(m_settings ? m_settings->theme() : QString())
        .backgroundColor();
}

} // namespace quillmere

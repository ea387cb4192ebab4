#pragma once

#include "ReaderSettings.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

// What the reader settings sheet shows: which sections, the value labels, the preview, and the
// encoding choice, which reports only a real change.
class ReaderSettingsSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        quillmere::ReaderSettings *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    // "txt" or "epub".
    Q_PROPERTY(QString format READ format WRITE setFormat NOTIFY formatChanged)
    // The encoding the text was decoded with; empty until it is decoded, and after a failure.
    Q_PROPERTY(
        QString encodingName READ encodingName WRITE setEncodingName NOTIFY encodingNameChanged)
    // The reader takes encoding choices.
    Q_PROPERTY(bool encodingChoiceOffered READ encodingChoiceOffered WRITE setEncodingChoiceOffered
            NOTIFY sectionsChanged)
    // The book's stored override when the sheet is made (a raw value; empty for detection).
    Q_PROPERTY(
        QString textEncoding READ textEncoding WRITE setTextEncoding NOTIFY textEncodingChanged)

    Q_PROPERTY(bool showsTextLayout READ hasEncodingName NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsFontSection READ hasEncodingName NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsFileInfo READ hasEncodingName NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsEncodingPicker READ showsEncodingPicker NOTIFY sectionsChanged)
    Q_PROPERTY(QString footnote READ footnote NOTIFY sectionsChanged)

    Q_PROPERTY(QStringList encodingTitles READ encodingTitles CONSTANT)
    Q_PROPERTY(int selectedEncodingIndex READ selectedEncodingIndex NOTIFY selectedEncodingChanged)
    Q_PROPERTY(QString selectedEncoding READ selectedEncoding NOTIFY selectedEncodingChanged)

    Q_PROPERTY(QString fontSizeText READ fontSizeText NOTIFY valuesChanged)
    Q_PROPERTY(QString lineHeightText READ lineHeightText NOTIFY valuesChanged)
    Q_PROPERTY(QString horizontalMarginText READ horizontalMarginText NOTIFY valuesChanged)
    Q_PROPERTY(QString paragraphSpacingText READ paragraphSpacingText NOTIFY valuesChanged)

    Q_PROPERTY(QString previewText READ previewText NOTIFY valuesChanged)
    Q_PROPERTY(QFont previewFont READ previewFont NOTIFY valuesChanged)
    Q_PROPERTY(double previewLineSpacing READ previewLineSpacing NOTIFY valuesChanged)
    Q_PROPERTY(QColor previewTextColor READ previewTextColor NOTIFY valuesChanged)
    Q_PROPERTY(QColor previewBackgroundColor READ previewBackgroundColor NOTIFY valuesChanged)

public:
    explicit ReaderSettingsSheetModel(QObject *parent = nullptr);

    ReaderSettings *settings() const { return m_settings; }
    void setSettings(ReaderSettings *settings);
    QString format() const { return m_format; }
    void setFormat(const QString &format);
    QString encodingName() const { return m_encodingName; }
    void setEncodingName(const QString &name);
    bool encodingChoiceOffered() const { return m_encodingChoiceOffered; }
    void setEncodingChoiceOffered(bool offered);
    QString textEncoding() const { return m_textEncoding; }
    // Sets the choice too until the user has chosen: the choice belongs to the open sheet.
    void setTextEncoding(const QString &rawValue);

    bool hasEncodingName() const { return !m_encodingName.isEmpty(); }
    bool isText() const;
    bool showsEncodingPicker() const { return isText() && m_encodingChoiceOffered; }
    QString footnote() const;

    // "自动检测", then every encoding's display name.
    QStringList encodingTitles() const;
    int selectedEncodingIndex() const;
    QString selectedEncoding() const { return m_selectedEncoding; }
    // Picks the choice at the index; reports textEncodingChosen only when it differs.
    Q_INVOKABLE void chooseEncodingAt(int index);

    // The integer part; "—" for a value no integer holds.
    static QString integerText(double value);
    // One decimal; "—" for a value that is not finite.
    static QString decimalText(double value);
    // The slider grid: from + k·step, inside from...to, without the float noise of the steps.
    Q_INVOKABLE static double snapped(double value, double from, double to, double step);
    // The space between the preview's lines: (lineHeight − 1) × fontSize, never negative.
    static double lineSpacing(double lineHeight, double fontSize);

    QString fontSizeText() const;
    QString lineHeightText() const;
    QString horizontalMarginText() const;
    QString paragraphSpacingText() const;
    QString previewText() const;
    QFont previewFont() const;
    double previewLineSpacing() const;
    QColor previewTextColor() const;
    QColor previewBackgroundColor() const;

signals:
    void settingsChanged();
    void formatChanged();
    void encodingNameChanged();
    void textEncodingChanged();
    void sectionsChanged();
    void selectedEncodingChanged();
    void valuesChanged();
    // A raw encoding value, empty for detection.
    void textEncodingChosen(const QString &encoding);

private:
    QPointer<ReaderSettings> m_settings;
    QString m_format = QStringLiteral("txt");
    QString m_encodingName;
    bool m_encodingChoiceOffered = false;
    QString m_textEncoding;
    QString m_selectedEncoding;
    bool m_userChose = false;
};

} // namespace quillmere

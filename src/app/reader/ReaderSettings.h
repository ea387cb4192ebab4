#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmere {

class UserDefaults;

// The readers' stored settings, one property per key, for the readers and the settings sheet.
//
// Each instance reads the store on every access and hears every write to it, so a value written
// through one instance (a slider, a pinch) shows at once in every other. Reads never clamp, never
// write a default and never rewrite a stored string that names no case; writes are exactly what
// the control asked for (equal writes are silent, non-finite numbers are dropped).
class ReaderSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(double lineHeight READ lineHeight WRITE setLineHeight NOTIFY lineHeightChanged)
    // The key behind `theme`: "reader.theme.txt" or "reader.theme.epub", chosen by the reader.
    Q_PROPERTY(QString themeKey READ themeKey WRITE setThemeKey NOTIFY themeKeyChanged)
    Q_PROPERTY(QString theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(QString resolvedTheme READ resolvedTheme NOTIFY themeChanged)
    Q_PROPERTY(QString fontFace READ fontFace WRITE setFontFace NOTIFY fontFaceChanged)
    Q_PROPERTY(QString resolvedFontFace READ resolvedFontFace NOTIFY fontFaceChanged)
    Q_PROPERTY(bool paragraphIndent READ paragraphIndent WRITE setParagraphIndent NOTIFY
            paragraphIndentChanged)
    Q_PROPERTY(double horizontalMargin READ horizontalMargin WRITE setHorizontalMargin NOTIFY
            horizontalMarginChanged)
    Q_PROPERTY(double paragraphSpacing READ paragraphSpacing WRITE setParagraphSpacing NOTIFY
            paragraphSpacingChanged)
    Q_PROPERTY(QString highlightColor READ highlightColor NOTIFY highlightColorChanged)
    Q_PROPERTY(
        QString resolvedHighlightColor READ resolvedHighlightColor NOTIFY highlightColorChanged)

public:
    static constexpr const char *fontSizeKey = "reader.fontSize";
    static constexpr const char *lineHeightKey = "reader.lineHeight";
    static constexpr const char *txtThemeKey = "reader.theme.txt";
    static constexpr const char *epubThemeKey = "reader.theme.epub";
    static constexpr const char *fontFaceKey = "reader.fontFace";
    static constexpr const char *paragraphIndentKey = "reader.paragraphIndent";
    static constexpr const char *horizontalMarginKey = "reader.horizontalMargin";
    static constexpr const char *paragraphSpacingKey = "reader.paragraphSpacing";
    static constexpr const char *highlightColorKey = "reader.highlightColor";

    static constexpr double defaultFontSize = 20;
    static constexpr double defaultLineHeight = 1.7;
    static constexpr double defaultHorizontalMargin = 22;
    static constexpr double defaultParagraphSpacing = 0;

    // Over the shared store (see useSharedStore); this is the form the views create.
    explicit ReaderSettings(QObject *parent = nullptr);
    explicit ReaderSettings(UserDefaults &store, QObject *parent = nullptr);

    // The store that instances made without one use: the user's own unless set (tests). The
    // store must outlive every instance made after the call.
    static void useSharedStore(UserDefaults *store);
    static UserDefaults &sharedStore();

    double fontSize() const;
    void setFontSize(double value);
    double lineHeight() const;
    void setLineHeight(double value);
    QString themeKey() const { return m_themeKey; }
    void setThemeKey(const QString &key);
    // The stored text as is; "paper" when absent.
    QString theme() const;
    // Nothing is written while no theme key is set.
    void setTheme(const QString &rawValue);
    QString resolvedTheme() const;
    QString fontFace() const;
    void setFontFace(const QString &rawValue);
    QString resolvedFontFace() const;
    bool paragraphIndent() const;
    void setParagraphIndent(bool value);
    double horizontalMargin() const;
    void setHorizontalMargin(double value);
    double paragraphSpacing() const;
    void setParagraphSpacing(double value);
    // No control writes the colour of new highlights.
    QString highlightColor() const;
    QString resolvedHighlightColor() const;

    // The PDF reader's choices for one book ("pdf.displayMode.<id>", "pdf.scale.<id>"); absent
    // until the user makes one.
    std::optional<qint64> pdfDisplayMode(const QString &bookId) const;
    void setPdfDisplayMode(const QString &bookId, qint64 rawValue);
    std::optional<double> pdfScale(const QString &bookId) const;
    void setPdfScale(const QString &bookId, double ratio);

signals:
    void fontSizeChanged();
    void lineHeightChanged();
    void themeKeyChanged();
    void themeChanged();
    void fontFaceChanged();
    void paragraphIndentChanged();
    void horizontalMarginChanged();
    void paragraphSpacingChanged();
    void highlightColorChanged();

private:
    void onValueChanged(const QString &key);
    double number(const char *key, double fallback) const;
    QString text(const char *key, const QString &fallback) const;

    UserDefaults &m_store;
    QString m_themeKey;
};

} // namespace quillmere

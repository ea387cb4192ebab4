#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

// The note editor's rules: what is saved and when saving is allowed. The excerpt is shown, never
// changed.
class NoteEditorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString quote READ quote WRITE setQuote NOTIFY quoteChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    Q_PROPERTY(bool showsQuote READ showsQuote NOTIFY quoteChanged)

public:
    using QObject::QObject;

    // Trimmed of white space and line breaks at both ends (U+3000, U+0085, U+2028 among them);
    // breaks inside stay.
    static QString trimmedText(const QString &text);
    // Some text, or else an excerpt, that is more than white space.
    static bool canSave(const QString &text, const QString &quote);

    QString quote() const { return m_quote; }
    void setQuote(const QString &quote);
    QString text() const { return m_text; }
    void setText(const QString &text);
    // A highlight colour's raw value; one that names no colour is kept as is and shows none.
    QString color() const { return m_color; }
    void setColor(const QString &color);
    bool canSave() const { return canSave(m_text, m_quote); }
    bool showsQuote() const { return !m_quote.isEmpty(); }

    // What "保存" hands on.
    Q_INVOKABLE QString savedText() const { return trimmedText(m_text); }

signals:
    void quoteChanged();
    void textChanged();
    void colorChanged();
    void canSaveChanged();

private:
    QString m_quote;
    QString m_text;
    QString m_color = QStringLiteral("yellow");
};

} // namespace quillmere

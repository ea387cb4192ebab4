#pragma once

#include <QList>
#include <QString>

namespace quillmere {

// The menu shown for a selection of the text view. "划线" and "笔记" come first, and only for a
// selection holding more than white space; the copy and select-all actions follow.
class TextSelectionMenu
{
public:
    enum class Action { highlight, note, copy, selectAll };

    struct Item
    {
        Action action;
        QString title;
        QString icon;
    };

    // location/length: the selection as the view holds it (UTF-16 units into text).
    static TextSelectionMenu build(const QString &text, qint64 location, qint64 length);

    const QList<Item> &items() const { return m_items; }
    bool hasNoteActions() const { return !m_quote.isEmpty(); }
    // The range and quote "划线" and "笔记" pass on: the range untouched, the quote trimmed.
    qint64 location() const { return m_location; }
    qint64 length() const { return m_length; }
    const QString &quote() const { return m_quote; }

    static QString actionName(Action action);

private:
    QList<Item> m_items;
    qint64 m_location = 0;
    qint64 m_length = 0;
    QString m_quote;
};

} // namespace quillmere

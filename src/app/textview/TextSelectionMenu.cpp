/*
 * Builds the action list for a text selection, deciding from the range and the trimmed quote which
 * actions it offers. The menu keeps the range and quote, so an action can use them later.
 */
#include "TextSelectionMenu.h"

#include <QCoreApplication>

namespace quillmere {

TextSelectionMenu TextSelectionMenu::build(const QString &text, qint64 location, qint64 length)
{
    TextSelectionMenu menu;
    menu.m_location = location;
    menu.m_length = length;
    // A location outside the text leaves the quote empty, which also drops the two note actions.
    if (length >= 1 && location >= 0 && location <= text.size()) {
        // QString::trimmed trims the same white space and newlines the quote must lose.
        menu.m_quote = text.mid(location, length).trimmed();
    }
    if (!menu.m_quote.isEmpty()) {
        menu.m_items.append({ Action::highlight,
            QCoreApplication::translate("BookTextView", "划线"), QStringLiteral("highlighter") });
        menu.m_items.append({ Action::note, QCoreApplication::translate("BookTextView", "笔记"),
            QStringLiteral("square.and.pencil") });
    }
    // Depends on the raw length, not the quote, so a selection of spaces alone can still be
    // copied.
    if (length >= 1)
        menu.m_items.append({ Action::copy, QCoreApplication::translate("BookTextView", "拷贝"),
            QStringLiteral("copy") });
    menu.m_items.append({ Action::selectAll, QCoreApplication::translate("BookTextView", "全选"),
        QStringLiteral("select.all") });
    return menu;
}

QString TextSelectionMenu::actionName(Action action)
{
    switch (action) {
    case Action::highlight:
        return QStringLiteral("highlight");
    case Action::note:
        return QStringLiteral("note");
    case Action::copy:
        return QStringLiteral("copy");
    case Action::selectAll:
        return QStringLiteral("selectAll");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

} // namespace quillmere

/*
 * Holds the note being edited and signals real changes only. Whether it can be saved is computed
 * from text and quote, never stored, so the setters of both compare it before and after.
 */
#include "NoteEditorModel.h"

namespace quillmere {

QString NoteEditorModel::trimmedText(const QString &text)
{
    // QString::trimmed removes exactly the white-space-and-newline set the editor needs.
    return text.trimmed();
}

bool NoteEditorModel::canSave(const QString &text, const QString &quote)
{
    return !trimmedText(text).isEmpty() || !trimmedText(quote).isEmpty();
}

void NoteEditorModel::setQuote(const QString &quote)
{
    if (quote == m_quote)
        return;
    const bool could = canSave();
    m_quote = quote;
    emit quoteChanged();
    if (could != canSave())
        emit canSaveChanged();
}

void NoteEditorModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    // Must be read before the assignment. Without a quote, "" to "a" signals canSaveChanged, and
    // "a" to "ab" does not.
    const bool could = canSave();
    m_text = text;
    emit textChanged();
    if (could != canSave())
        emit canSaveChanged();
}

void NoteEditorModel::setColor(const QString &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
}

} // namespace quillmere

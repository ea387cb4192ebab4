/*
 * Lists a book's notes for QML, newest first, and holds the state of the note editor and the
 * delete confirmation. Rows are filled by load() alone; saving and deleting go out through
 * newNoteSaved or AppState and leave the rows as they are until the next load. The editor opens
 * with beginNewNote() or beginEdit() and closes with saveEditor() or cancelEditor(), while a
 * deletion waits for confirmDeletion() or cancelDeletion(). Both work on copies of a note, so a
 * reload in between does not change what they hold.
 */
#include "ReadingNotesModel.h"

#include "AppState.h"
#include "HighlightColors.h"
#include "NoteEditorModel.h"
#include "ReaderListFormatting.h"
#include "ReadingProgress.h"
#include "StrictJson.h"
#include "UuidText.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <algorithm>

namespace quillmere {

ReadingNotesModel::ReadingNotesModel(QObject *parent)
    : BookEntriesModel(parent)
{
}

QList<ReadingNote> ReadingNotesModel::displayOrder(QList<ReadingNote> notes)
{
    // Notes with equal creation times keep their stored order. The list is taken by value, so the
    // book's own order is untouched.
    std::stable_sort(notes.begin(), notes.end(),
        [](const ReadingNote &a, const ReadingNote &b) { return a.createdAt() > b.createdAt(); });
    return notes;
}

QVariantMap ReadingNotesModel::noteValue(const ReadingNote &note)
{
    // Notes cross to QML as a map of their JSON form, which noteFromValue() reads back.
    return note.toJson().toVariantMap();
}

std::optional<ReadingNote> ReadingNotesModel::noteFromValue(const QVariantMap &value)
{
    // A map that is not a valid note becomes an empty result here, since an exception must not
    // travel through Qt's call from QML.
    try {
        return ReadingNote::fromJson(QJsonObject::fromVariantMap(value));
    } catch (const JsonError &) {
        return std::nullopt;
    }
}

int ReadingNotesModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, meaning a row, has no children.
    return parent.isValid() ? 0 : int(m_notes.size());
}

QVariant ReadingNotesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_notes.size())
        return {};
    const ReadingNote &note = m_notes.at(index.row());
    switch (role) {
    case NoteIdRole:
        return uuidText(note.id());
    case QuoteRole:
        return note.quote.value_or(QString());
    case NoteTextRole:
        return note.note;
    case HasHighlightRole:
        return note.hasHighlight();
    case ColorRole:
        return HighlightColors::uiColor(note.color);
    case DateTextRole:
        return ReaderListFormatting::dateText(note.createdAt());
    case PercentTextRole:
        return ReadingProgress::percentText(note.progress);
    default:
        return {};
    }
}

QHash<int, QByteArray> ReadingNotesModel::roleNames() const
{
    return {
        { NoteIdRole, "noteId" },
        { QuoteRole, "quote" },
        { NoteTextRole, "noteText" },
        { HasHighlightRole, "hasHighlight" },
        { ColorRole, "highlightColor" },
        { DateTextRole, "dateText" },
        { PercentTextRole, "percentText" },
    };
}

void ReadingNotesModel::load(const std::optional<Book> &book)
{
    m_notes = book ? displayOrder(book->notes) : QList<ReadingNote>();
}

std::optional<ReadingNote> ReadingNotesModel::noteWithId(const QString &noteId) const
{
    // Ids are compared as parsed values, not as text; text that does not parse matches no note.
    const auto id = parseUuidText(noteId);
    if (!id)
        return std::nullopt;
    for (const ReadingNote &note : m_notes) {
        if (note.id() == *id)
            return note;
    }
    return std::nullopt;
}

// The result points into m_draft or m_editing, so it holds only until that member is reset or
// replaced. Null means no editor is open.
const ReadingNote *ReadingNotesModel::editorNote() const
{
    switch (m_editorMode) {
    case EditorMode::draft:
        return m_draft ? &*m_draft : nullptr;
    case EditorMode::existing:
        return m_editing ? &*m_editing : nullptr;
    case EditorMode::closed:
        return nullptr;
    }
    return nullptr;
}

QString ReadingNotesModel::editorKey() const
{
    const ReadingNote *note = editorNote();
    return note ? uuidText(note->id()) : QString();
}

QString ReadingNotesModel::editorTitle() const
{
    if (m_editorMode == EditorMode::existing)
        return QCoreApplication::translate("ReadingNotesSheet", "编辑笔记");
    return QCoreApplication::translate("ReadingNotesSheet", "添加笔记");
}

QString ReadingNotesModel::editorQuote() const
{
    const ReadingNote *note = editorNote();
    return note ? note->quote.value_or(QString()) : QString();
}

QString ReadingNotesModel::editorText() const
{
    // A new note always starts empty, whatever the draft carries.
    if (m_editorMode == EditorMode::existing && m_editing)
        return m_editing->note;
    return {};
}

QString ReadingNotesModel::editorColor() const
{
    const ReadingNote *note = editorNote();
    return note ? note->color.rawValue() : HighlightColor(HighlightColor::yellow).rawValue();
}

QVariantMap ReadingNotesModel::noteAt(int row) const
{
    if (row < 0 || row >= m_notes.size())
        return {};
    return noteValue(m_notes.at(row));
}

bool ReadingNotesModel::beginNewNote(const QVariantMap &draft)
{
    // A draft that does not parse leaves an already open editor as it was, and false tells the
    // caller that nothing opened.
    const auto note = noteFromValue(draft);
    if (!note)
        return false;
    m_draft = note;
    m_editorMode = EditorMode::draft;
    emit editorChanged();
    return true;
}

void ReadingNotesModel::beginEdit(const QString &noteId)
{
    const auto note = noteWithId(noteId);
    if (!note)
        return;
    m_editing = note;
    m_editorMode = EditorMode::existing;
    emit editorChanged();
}

void ReadingNotesModel::saveEditor(const QString &text, const QString &color)
{
    const ReadingNote *base = editorNote();
    if (!base)
        return;
    // A copy is needed because base may point into m_editing, which is reset below.
    ReadingNote note = *base;
    note.note = NoteEditorModel::trimmedText(text);
    // A colour name that matches no case keeps the note's present colour.
    note.color = HighlightColor::fromRawValue(color).value_or(note.color);
    const EditorMode mode = m_editorMode;
    // The editor closes before the result is reported, so a handler of newNoteSaved that opens
    // another editor is not undone by this close. The draft keeps its value, but editorNote()
    // ignores it in closed mode.
    m_editorMode = EditorMode::closed;
    m_editing.reset();
    emit editorChanged();
    // A new note is handed to the listener as a map, while an existing one is updated in its book
    // directly.
    if (mode == EditorMode::draft) {
        emit newNoteSaved(noteValue(note));
    } else if (appState()) {
        appState()->updateNote(note, bookUuid());
    }
}

void ReadingNotesModel::cancelEditor()
{
    if (m_editorMode == EditorMode::closed)
        return;
    m_editorMode = EditorMode::closed;
    m_editing.reset();
    emit editorChanged();
}

void ReadingNotesModel::requestDeletion(const QString &noteId)
{
    const auto note = noteWithId(noteId);
    if (!note)
        return;
    // Only the request is recorded; nothing is removed until confirmDeletion().
    m_pendingDeletion = note;
    emit deletionChanged();
}

void ReadingNotesModel::confirmDeletion()
{
    if (!m_pendingDeletion)
        return;
    // The id is taken before the reset destroys the note. The request is cleared before the
    // removal, so a second confirm arriving meanwhile finds nothing pending.
    const QUuid noteId = m_pendingDeletion->id();
    m_pendingDeletion.reset();
    emit deletionChanged();
    if (appState())
        appState()->removeNote(noteId, bookUuid());
}

void ReadingNotesModel::cancelDeletion()
{
    if (!m_pendingDeletion)
        return;
    m_pendingDeletion.reset();
    emit deletionChanged();
}

} // namespace quillmere

#pragma once

#include "BookEntriesModel.h"
#include "ReadingNote.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmere {

// The notes sheet: one book's notes, newest first, and the sheet's own state (the last draft,
// the note being edited, the note waiting for the delete confirmation).
//
// Notes travel to and from the views in their stored JSON form as a map, so a reader hands over a
// draft and gets back the note to store without either side rebuilding it.
class ReadingNotesModel : public quillmere::BookEntriesModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool editorOpen READ editorOpen NOTIFY editorChanged)
    Q_PROPERTY(bool editingExisting READ editingExisting NOTIFY editorChanged)
    // Changes with every draft and every other note, so each gets a fresh editor.
    Q_PROPERTY(QString editorKey READ editorKey NOTIFY editorChanged)
    Q_PROPERTY(QString editorTitle READ editorTitle NOTIFY editorChanged)
    Q_PROPERTY(QString editorQuote READ editorQuote NOTIFY editorChanged)
    Q_PROPERTY(QString editorText READ editorText NOTIFY editorChanged)
    Q_PROPERTY(QString editorColor READ editorColor NOTIFY editorChanged)
    Q_PROPERTY(bool deletionPending READ deletionPending NOTIFY deletionChanged)

public:
    enum Role {
        NoteIdRole = Qt::UserRole + 1,
        QuoteRole,
        NoteTextRole,
        HasHighlightRole,
        ColorRole,
        DateTextRole,
        PercentTextRole,
    };

    explicit ReadingNotesModel(QObject *parent = nullptr);

    // Newest first; notes made at the same moment keep their stored order.
    static QList<ReadingNote> displayOrder(QList<ReadingNote> notes);
    static QVariantMap noteValue(const ReadingNote &note);
    // None for a map that is not a whole note.
    static std::optional<ReadingNote> noteFromValue(const QVariantMap &value);

    const QList<ReadingNote> &notes() const { return m_notes; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool editorOpen() const { return m_editorMode != EditorMode::closed; }
    bool editingExisting() const { return m_editorMode == EditorMode::existing; }
    QString editorKey() const;
    QString editorTitle() const;
    QString editorQuote() const;
    QString editorText() const;
    QString editorColor() const;
    bool deletionPending() const { return m_pendingDeletion.has_value(); }

    Q_INVOKABLE QVariantMap noteAt(int row) const;
    // Opens the editor for a new note made from the draft; false when the draft is no note.
    Q_INVOKABLE bool beginNewNote(const QVariantMap &draft);
    // Opens the editor for the note as it is now.
    Q_INVOKABLE void beginEdit(const QString &noteId);
    // The editor's text (trimmed here) and colour replace those of the draft or of the note as it
    // was when the edit began; nothing else changes. A new note goes out through newNoteSaved,
    // an edited one to the library.
    Q_INVOKABLE void saveEditor(const QString &text, const QString &color);
    Q_INVOKABLE void cancelEditor();
    Q_INVOKABLE void requestDeletion(const QString &noteId);
    Q_INVOKABLE void confirmDeletion();
    Q_INVOKABLE void cancelDeletion();

signals:
    void editorChanged();
    void deletionChanged();
    void newNoteSaved(const QVariantMap &note);

protected:
    void load(const std::optional<Book> &book) override;

private:
    enum class EditorMode { closed, draft, existing };
    std::optional<ReadingNote> noteWithId(const QString &noteId) const;
    const ReadingNote *editorNote() const;

    QList<ReadingNote> m_notes;
    std::optional<ReadingNote> m_draft;
    std::optional<ReadingNote> m_editing;
    std::optional<ReadingNote> m_pendingDeletion;
    EditorMode m_editorMode = EditorMode::closed;
};

} // namespace quillmere

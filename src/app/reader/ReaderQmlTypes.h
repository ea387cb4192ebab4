#pragma once

namespace quillmere {

// Registers the readers' shared types under "Quillmere" 1.0: ReaderSettings,
// ReaderSettingsSheetModel, ProgressScrubberState, ReadingNotesModel, NoteEditorModel,
// BookmarksModel, and the singletons HighlightColors and ReaderFontFaces.
void registerReaderQmlTypes();

} // namespace quillmere

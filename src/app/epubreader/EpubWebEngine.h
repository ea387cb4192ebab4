#pragma once

namespace quillmere {

// The web engine behind the EPUB navigator. Call before the application object exists: the
// "epub" scheme can only be registered then, and the engine shares the GUI's context.
void prepareEpubWebEngine();

// True once prepareEpubWebEngine() ran; without it the reader shows no navigator.
bool isEpubWebEngineReady();

} // namespace quillmere

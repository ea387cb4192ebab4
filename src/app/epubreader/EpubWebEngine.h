#pragma once

#include <cstdio>

namespace quillmere {

// The web engine behind the EPUB navigator. Call before the application object exists: the
// "epub" scheme can only be registered then, and the engine shares the GUI's context.
void prepareEpubWebEngine();
// The same, as if the process ran with this effective user id.
void prepareEpubWebEngine(unsigned effectiveUserId);

// The engine's sandbox cannot run for root: the engine would end the whole program at the first
// page. For root alone it is turned off, with one line on `notice` (when given) saying so; book
// content stays under the page's content policy and the profile's request interceptor. True
// when it is off.
bool turnOffSandboxForRoot(unsigned effectiveUserId, std::FILE *notice);

// The engine is about to show its first page: says once on stderr that its sandbox is off, when
// it is. A launch that never shows an EPUB page (one that hands its files over) says nothing.
void noteEpubWebEngineStarting();

// True once prepareEpubWebEngine() ran; without it the reader shows no navigator.
bool isEpubWebEngineReady();

} // namespace quillmere

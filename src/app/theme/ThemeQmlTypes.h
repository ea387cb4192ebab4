#pragma once

namespace quillmere {

// Registers the singletons "AppTheme" (colours, logo, dark appearance, Reduce Motion) and
// "ReaderThemes" under "Quillmere" 1.0; each engine gets its own, over the one appearance of the
// process. Call once, after the application object exists and before a QML engine loads.
void registerThemeQmlTypes();

} // namespace quillmere

#pragma once

namespace quillmere {

// Registers the singletons "Appearance", "AppTheme" and "ReaderThemes" under "Quillmere" 1.0.
// Call once, after the application object exists and before a QML engine loads.
void registerThemeQmlTypes();

} // namespace quillmere

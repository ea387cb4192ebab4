#pragma once

namespace quillmere {

// Registers the text reader's view types under the "Quillmere" 1.0 QML module.
void registerTextViewQmlTypes();

} // namespace quillmere

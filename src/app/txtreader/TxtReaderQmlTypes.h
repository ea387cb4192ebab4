#pragma once

namespace quillmere {

// Registers "TxtReaderController" (creatable) with its chapter list and search session types
// under "Quillmere" 1.0. Call once, before a QML engine loads.
void registerTxtReaderQmlTypes();

} // namespace quillmere

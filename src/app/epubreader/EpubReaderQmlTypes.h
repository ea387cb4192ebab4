#pragma once

namespace quillmere {

// The EPUB reader's controller and its parts, under the "Quillmere" module.
void registerEpubReaderQmlTypes();

} // namespace quillmere

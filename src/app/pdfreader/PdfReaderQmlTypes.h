#pragma once

namespace quillmere {

// The PDF reader's types for the views: the controller, its layout and search, the page item.
void registerPdfReaderQmlTypes();

} // namespace quillmere

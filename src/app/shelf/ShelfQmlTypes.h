#pragma once

class QQmlEngine;

namespace quillmere {

// The shelf's types for the views: the screen's controller, import choices, live books.
void registerShelfQmlTypes();
// The cover image provider, once per engine.
void installCoverProvider(QQmlEngine &engine);

} // namespace quillmere

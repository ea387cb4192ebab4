#pragma once

class QQmlEngine;

namespace quillmere {

// Prepares one QML engine for the application's views (import path, cover images).
void prepareEngine(QQmlEngine &engine);

int runApplication(int argc, char *argv[]);

} // namespace quillmere

#pragma once

class QQmlEngine;

namespace quillmere {

// Registers every C++ type the views use; shared by the program and the view tests.
void registerQmlTypes();

// Prepares one QML engine for the application's views (style, import paths).
void prepareEngine(QQmlEngine &engine);

int runApplication(int argc, char *argv[]);

} // namespace quillmere

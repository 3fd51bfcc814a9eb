#pragma once

// Registers every QML module and type the user interface imports. Called
// once per process, before the first QML engine is created.
void registerQmlTypes();

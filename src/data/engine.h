#pragma once
// The store engine (SQLCipher, and with it libcrypto) is loaded the first time a store
// is opened, not when the program starts: the program does not link it. Loading and
// relocating the two libraries cost several milliseconds before the first window, and
// the launcher opens no store. Every sqlite3_* function the program calls is defined in
// engine.cpp and forwards to the loaded library.

#include <QString>

namespace lune::data {

// The engine's library, as the dynamic loader knows it.
inline constexpr const char* kEngineLibrary = "libsqlcipher.so.0";

// Loads the engine if it is not loaded yet. Throws DbError when it cannot be loaded.
void loadEngine();
// Whether the engine is loaded (start-up tests).
bool engineLoaded();

// A function of the engine or of the libraries it brings (libcrypto). Throws DbError
// when the engine cannot be loaded or lacks it.
void* engineSymbol(const char* name);

} // namespace lune::data

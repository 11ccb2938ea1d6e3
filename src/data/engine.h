#pragma once
// The store engine (our build of SQLite with SQLCipher-compatible encryption, and with
// it libcrypto) is loaded the first time a store is opened, not when the program
// starts: the program does not link it. Loading and
// relocating the two libraries cost several milliseconds before the first window, and
// the launcher opens no store. Every sqlite3_* function the program calls is defined in
// engine.cpp and forwards to the loaded library.

#include <QString>
#include <QStringList>

namespace lune::data {

// The engine's library file. It lies beside the program in a build (tests and
// benchmarks run from folders beside bin/), in the private library folder installed.
// Its name is set in cmake/StoreEngine.cmake (OUTPUT_NAME).
inline constexpr const char *kEngineLibrary = "liblunesqlite.so";

// The places the engine is looked for, in order, for a program in programFolder.
QStringList engineCandidates(const QString &programFolder);

// Loads the engine if it is not loaded yet. Throws DbError when it cannot be loaded.
void loadEngine();
// Whether the engine is loaded (start-up tests).
bool engineLoaded();

// A function of the engine or of the libraries it brings (libcrypto). Throws DbError
// when the engine cannot be loaded or lacks it.
void *engineSymbol(const char *name);

} // namespace lune::data

#pragma once
// The program's own libraries loaded on first use (printing, the symbols chart): they
// bring Qt modules the program does not link, so that they cost nothing at start.

#include <QString>

#include <functional>

namespace lune {

using ModuleEntry = void (*)();

// Loads the module name from beside the program (in a build; tests and benchmarks run
// from folders beside bin/) or from the private library folder (installed), and returns
// the entry function of the first one that accept takes. That module stays loaded for
// the rest of the run. nullptr when none is taken; why then lists each place's problem.
ModuleEntry loadPrivateModule(const QString &name, const char *entry,
                              const std::function<bool(ModuleEntry)> &accept, QString *why);

} // namespace lune

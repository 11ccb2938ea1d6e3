#pragma once

namespace lune {

// Start-up in order: single-instance check, update reminder, launcher.
// Returns the process exit code.
int runLuneDream(int argc, char **argv);

} // namespace lune

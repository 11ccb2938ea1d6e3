#pragma once
#include <memory>

namespace lune {

class Launcher;

// Start-up in order: the single-instance check, the update reminder, the
// launcher shown. Returns nullptr when another instance runs: the user was
// told and QuitApplication ran.
std::unique_ptr<Launcher> startUp();

// Names, icon and desktop entry of the running application.
void configureApplication();

// The whole program: returns the process exit code.
int runLuneDream(int argc, char **argv);

} // namespace lune

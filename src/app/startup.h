#pragma once
#include <functional>
#include <memory>

namespace lune {

class Launcher;

// Start-up in order: the single-instance check, the update reminder, the
// launcher shown. Returns nullptr when another instance runs: the user was
// told and QuitApplication ran.
std::unique_ptr<Launcher> startUp();

// Names, icon and desktop entry of the running application.
void configureApplication();

// The whole program on the real desktop: returns the process exit code.
// whenShown, if given, runs once the launcher is shown and the event loop has
// started (the start-up benchmark quits there, tests look there).
int runLuneDream(int argc, char **argv, const std::function<void()> &whenShown = {});

} // namespace lune

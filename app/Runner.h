#pragma once
// Runs the game: sets up the world from the options and drives frames.

#include <filesystem>

#include "app/Options.h"
#include "platform/Host.h"

namespace app {

// The scenes folder: --scenes-dir, then the installed share folder next to the executable, then
// the source tree the program was built from.
std::filesystem::path findScenesDir(const Options& options, const std::filesystem::path& exe);

// --network value to reachability ("auto" asks the operating system).
engine::NetworkReachability networkFromOption(const std::string& value);

// Interrupt and termination signals ask the running loop to stop, so that stored progress is
// written on the way out; stopRequested() tells the loops.
void installStopSignals();
bool stopRequested();

// Runs headless; returns the process exit status.
int runHeadless(const Options& options, const std::filesystem::path& exe);

}  // namespace app

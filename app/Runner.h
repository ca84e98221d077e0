#pragma once
// Runs the game: sets up the world from the options and drives frames.

#include <filesystem>

#include "app/Options.h"

namespace app {

// The scenes folder: --scenes-dir, then the installed share folder next to the executable, then
// the source tree the program was built from.
std::filesystem::path findScenesDir(const Options& options, const std::filesystem::path& exe);

// Runs headless; returns the process exit status.
int runHeadless(const Options& options, const std::filesystem::path& exe);

}  // namespace app

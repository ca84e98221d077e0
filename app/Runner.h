#pragma once
// Runs the game: sets up the world from the options and drives frames.
//
// Exit statuses of nanaday: 0 the run did what was asked; 1 a script check failed or the scene
// could not be loaded; 2 bad options or an unusable script; 4 stored progress could not be written
// (the log says where and why); 128 + the signal's number when an interrupt, termination or hang-up
// signal ended the run (progress is written first).

#include <filesystem>

#include "app/Options.h"
#include "platform/Host.h"

namespace engine {
class World;
}

namespace app {

constexpr int kExitUnsaved = 4;

// The scenes folder: --scenes-dir, else share/nanaday/scenes beside the executable's folder (an
// install, or the build tree, which links it to the source scenes).
std::filesystem::path findScenesDir(const Options& options, const std::filesystem::path& exe);

// The running executable's own path, whatever argv[0] says (started from PATH it is a bare name).
std::filesystem::path executablePath(const char* argv0);

// --network value to reachability ("auto" asks the operating system).
engine::NetworkReachability networkFromOption(const std::string& value);

// Interrupt, termination and hang-up signals ask the running loop to stop, so that stored progress
// is written on the way out; stopRequested() tells the loops. A closed output pipe no longer kills
// the game (SIGPIPE is ignored; the log stops writing to a stream that is gone).
void installProcessSignals();
// Standard input, output and error that were closed when the game started are opened on
// /dev/null, so that no file the game opens later (a log, progress being written) takes their
// place and receives what is meant for them.
void guardStandardStreams();
bool stopRequested();
int stopSignal();  // the signal that asked to stop, 0 for none

// The end of every run: writes stored progress and returns `status`, or kExitUnsaved when the
// progress could not be written.
int finishRun(engine::World& world, int status);
// The process exit status for a run that ended with `status`: 128 + the signal when one stopped it.
int exitStatus(int status);

// Runs headless; returns the run's status (see above).
int runHeadless(const Options& options, const std::filesystem::path& exe);

}  // namespace app

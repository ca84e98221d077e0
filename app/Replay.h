#pragma once
// Plays a replay file (app/ReplayFile.h) headless: the world is set up as the recording's front
// end had it (the first scene, the stored progress at the start, the screen, the host's identity,
// how background loads are taken, the window's pointer test for the interface), then every
// recorded action goes through the same calls the front end made (engine::Input, the Feed), with
// the recorded frame times. The host answers what the recorded host answered, in order.
//
// Before anything plays, the file is checked whole (ReplayFile), and refused with exit status 2
// when it was damaged, cut off, recorded by another version of the game or with other scenes.
// While it plays, the replay compares what it sees with what the recording saw: whether each frame
// ran or was held, the host's questions, background loads, the checkpoints (the world's quick
// digest and the game's log) and, at the end, the full digest. The first difference is reported
// ("left the recording at frame N: ...") and the replay plays on to the end, exit status 1.
//
// Stored progress: without --save-dir the replay keeps it in memory and writes nothing; with
// --save-dir DIR it writes what it ends with into DIR, which must not hold progress yet (a replay
// never overwrites a player's progress).

#include <filesystem>

#include "app/Options.h"

namespace app {

int runReplay(const Options& options, const std::filesystem::path& exe);

}  // namespace app

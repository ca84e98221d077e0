#pragma once
// The world both front ends play in, set up one way: every type registered, the host made from the
// options (save folder, network), the stored settings opened, the scenes found, and the first scene
// (or --scene) loaded. The headless runner and the window differ only in the host and in whether
// background loads finish at a fixed frame boundary.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/Options.h"
#include "platform/Device.h"
#include "platform/Host.h"
#include "platform/World.h"

namespace app {

// Hosts with the options' save folder and network applied.
std::unique_ptr<engine::HeadlessHost> headlessHost(const Options& options);
std::unique_ptr<engine::DesktopHost> desktopHost(const Options& options);

struct WorldSetup {
    bool deterministic = true;  // background loads finish at a fixed frame boundary
    bool openSettings = true;   // read and write stored progress in the host's save folder
    // Called once the world is made, before the first scene loads, with that scene's name (a
    // recorder notes the stored progress, a replay sets it).
    std::function<void(engine::World&, const std::string& scene)> beforeFirstScene;
};

// None, with the reason logged, when no scene can be found or the first one does not load.
std::unique_ptr<engine::World> startWorld(const Options& options, const std::filesystem::path& exe,
                                          std::unique_ptr<engine::Host> host, const WorldSetup& setup);
std::unique_ptr<engine::World> startWorld(const Options& options, const std::filesystem::path& exe,
                                          std::unique_ptr<engine::Host> host, bool deterministic);

}  // namespace app

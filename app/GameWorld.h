#pragma once
// The world both front ends play in, set up one way: every type registered, the host made from the
// options (save folder, network), the stored settings opened, the scenes found, and the first scene
// (or --scene) loaded. The headless runner and the window differ only in the host and in whether
// background loads finish at a fixed frame boundary.

#include <filesystem>
#include <memory>

#include "app/Options.h"
#include "platform/Device.h"
#include "platform/Host.h"
#include "platform/World.h"

namespace app {

// Hosts with the options' save folder and network applied.
std::unique_ptr<engine::HeadlessHost> headlessHost(const Options& options);
std::unique_ptr<engine::DesktopHost> desktopHost(const Options& options);

// None, with the reason logged, when no scene can be found or the first one does not load.
std::unique_ptr<engine::World> startWorld(const Options& options, const std::filesystem::path& exe,
                                          std::unique_ptr<engine::Host> host, bool deterministic);

}  // namespace app

#include "app/Runner.h"

#include <iostream>

#include "mission/RegisterAll.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace app {

std::filesystem::path findScenesDir(const Options& options, const std::filesystem::path& exe) {
    if (!options.scenesDir.empty()) return options.scenesDir;
    std::error_code ec;
    auto installed = exe.parent_path().parent_path() / "share" / "nanaday" / "scenes";
    if (std::filesystem::exists(installed / "build.json", ec)) return installed;
    return NANADAY_SCENES_DIR;
}

engine::NetworkReachability networkFromOption(const std::string& value) {
    using engine::NetworkReachability;
    if (value == "none") return NetworkReachability::NotReachable;
    if (value == "mobile") return NetworkReachability::ViaCarrierDataNetwork;
    if (value == "wifi") return NetworkReachability::ViaLocalAreaNetwork;
    return engine::anyNetworkInterfaceUp() ? NetworkReachability::ViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

int runHeadless(const Options& options, const std::filesystem::path& exe) {
    game::registerAll();
    auto host = std::make_unique<engine::HeadlessHost>();
    if (!options.saveDir.empty()) host->saveDir = options.saveDir;
    host->network = networkFromOption(options.network);
    engine::World::Options wo;
    wo.host = std::move(host);
    wo.assetsRoot = findScenesDir(options, exe);
    wo.openSettings = true;
    wo.deterministic = true;
    engine::World world(std::move(wo));
    if (world.assets().buildList().size() == 0) {
        engine::Log::error("No scenes found in " + findScenesDir(options, exe).string());
        return 1;
    }
    std::string scene = options.scene.empty() ? world.assets().buildList().at(0)->name : options.scene;
    if (!world.loadSceneNow(scene)) return 1;
    long frames = options.frames.value_or(600);
    for (long i = 0; i < frames; ++i) world.frame(1.0f / 60.0f);
    engine::Log::info("Ran " + std::to_string(frames) + " frames; scene \"" + world.activeSceneName() + "\"");
    world.settings().flush();
    return 0;
}

}  // namespace app

/*
 * Turns the options into a host and starts a world on it. startWorld() registers the types, builds
 * the world around the host it takes over, picks the scene name, runs the setup's hook and loads
 * the scene. A failure on the way returns null and destroys the world made so far.
 */
#include "app/GameWorld.h"

#include "app/Runner.h"
#include "game/RegisterAll.h"
#include "platform/Log.h"

namespace app {

std::unique_ptr<engine::HeadlessHost> headlessHost(const Options& options) {
    auto host = std::make_unique<engine::HeadlessHost>();
    if (!options.saveDir.empty()) host->saveDir = options.saveDir;
    host->network = networkFromOption(options.network);
    return host;
}

std::unique_ptr<engine::DesktopHost> desktopHost(const Options& options) {
    auto host = std::make_unique<engine::DesktopHost>();
    // A text that parseNetworkMode() does not accept falls back to Auto.
    if (!options.saveDir.empty()) host->saveDir = options.saveDir;
    // The window asks again on every look, so a network that comes up is seen.
    host->network = engine::parseNetworkMode(options.network).value_or(engine::NetworkMode::Auto);
    return host;
}

std::unique_ptr<engine::World> startWorld(const Options& options, const std::filesystem::path& exe,
                                          std::unique_ptr<engine::Host> host, const WorldSetup& setup) {
    game::registerAll();
    engine::World::Options wo;
    wo.host = std::move(host);
    wo.assetsRoot = findScenesDir(options, exe);
    wo.openSettings = setup.openSettings;
    wo.deterministic = setup.deterministic;
    auto world = std::make_unique<engine::World>(std::move(wo));
    const auto& list = world->assets().buildList();
    // Also guards list.at(0) below, which needs at least one scene.
    if (list.size() == 0) {
        engine::Log::error("No scenes found in " + findScenesDir(options, exe).string());
        return nullptr;
    }
    std::string scene = options.scene.empty() ? list.at(0)->name : options.scene;
    // The hook runs before the load is tried, so it may have been called even when startWorld()
    // returns null.
    if (setup.beforeFirstScene) setup.beforeFirstScene(*world, scene);
    if (!world->loadSceneNow(scene)) return nullptr;
    return world;
}

std::unique_ptr<engine::World> startWorld(const Options& options, const std::filesystem::path& exe,
                                          std::unique_ptr<engine::Host> host, bool deterministic) {
    // The remaining fields keep their defaults: settings are opened and there is no hook.
    WorldSetup setup;
    setup.deterministic = deterministic;
    return startWorld(options, exe, std::move(host), setup);
}

}  // namespace app

/*
 * Starts one timed load of the main menu once the host reports a network, checked at start-up and
 * again on each update. The load flag bars a second sequence, and nothing here clears it.
 */
#include "frontend/Splash.h"

#include "common/GameVocabulary.h"
#include "platform/World.h"

namespace game {

bool Splash::hasNetwork() const {
    return world().host().reachability() != engine::NetworkReachability::NotReachable;
}

void Splash::start() {
    if (hasNetwork())
        startLoad();
    else if (internetcheck)
        internetcheck->setActive(true);
}

void Splash::update() {
    // Catches a connection that appears after start(); once load is set, this does nothing.
    if (hasNetwork() && !load) startLoad();
}

// The sequence sets `load` before its first wait, so start-up and the first frame never both start it.
void Splash::startLoad() {
    startSequence(LoadNext());
}

engine::TimedSequence Splash::LoadNext() {
    load = true;
    if (internetcheck) internetcheck->setActive(false);
    co_await engine::Wait{5.0f};
    world().loadScene(scenes::MainMenu);
}

void Splash::Restart() {
    world().loadScene(world().activeSceneBuildIndex());
}

void Splash::checkContract(engine::ContractCheck& c) const {
    // Only the notice is required; audioManager may stay unset.
    c.requireSet(internetcheck, "internetcheck");
}

void Splash::reflect() {
    engine::Reflect<Splash>("Splash")
        .field("internetcheck", &Splash::internetcheck)
        .field("audioManager", &Splash::audioManager)
        .op("Restart", &Splash::Restart)
        .contract(&Splash::checkContract);
}

}  // namespace game

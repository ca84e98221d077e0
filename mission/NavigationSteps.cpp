// The controller's side of the driving mode switch: which camera and which object the navigation
// markers are measured from, and the drive markers a level switches on when the player gets in.

#include "mission/GameManager.h"
#include "platform/Log.h"

namespace game {

namespace {
engine::NavigationMarkerSystem* markerSystem(const engine::Ref<engine::NavigationMarkerSystem>& hns,
                                             const char* caller) {
    if (!hns)
        engine::Log::error(std::string("GameManager: ") + caller +
                           ": hns (the navigation marker system) is not set");
    return hns.get();
}
}  // namespace

void GameManager::CarHnsSystem() {
    engine::NavigationMarkerSystem* nav = markerSystem(hns, "CarHnsSystem");
    if (!nav) return;
    nav->setViewCamera(RccCam ? &RccCam->sceneObject() : nullptr);
    nav->setReferenceObject(Car.get());
}

void GameManager::PlayerHnsSystem() {
    engine::NavigationMarkerSystem* nav = markerSystem(hns, "PlayerHnsSystem");
    if (!nav) return;
    nav->setViewCamera(PlayerCam ? &PlayerCam->sceneObject() : nullptr);
    nav->setReferenceObject(Player.get());
}

void GameManager::Show_CarDrirection() {
    auto set = [this](const char* path, bool on) {
        if (engine::SceneObject* o = levelChild(path)) o->setActive(on);
    };
    switch (currentLevel) {
        case 6:
            set("4", true);
            break;
        case 7:
            set("3", true);
            break;
        case 9:
            set("2", true);
            set("1", false);
            break;
        case 10:
            set("2/0", false);
            set("3", true);
            if (MissionBrief)
                if (engine::SceneObject* box = MissionBrief->sceneObject().parent()) box->setActive(false);
            break;
        default:
            break;
    }
}

}  // namespace game

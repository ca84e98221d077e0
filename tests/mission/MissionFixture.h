#pragma once
// A small mission scene built in code: the controller with fifteen level contents, the player
// with its Conditioner and carried items, the car, the cutscene catalogue (each cutscene switches
// on a probe object named after it), the panels and the ads facade.

#include <map>
#include <string>
#include <vector>

#include "ads/Ads.h"
#include "common/CarComponents.h"
#include "cutscenes/TimelineController.h"
#include "cutscenes/TimelineManager.h"
#include "mission/Conditioner.h"
#include "mission/GameManager.h"
#include "platform/Animator.h"
#include "platform/Physics.h"
#include "platform/World.h"

namespace mission_test {

using namespace engine;
using namespace game;

// Sits on a cutscene's activation target: notes which cutscene started and the mission text then.
struct Probe : Component {
    static inline std::vector<std::string>* journal = nullptr;
    Ref<Text> brief;
    void onEnable() override {
        if (journal) journal->push_back("cutscene " + name() + " | text: " + (brief ? brief->text : ""));
    }
};

std::shared_ptr<const AnimatorController> controllerWith(
    std::vector<std::pair<std::string, AnimatorParameterType>> params);

struct Mission {
    World world;
    std::vector<std::string> journal;
    SceneObject* levels;
    SceneObject* player;
    SceneObject* car;
    SceneObject* kids;
    SceneObject* box;
    SceneObject* actionBtn;
    Text* brief;
    Text* timer;
    Text* earnings;
    Light* light;
    SceneObject *win, *fail, *pause, *extra, *loading;
    GameManager* gm = nullptr;
    Conditioner* cond = nullptr;
    Animator* anim = nullptr;
    Ads* ads;
    std::vector<std::string> adsAt;  // the state when each interstitial was asked for
    const Material* nightSky = nullptr;

    explicit Mission(int storedLevel, bool storeLevel = true);
    ~Mission();
    // Initialises and starts the controller (one frame).
    void begin();
    int stored(const char* key) { return world.settings().getInt(key); }
    // Level content child by path ("2/0").
    SceneObject* L(const std::string& path) {
        return levels->child(static_cast<size_t>(gm->currentLevel))->find(path);
    }
};

}  // namespace mission_test

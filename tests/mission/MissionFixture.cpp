/*
 * Builds the mission scene that the tests share and takes it down again. The constructor clears
 * the static instances, stores the level, creates the ads recorder, panels, cutscenes, level
 * contents, player and car, and finally wires them into a controller that is still inactive. Tests
 * adjust settings or limits at that stage and then call begin(), which activates the controller
 * and runs one frame. During play, probes on the cutscene objects write to the journal and the ads
 * callback writes to `adsAt`. Both lists and the static instances are shared state, so one mission
 * should be driven at a time.
 */
#include "MissionFixture.h"

#include "platform/Rendering.h"

namespace mission_test {

// Gives an animator just enough to accept the parameters a component sets: each starts at 0,
// beside a single state. Tests read the parameters back and don't depend on state changes.
std::shared_ptr<const AnimatorController> controllerWith(
    std::vector<std::pair<std::string, AnimatorParameterType>> params) {
    auto c = std::make_shared<AnimatorController>();
    for (auto& [n, t] : params) c->parameters.push_back({n, t, 0});
    c->states.push_back({"Idle", 1.0f, -1, {}});
    return c;
}

Mission::Mission(int storedLevel, bool storeLevel) {
    // The journal pointer and the instances below are static and outlive a mission, so whatever an
    // earlier test left is replaced before objects are created.
    Probe::journal = &journal;
    Ads::Calling.reset();
    GameManager::instance.reset();
    TimelineManager::_Instance.reset();
    Conditioner::instance.reset();
    if (storeLevel) world.settings().setInt("CurentLevel", storedLevel);
    // Empty scenes under the two names that the controller switches to, so that a test can read
    // the active scene's name afterwards.
    world.assets().addScene("GamePlay", R"({"objects": []})");
    world.assets().addScene("Main Menu", R"({"objects": []})");

    ads = &world.createObject("Ads").addComponent<Ads>();
    // Captures `this` and reads panels that are assigned further down, so no ad may be requested
    // before the constructor has finished, and the mission must stay at its address. With %g the
    // scales read as "0.001", "0" or "1", the exact strings that tests compare.
    ads->onInterstitialRequest = [this] {
        char scale[32];
        std::snprintf(scale, sizeof scale, "scale %g", world.timeScale());
        adsAt.push_back(std::string(scale) + (fail->activeSelf() ? " fail" : "") +
                        (pause->activeSelf() ? " pause" : "") + (loading->activeSelf() ? " loading" : ""));
    };

    box = &world.createObject("MissionBox");
    box->setActive(false);
    brief = &box->addChild("MissionBrief").addComponent<Text>();
    timer = &world.createObject("Timer").addComponent<Text>();
    earnings = &world.createObject("Earnings").addComponent<Text>();
    auto panel = [&](const char* n) {
        auto& o = world.createObject(n);
        o.setActive(false);
        return &o;
    };
    win = panel("Win");
    fail = panel("Fail");
    pause = panel("Pause");
    extra = panel("Extra");
    loading = panel("Loading");

    // Cutscenes: one asset per identifier, each switching on a probe object named after it.
    auto& cutscenes = world.createObject("Cutscenes");
    auto& director = cutscenes.addComponent<CutscenePlayer>();
    auto& skip = world.createObject("Skip").addComponent<Button>();
    auto& tm = world.createObject("TimelineManager").addComponent<TimelineManager>();
    tm.playableDirector = Ref<CutscenePlayer>(&director);
    tm.SkipButton = Ref<Button>(&skip);
    for (int i = 0; i < kCutsceneCount; ++i) {
        std::string n = "cut" + std::to_string(i);
        auto& o = cutscenes.addChild(n);
        // Switched off before the probe is added; otherwise building the scene could itself write
        // a line to the journal.
        o.setActive(false);
        o.addComponent<Probe>().brief = Ref<Text>(brief);
        auto a = std::make_shared<CutsceneAsset>();
        a->name = n;
        a->duration = 5;
        // The probe object is on for the whole 5 s of the cutscene, from its first moment, so the
        // journal notes the start.
        a->activation.push_back({"Cutscenes/" + n, 0.0, 5.0});
        tm.Custscens.push_back({n, a});
    }

    // Level contents: children 0 to 4, each with three children, each with three children.
    levels = &world.createObject("Levels");
    for (int i = 0; i < kLevelCount; ++i) {
        auto& L = levels->addChild(std::to_string(i));
        L.setActive(false);
        for (int a = 0; a < 5; ++a) {
            auto& ca = L.addChild(std::to_string(a));
            for (int b = 0; b < 3; ++b) {
                auto& cb = ca.addChild(std::to_string(b));
                for (int c = 0; c < 3; ++c) cb.addChild(std::to_string(c));
            }
        }
        // Poses differ from level to level so that a spawn taken from the wrong one shows up:
        // level 3 has its first child at (3, 0, 1) turned by 30 degrees and its second at (3, 0,
        // 2).
        L.child(0)->transform().setPosition({float(i), 0, 1});
        L.child(0)->transform().setEulerAngles({0, float(10 * i), 0});
        L.child(1)->transform().setPosition({float(i), 0, 2});
        L.child(1)->transform().setEulerAngles({0, 45, 0});
        auto& pick0 = L.child(1)->child(0)->addComponent<BoxCollider>();
        auto& pick1 = L.child(1)->child(1)->addComponent<BoxCollider>();
        pick0.setTrigger(true);
        pick1.setTrigger(true);
        pick0.setEnabled(false);
        pick1.setEnabled(false);
    }
    // The dressing level: the children's bodies and animators.
    for (const char* kid : {"3/0", "3/1"}) {
        SceneObject* k = levels->child(2)->find(kid);
        k->addComponent<Animator>().setController(
            controllerWith({{"Checking", AnimatorParameterType::Bool}}));
        k->child(0)->addComponent<MeshRenderer>();
    }

    player = &world.createObject("Player");
    player->setTag("Player");
    player->transform().setPosition({-5, 0, -5});
    anim = &player->addComponent<Animator>();
    anim->setController(controllerWith({{"Carrying", AnimatorParameterType::Bool},
                                        {"waterTred", AnimatorParameterType::Trigger},
                                        {"CarStatus", AnimatorParameterType::Float},
                                        {"DriveCar", AnimatorParameterType::Bool}}));
    cond = &player->addComponent<Conditioner>();
    // A holder with children stays on and its items start off, as with the two bags. A holder
    // without children is itself the item, so it starts off, as with the water pot.
    auto holder = [&](const char* n, int children) {
        auto& h = player->addChild(n);
        for (int i = 0; i < children; ++i) h.addChild(std::to_string(i)).setActive(false);
        if (!children) h.setActive(false);
        return h.ref();
    };
    cond->Bags = holder("Bags", 2);
    cond->Trays = holder("Trays", 2);
    cond->Foods = holder("Foods", 2);
    cond->clothes = holder("clothes", 0);
    cond->ShopingBag = holder("ShopingBag", 0);
    cond->Water_Pot = holder("Water_Pot", 0);

    car = &world.createObject("Car");
    kids = &car->addChild("Kids");
    kids->setActive(false);
    car->addComponent<CarComponents>().Kids = kids->ref();
    light = &world.createObject("Sun").addComponent<Light>();
    actionBtn = &world.createObject("ActionBtn");
    actionBtn->addComponent<TimelineController>();
    actionBtn->setActive(false);

    auto& gmo = world.createObject("GameManager");
    // Kept inactive while it is wired, so the controller doesn't start with references missing,
    // and tests can still change limits and stored values before begin().
    gmo.setActive(false);
    gm = &gmo.addComponent<GameManager>();
    gm->levels = levels->ref();
    gm->Player = player->ref();
    gm->Car = car->ref();
    gm->ActionBtn = actionBtn->ref();
    gm->MissionBrief = Ref<Text>(brief);
    gm->timertxt = Ref<Text>(timer);
    gm->Earnings = Ref<Text>(earnings);
    gm->GameWinPanel = win->ref();
    gm->GameFailedPanel = fail->ref();
    gm->PausePanel = pause->ref();
    gm->ExtraTimePanel = extra->ref();
    gm->loading = loading->ref();
    gm->DRLight = Ref<Light>(light);
    gm->PlayerAnim = Ref<Animator>(anim);
    gm->times = std::vector<float>(kLevelCount, 90.0f);
    // One limit with a half second, for the rounding of the timer text.
    gm->times[3] = 92.5f;
    auto sky = std::make_shared<Material>();
    gm->nightSky = {"NightSky", sky};
    // A bare pointer is enough, since tests just compare it with the address of the sky in use.
    nightSky = sky.get();
}

// The world is declared before the journal and so is destroyed after it. Without clearing the
// pointer here, a probe enabled during the world's teardown would write to a vector that is
// already gone.
Mission::~Mission() {
    Probe::journal = nullptr;
    Ads::Calling.reset();
    GameManager::instance.reset();
    TimelineManager::_Instance.reset();
    Conditioner::instance.reset();
}

// The frame also runs the first update, so the countdown has lost 1/60 s on return: a limit of 90
// reads about 89.983.
void Mission::begin() {
    gm->sceneObject().setActive(true);
    world.frame(1.0f / 60);
}

}  // namespace mission_test

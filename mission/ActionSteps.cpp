// The steps the action button runs, picked by the name of the held target. Children of the level
// content (L) and of the target (T) are addressed by position; a missing one is an error line
// naming its path, and that step goes on without it.

#include <functional>
#include <string_view>
#include <vector>

#include "mission/Conditioner.h"
#include "mission/GameManager.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"

namespace game {

namespace {

struct Step {
    GameManager& gm;
    Conditioner& cond;
    engine::SceneObject& T;

    engine::SceneObject* L(std::string_view path) const { return gm.levelChild(path); }
    engine::SceneObject* t(std::string_view path) const {
        engine::SceneObject* o = T.childAt(path);
        if (!o) engine::Log::error("Target " + T.path() + " has no child " + std::string(path));
        return o;
    }
    static void on(engine::SceneObject* o) {
        if (o) o->setActive(true);
    }
    static void off(engine::SceneObject* o) {
        if (o) o->setActive(false);
    }
    static engine::SceneObject* item(const engine::Ref<engine::SceneObject>& holder, size_t i) {
        if (!holder) return nullptr;
        engine::SceneObject* o = holder->child(i);
        if (!o) engine::Log::error("Carried-item holder " + holder->path() + " has no child " + std::to_string(i));
        return o;
    }
    static void box(engine::SceneObject* o, bool enabled) {
        if (!o) return;
        if (auto* b = o->getComponent<engine::BoxCollider>())
            b->setEnabled(enabled);
        else
            engine::Log::error(o->path() + " has no box collider");
    }
    void text(const char* s) const { gm.showMissionText(s); }
    void carrying(bool on) const {
        if (gm.PlayerAnim) gm.PlayerAnim->setBool(anim::Carrying, on);
    }
    void hideT() const { T.setActive(false); }
    void disableT() const { box(&T, false); }
    void complete(float seconds) const { gm.invoke("LevelCompletefunction", seconds); }
    void request(Cutscene c) const { gm.requestCutscene(c); }

    // A drop point: the first put-down (placed 0) releases the second item, the second ends the
    // level through `last`. Food also shows L/1/1/0; trays and food also hide marker L/3/0.
    template <class Last>
    void putDown(const engine::Ref<engine::SceneObject>& holder, int& counter, int placed, const char* firstText,
                 bool food, bool hidesMarker0, Last last) const {
        if (placed <= 0) {
            off(item(holder, 0));
            on(t("0"));
            box(L("1/1"), true);
            on(L("3/1"));
            off(t("1"));
            on(L("1/1/1"));
            if (food) on(L("1/1/0"));
            off(t("2"));
            if (hidesMarker0) off(L("3/0"));
            text(firstText);
        } else {
            off(item(holder, 1));
            on(t("0"));
            off(t("2"));
            last();
        }
        carrying(false);
        ++counter;
        disableT();
    }
};

}  // namespace

void GameManager::ActionBtn_Fun() {
    Conditioner* cond = Player ? Player->getComponent<Conditioner>() : nullptr;
    engine::Collider* held = cond ? cond->colObj.get() : nullptr;
    if (held) {
        Step s{*this, *cond, held->sceneObject()};
        const std::string& name = s.T.name();
        // Counters are read before the row changes anything.
        const int bags = cond->bagPlaced, trays = cond->TrayPlaced, foods = cond->FoodPlaced;
        if (name == "WakeUpChild") {
            s.request(Cutscene::ChildWakeUp);
            s.hideT();
        } else if (name == "Sleep") {
            s.request(Cutscene::GranySleep);
            s.hideT();
        } else if (name == "Maid1stTalk") {
            s.request(Cutscene::Maid1stTalk);
            Step::box(s.L("1/0"), true);
            s.hideT();
            s.text("Now Pick up the school bags from Tv lounge and Take Them to the Sofa Outside.");
        } else if (name == "Bag") {
            if (bags <= 0) {
                Step::on(Step::item(cond->Bags, 0));
                Step::on(s.L("2/0"));
                s.text("Take it to the Sofa Outside.");
            } else {
                Step::on(Step::item(cond->Bags, 1));
                Step::on(s.L("2/1"));
                Step::off(s.L("3/1"));
            }
            s.carrying(true);
            s.hideT();
        } else if (name == "Tray") {
            if (trays <= 0) {
                Step::on(Step::item(cond->Trays, 0));
                Step::on(s.L("2/0"));
                Step::off(s.L("3/0"));
                s.text("Take it to the table.");
            } else {
                Step::on(Step::item(cond->Trays, 1));
                Step::on(s.L("2/1"));
                Step::off(s.L("3/1"));
            }
            s.carrying(true);
            s.hideT();
        } else if (name == "Food") {
            if (foods <= 0) {
                Step::on(Step::item(cond->Foods, 0));
                Step::on(s.L("2/0"));
                s.text("Take it to the counter.");
                Step::off(s.L("3/0"));
            } else {
                Step::on(Step::item(cond->Foods, 1));
                Step::on(s.L("2/1"));
                Step::off(s.L("3/1"));
                s.text("Take it to the counter.");
            }
            s.carrying(true);
            s.hideT();
        } else if (name == "dropPointBag") {
            s.putDown(cond->Bags, cond->bagPlaced, bags, "Now Go back and bring the other bag here.", false, false,
                      [&] { s.complete(3); });
        } else if (name == "dropPointTray") {
            s.putDown(cond->Trays, cond->TrayPlaced, trays, "Now Go back and bring the other Tray here.", false, true, [&] {
                if (currentLevel == 13) {
                    engine::Log::info("pkrlo");
                    s.request(Cutscene::dinnerTwo);
                } else {
                    s.complete(3);
                }
            });
        } else if (name == "dropPointFood") {
            s.putDown(cond->Foods, cond->FoodPlaced, foods, "Now Pick up the Meat Cutlets and bring here.", true, true,
                      [&] { s.complete(3); });
        } else if (name == "Clothes") {
            Step::on(cond->clothes.get());
            s.carrying(true);
            s.text("Take it to washing Machine in Bathroom.");
            s.hideT();
            Step::on(s.L("2/0"));
            Step::off(s.L("3/0"));
            Step::on(s.L("3/1"));
        } else if (name == "Machine") {
            if (auto* sound = s.T.getComponent<engine::SoundSource>())
                sound->setEnabled(true);
            else
                engine::Log::error("Target " + s.T.path() + " has no sound source");
            s.carrying(false);
            Step::off(cond->clothes.get());
            Step::on(s.t("0"));
            Step::off(s.t("1"));
            s.complete(4);
        } else if (name == "ShopingBag") {
            Step::on(cond->ShopingBag.get());
            s.hideT();
            Step::off(s.L("2/0"));
            Step::on(s.L("2/1"));
            Step::on(s.L("3"));
            s.text("Now Get in the Car and Return to your Kids");
        } else if (name == "Watering_Pot") {
            Step::on(cond->Water_Pot.get());
            s.hideT();
            s.text("Now water the Plants outside the house.");
            Step::off(s.L("2/0"));
            Step::on(s.L("2/1"));
            Step::on(s.L("3"));
        } else if (name == "Water_Plant") {
            s.request(Cutscene::Water_Plant2);
            s.hideT();
            Step::off(s.L("2/1"));
        } else if (name == "Switch") {
            s.hideT();
            Step::on(s.L("2"));
            Step::off(s.L("3"));
            s.request(Cutscene::FamilyTvOn);
        } else if (name == "Bye") {
            s.request(Cutscene::ChildrenByeBye);
        } else if (name == "Lunch") {
            s.request(Cutscene::Lunch);
            s.hideT();
        }
    }
    if (ActionBtn) ActionBtn->setActive(false);
}

void GameManager::Change_Uniform(int i) {
    if (i != 0 && i != 1) return;
    std::string child = i == 0 ? "3/0" : "3/1";
    if (static_cast<size_t>(i) >= UniformMaterials.size()) {
        engine::Log::error("GameManager: UniformMaterials has no entry " + std::to_string(i));
    } else if (engine::SceneObject* body = levelChild(child + "/0")) {
        if (auto* r = body->getComponent<engine::Renderer>()) r->setSharedMaterial(UniformMaterials[static_cast<size_t>(i)].ptr);
    }
    if (i == 0) invoke("Change_CustomizeTarget", 3.0f);
    if (engine::SceneObject* kid = levelChild(child))
        if (auto* a = kid->getComponent<engine::Animator>()) a->setBool("Checking", true);
    if (i == 1) invoke("LevelCompletefunction", 3.0f);
}

void GameManager::Change_CustomizeTarget() {
    Conditioner* cond = Player ? Player->getComponent<Conditioner>() : nullptr;
    if (engine::SceneObject* pose = levelChild("2/1"))
        if (cond) cond->Customize_camPos = pose->ref();
    if (engine::SceneObject* v = levelChild("4/0")) v->setActive(false);
    if (engine::SceneObject* v = levelChild("4/1")) v->setActive(true);
}

}  // namespace game

namespace game {

// The children each target of a level content needs, so a broken level is reported when the scene
// loads instead of at the press.
void GameManager::checkStepContract(engine::ContractCheck& c) const {
    if (!levels) return;
    struct Needs {
        const char* target;
        std::vector<const char*> level;   // paths in the level content
        std::vector<const char*> target_; // paths in the target
    };
    static const std::vector<Needs> needs = {
        {"Maid1stTalk", {"1/0"}, {}},
        {"Bag", {"2/0", "2/1", "3/1"}, {}},
        {"Tray", {"2/0", "2/1", "3/0", "3/1"}, {}},
        {"Food", {"2/0", "2/1", "3/0", "3/1"}, {}},
        {"dropPointBag", {"1/1", "1/1/1", "3/1"}, {"0", "1", "2"}},
        {"dropPointTray", {"1/1", "1/1/1", "3/0", "3/1"}, {"0", "1", "2"}},
        {"dropPointFood", {"1/1", "1/1/0", "1/1/1", "3/0", "3/1"}, {"0", "1", "2"}},
        {"Clothes", {"2/0", "3/0", "3/1"}, {}},
        {"Machine", {}, {"0", "1"}},
        {"ShopingBag", {"2/0", "2/1", "3"}, {}},
        {"Watering_Pot", {"2/0", "2/1", "3"}, {}},
        {"Water_Plant", {"2/1"}, {}},
        {"Switch", {"2", "3"}, {}},
        {"Customize", {"1", "2/0", "2/1", "3/0/0", "3/1/0", "4/0", "4/1"}, {}},
    };
    for (size_t i = 0; i < levels->childCount(); ++i) {
        const engine::SceneObject* L = levels->child(i);
        std::function<void(const engine::SceneObject&)> walk = [&](const engine::SceneObject& o) {
            for (const Needs& n : needs) {
                if (o.name() != n.target) continue;
                std::string what = "target " + o.path() + " of level " + std::to_string(i);
                for (const char* p : n.level) c.requireChildAt(L, p, what);
                for (const char* p : n.target_) c.requireChildAt(&o, p, what);
            }
            for (auto& ch : o.children()) walk(*ch);
        };
        walk(*L);
    }
}

}  // namespace game

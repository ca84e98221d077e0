// The steps the action button runs, picked by the name of the held target.
//
// The steps are data: kSteps holds one row per target name (and per condition where the step
// depends on a put-down counter or the level), each a list of small actions run in order. Children
// of the level content (L) and of the target (T) are addressed by position; a missing one is an
// error line naming its path, and that step goes on without it. The scene contract is read from
// the same table, so a level that offers a target without the children its row switches is
// refused when the scene loads.

#include <algorithm>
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

// What the player carries: the indexed holders have carried item 0 and 1 as children.
enum class Carried { Bags, Trays, Foods, clothes, ShopingBag, Water_Pot };

struct Action {
    enum Kind {
        Request,      // cutscene
        HideT,        // deactivate the target's object
        DisableT,     // disable the target's box collider: the put-down cannot be repeated
        OnL,          // activate L/path
        OffL,         // deactivate L/path
        EnableBoxL,   // enable the box collider of L/path
        OnT,          // activate T/path
        OffT,         // deactivate T/path
        ShowCarried,  // activate a carried item (index, or the holder itself when -1)
        HideCarried,  // deactivate it
        Text,         // the mission text (the box stays as it is)
        Carrying,     // the player's "Carrying" animator flag
        Complete,     // LevelCompletefunction after `seconds`
        Count,        // the row's put-down counter + 1
        SoundOnT,     // enable the target's sound source
        LogLine,      // an information line
    } kind;
    const char* text = nullptr;  // path, mission text or log line
    Cutscene cutscene = Cutscene::Dareve1;
    Carried carried = Carried::Bags;
    int index = -1;
    float seconds = 0;
    bool flag = false;
};

constexpr Action request(Cutscene c) {
    return {.kind = Action::Request, .cutscene = c};
}
constexpr Action hideT() {
    return {.kind = Action::HideT};
}
constexpr Action disableT() {
    return {.kind = Action::DisableT};
}
constexpr Action onL(const char* p) {
    return {.kind = Action::OnL, .text = p};
}
constexpr Action offL(const char* p) {
    return {.kind = Action::OffL, .text = p};
}
constexpr Action enableBoxL(const char* p) {
    return {.kind = Action::EnableBoxL, .text = p};
}
constexpr Action onT(const char* p) {
    return {.kind = Action::OnT, .text = p};
}
constexpr Action offT(const char* p) {
    return {.kind = Action::OffT, .text = p};
}
constexpr Action show(Carried c, int i = -1) {
    return {.kind = Action::ShowCarried, .carried = c, .index = i};
}
constexpr Action hide(Carried c, int i = -1) {
    return {.kind = Action::HideCarried, .carried = c, .index = i};
}
constexpr Action text(const char* s) {
    return {.kind = Action::Text, .text = s};
}
constexpr Action carrying(bool on) {
    return {.kind = Action::Carrying, .flag = on};
}
constexpr Action complete(float s) {
    return {.kind = Action::Complete, .seconds = s};
}
constexpr Action count() {
    return {.kind = Action::Count};
}
constexpr Action soundOnT() {
    return {.kind = Action::SoundOnT};
}
constexpr Action logLine(const char* s) {
    return {.kind = Action::LogLine, .text = s};
}

// The put-down counter a row reads and counts.
enum class Counter { None, bagPlaced, TrayPlaced, FoodPlaced };
// Which sub-row: any counter, the first put-down (counter <= 0) or a later one (> 0).
enum class When { Always, First, Later };

struct StepRow {
    const char* target;
    Counter counter;
    When when;
    int level;  // -1: any level
    std::vector<Action> actions;
};

using C = Carried;
const std::vector<StepRow> kSteps = {
    {"WakeUpChild", Counter::None, When::Always, -1, {request(Cutscene::ChildWakeUp), hideT()}},
    {"Sleep", Counter::None, When::Always, -1, {request(Cutscene::GranySleep), hideT()}},
    {"Maid1stTalk",
     Counter::None,
     When::Always,
     -1,
     {request(Cutscene::Maid1stTalk), enableBoxL("1/0"), hideT(),
      text("Now Pick up the school bags from Tv lounge and Take Them to the Sofa Outside.")}},
    {"Bag",
     Counter::bagPlaced,
     When::First,
     -1,
     {show(C::Bags, 0), onL("2/0"), text("Take it to the Sofa Outside."), carrying(true), hideT()}},
    {"Bag",
     Counter::bagPlaced,
     When::Later,
     -1,
     {show(C::Bags, 1), onL("2/1"), offL("3/1"), carrying(true), hideT()}},
    {"Tray",
     Counter::TrayPlaced,
     When::First,
     -1,
     {show(C::Trays, 0), onL("2/0"), offL("3/0"), text("Take it to the table."), carrying(true), hideT()}},
    {"Tray",
     Counter::TrayPlaced,
     When::Later,
     -1,
     {show(C::Trays, 1), onL("2/1"), offL("3/1"), carrying(true), hideT()}},
    {"Food",
     Counter::FoodPlaced,
     When::First,
     -1,
     {show(C::Foods, 0), onL("2/0"), text("Take it to the counter."), offL("3/0"), carrying(true), hideT()}},
    {"Food",
     Counter::FoodPlaced,
     When::Later,
     -1,
     {show(C::Foods, 1), onL("2/1"), offL("3/1"), text("Take it to the counter."), carrying(true), hideT()}},
    {"dropPointBag",
     Counter::bagPlaced,
     When::First,
     -1,
     {hide(C::Bags, 0), onT("0"), enableBoxL("1/1"), onL("3/1"), offT("1"), onL("1/1/1"), offT("2"),
      text("Now Go back and bring the other bag here."), carrying(false), count(), disableT()}},
    {"dropPointBag",
     Counter::bagPlaced,
     When::Later,
     -1,
     {hide(C::Bags, 1), onT("0"), offT("2"), complete(3), carrying(false), count(), disableT()}},
    {"dropPointTray",
     Counter::TrayPlaced,
     When::First,
     -1,
     {hide(C::Trays, 0), onT("0"), enableBoxL("1/1"), onL("3/1"), offT("1"), onL("1/1/1"), offT("2"),
      offL("3/0"), text("Now Go back and bring the other Tray here."), carrying(false), count(), disableT()}},
    // Dinner in level 13 goes on with a cutscene instead of ending the level.
    {"dropPointTray",
     Counter::TrayPlaced,
     When::Later,
     13,
     {hide(C::Trays, 1), onT("0"), offT("2"), logLine("pkrlo"), request(Cutscene::dinnerTwo), carrying(false),
      count(), disableT()}},
    {"dropPointTray",
     Counter::TrayPlaced,
     When::Later,
     -1,
     {hide(C::Trays, 1), onT("0"), offT("2"), complete(3), carrying(false), count(), disableT()}},
    {"dropPointFood",
     Counter::FoodPlaced,
     When::First,
     -1,
     {hide(C::Foods, 0), onT("0"), enableBoxL("1/1"), onL("3/1"), offT("1"), onL("1/1/1"), onL("1/1/0"),
      offT("2"), offL("3/0"), text("Now Pick up the Meat Cutlets and bring here."), carrying(false), count(),
      disableT()}},
    {"dropPointFood",
     Counter::FoodPlaced,
     When::Later,
     -1,
     {hide(C::Foods, 1), onT("0"), offT("2"), complete(3), carrying(false), count(), disableT()}},
    {"Clothes",
     Counter::None,
     When::Always,
     -1,
     {show(C::clothes), carrying(true), text("Take it to washing Machine in Bathroom."), hideT(), onL("2/0"),
      offL("3/0"), onL("3/1")}},
    // The machine stays visible and usable.
    {"Machine",
     Counter::None,
     When::Always,
     -1,
     {soundOnT(), carrying(false), hide(C::clothes), onT("0"), offT("1"), complete(4)}},
    {"ShopingBag",
     Counter::None,
     When::Always,
     -1,
     {show(C::ShopingBag), hideT(), offL("2/0"), onL("2/1"), onL("3"),
      text("Now Get in the Car and Return to your Kids")}},
    {"Watering_Pot",
     Counter::None,
     When::Always,
     -1,
     {show(C::Water_Pot), hideT(), text("Now water the Plants outside the house."), offL("2/0"), onL("2/1"),
      onL("3")}},
    {"Water_Plant", Counter::None, When::Always, -1, {request(Cutscene::Water_Plant2), hideT(), offL("2/1")}},
    {"Switch",
     Counter::None,
     When::Always,
     -1,
     {hideT(), onL("2"), offL("3"), request(Cutscene::FamilyTvOn)}},
    // The bus stop stays: pressing again waves again.
    {"Bye", Counter::None, When::Always, -1, {request(Cutscene::ChildrenByeBye)}},
    {"Lunch", Counter::None, When::Always, -1, {request(Cutscene::Lunch), hideT()}},
};

int* counterOf(Conditioner& cond, Counter c) {
    switch (c) {
        case Counter::bagPlaced:
            return &cond.bagPlaced;
        case Counter::TrayPlaced:
            return &cond.TrayPlaced;
        case Counter::FoodPlaced:
            return &cond.FoodPlaced;
        case Counter::None:
            break;
    }
    return nullptr;
}

// The first row for this target whose condition holds; counters are read before anything changes.
const StepRow* rowFor(std::string_view name, Conditioner& cond, int level) {
    for (const StepRow& row : kSteps) {
        if (name != row.target) continue;
        if (row.level >= 0 && row.level != level) continue;
        const int* counter = counterOf(cond, row.counter);
        if (row.when == When::First && counter && *counter > 0) continue;
        if (row.when == When::Later && counter && *counter <= 0) continue;
        return &row;
    }
    return nullptr;
}

class StepRunner {
public:
    StepRunner(GameManager& gm, Conditioner& cond, engine::SceneObject& T) : gm_(gm), cond_(cond), T_(T) {}

    void run(const StepRow& row) {
        for (const Action& a : row.actions) run(a, row);
    }

private:
    GameManager& gm_;
    Conditioner& cond_;
    engine::SceneObject& T_;

    engine::SceneObject* t(std::string_view path) const {
        engine::SceneObject* o = T_.childAt(path);
        if (!o) engine::Log::error("Target " + T_.path() + " has no child " + std::string(path));
        return o;
    }
    static void setActive(engine::SceneObject* o, bool on) {
        if (o) o->setActive(on);
    }
    static void box(engine::SceneObject* o, bool enabled) {
        if (!o) return;
        if (auto* b = o->getComponent<engine::BoxCollider>())
            b->setEnabled(enabled);
        else
            engine::Log::error(o->path() + " has no box collider");
    }
    engine::SceneObject* carried(Carried c, int index) const {
        const engine::Ref<engine::SceneObject>* holder = nullptr;
        switch (c) {
            case Carried::Bags:
                holder = &cond_.Bags;
                break;
            case Carried::Trays:
                holder = &cond_.Trays;
                break;
            case Carried::Foods:
                holder = &cond_.Foods;
                break;
            case Carried::clothes:
                holder = &cond_.clothes;
                break;
            case Carried::ShopingBag:
                holder = &cond_.ShopingBag;
                break;
            case Carried::Water_Pot:
                holder = &cond_.Water_Pot;
                break;
        }
        if (!*holder) return nullptr;
        if (index < 0) return holder->get();
        engine::SceneObject* o = (*holder)->child(static_cast<size_t>(index));
        if (!o)
            engine::Log::error("Carried-item holder " + (*holder)->path() + " has no child " +
                               std::to_string(index));
        return o;
    }

    void run(const Action& a, const StepRow& row) {
        switch (a.kind) {
            case Action::Request:
                gm_.requestCutscene(a.cutscene);
                break;
            case Action::HideT:
                T_.setActive(false);
                break;
            case Action::DisableT:
                box(&T_, false);
                break;
            case Action::OnL:
                setActive(gm_.levelChild(a.text), true);
                break;
            case Action::OffL:
                setActive(gm_.levelChild(a.text), false);
                break;
            case Action::EnableBoxL:
                box(gm_.levelChild(a.text), true);
                break;
            case Action::OnT:
                setActive(t(a.text), true);
                break;
            case Action::OffT:
                setActive(t(a.text), false);
                break;
            case Action::ShowCarried:
                setActive(carried(a.carried, a.index), true);
                break;
            case Action::HideCarried:
                setActive(carried(a.carried, a.index), false);
                break;
            case Action::Text:
                gm_.showMissionText(a.text);
                break;
            case Action::Carrying:
                if (gm_.PlayerAnim) gm_.PlayerAnim->setBool(anim::Carrying, a.flag);
                break;
            case Action::Complete:
                gm_.invoke("LevelCompletefunction", a.seconds);
                break;
            case Action::Count:
                if (int* counter = counterOf(cond_, row.counter)) ++*counter;
                break;
            case Action::SoundOnT:
                if (auto* sound = T_.getComponent<engine::SoundSource>())
                    sound->setEnabled(true);
                else
                    engine::Log::error("Target " + T_.path() + " has no sound source");
                break;
            case Action::LogLine:
                engine::Log::info(a.text);
                break;
        }
    }
};

}  // namespace

void GameManager::ActionBtn_Fun() {
    Conditioner* cond = Player ? Player->getComponent<Conditioner>() : nullptr;
    engine::Collider* held = cond ? cond->colObj.get() : nullptr;
    if (held) {
        engine::SceneObject& T = held->sceneObject();
        if (const StepRow* row = rowFor(T.name(), *cond, currentLevel)) StepRunner(*this, *cond, T).run(*row);
    }
    if (ActionBtn) ActionBtn->setActive(false);
}

void GameManager::Change_Uniform(int i) {
    if (i != 0 && i != 1) return;
    std::string child = i == 0 ? "3/0" : "3/1";
    if (static_cast<size_t>(i) >= UniformMaterials.size()) {
        engine::Log::error("GameManager: UniformMaterials has no entry " + std::to_string(i));
    } else if (engine::SceneObject* body = levelChild(child + "/0")) {
        if (auto* r = body->getComponent<engine::Renderer>())
            r->setSharedMaterial(UniformMaterials[static_cast<size_t>(i)].ptr);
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

// The children each target of a level content needs, read from the step table (and the dressing
// zone's), so a broken level is reported when the scene loads instead of at the press.
void GameManager::checkStepContract(engine::ContractCheck& c) const {
    if (!levels) return;
    struct Needs {
        std::string_view target;
        std::vector<const char*> level;     // paths in the level content
        std::vector<const char*> inTarget;  // paths in the target
    };
    std::vector<Needs> needs;
    auto add = [](std::vector<const char*>& paths, const char* p) {
        for (const char* q : paths)
            if (std::string_view(q) == p) return;
        paths.push_back(p);
    };
    for (const StepRow& row : kSteps) {
        Needs* n = nullptr;
        for (Needs& m : needs)
            if (m.target == row.target) n = &m;
        if (!n) n = &needs.emplace_back(Needs{row.target, {}, {}});
        for (const Action& a : row.actions) {
            if (a.kind == Action::OnL || a.kind == Action::OffL || a.kind == Action::EnableBoxL)
                add(n->level, a.text);
            if (a.kind == Action::OnT || a.kind == Action::OffT) add(n->inTarget, a.text);
        }
    }
    needs.push_back({names::Customize, {"1", "2/0", "2/1", "3/0/0", "3/1/0", "4/0", "4/1"}, {}});
    // Paths in order, so the report reads the same whatever the order of the actions.
    auto byPath = [](const char* a, const char* b) { return std::string_view(a) < std::string_view(b); };
    for (Needs& n : needs) {
        std::sort(n.level.begin(), n.level.end(), byPath);
        std::sort(n.inTarget.begin(), n.inTarget.end(), byPath);
    }
    for (size_t i = 0; i < levels->childCount(); ++i) {
        const engine::SceneObject* L = levels->child(i);
        std::function<void(const engine::SceneObject&)> walk = [&](const engine::SceneObject& o) {
            for (const Needs& n : needs) {
                if (o.name() != n.target || (n.level.empty() && n.inTarget.empty())) continue;
                std::string what = "target " + o.path() + " of level " + std::to_string(i);
                for (const char* p : n.level) c.requireChildAt(L, p, what);
                for (const char* p : n.inTarget) c.requireChildAt(&o, p, what);
            }
            for (auto& ch : o.children()) walk(*ch);
        };
        walk(*L);
    }
}

}  // namespace game

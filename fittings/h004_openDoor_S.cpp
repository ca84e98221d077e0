/*
 * Numbers the tagged doors and drawers around the character with labels and works the one whose
 * number is typed. Each update handles typing, keeps a sampler of the parent's position going and
 * may drop the labels while the character moves; the trigger callback builds or rebuilds them,
 * also only during movement. The lists allDoor and keyNumbers run in parallel, index k standing
 * for label k + 1. The flag on lets the callback build a set, and colliderOn asks update for the
 * next sampling window.
 */
#include "fittings/h004_openDoor_S.h"

#include <algorithm>
#include <string>

#include "fittings/h004_findCam.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace game {

namespace {

constexpr float kMoving = 0.1f;  // the character counts as moving above this distance per window

bool tagged(const engine::Collider* c) {
    const engine::SceneObject& o = c->sceneObject();
    return o.compareTag("DOOR") || o.compareTag("DRAWER");
}

}  // namespace

void h004_openDoor_S::start() {
    triggerCollider = transform().localScale();
    // The search box takes its half extents from the object's local scale, not from its collider:
    // a scale of (4, 2, 4) searches (2, 1, 2) to each side.
    half = triggerCollider * 0.5f;
}

void h004_openDoor_S::update() {
    // Typing comes before exitDoor, so a key pressed in the frame that drops the labels still
    // finds its door.
    keyEnter();
    if (colliderOn) {
        // Cleared before the start and set again by the sequence when its window ends, which keeps
        // one sampler running at a time.
        colliderOn = false;
        startSequence(waitMoveCheck(0.2f));
    }
    dis = glm::distance(parentNowPosition, parentLastPosition);
    exitDoor();
}

void h004_openDoor_S::onDisable() {
    // A sampler cut short by deactivation would leave colliderOn clear for good and `dis` frozen;
    // stop it here so the next enable starts a fresh window.
    stopAllSequences();
    colliderOn = true;
}

void h004_openDoor_S::onTriggerStay(engine::Collider& other) {
    // The first contact while moving builds the set; a tagged contact then looks for doors that
    // are not yet in it.
    if (on && dis > kMoving) findDoor();
    if (tagged(&other) && dis > kMoving) addFindDoor();
}

// Successive samples are compared: a parent at x = 1.0 and then at x = 1.3 gives dis = 0.3 during
// the second window, which is above kMoving and counts as moving.
engine::TimedSequence h004_openDoor_S::waitMoveCheck(float waitTime) {
    parentNowPosition = parentPosition();
    co_await engine::Wait{waitTime};
    // Copied only after the wait, so that during the window update sees the new sample beside the
    // previous one.
    parentLastPosition = parentNowPosition;
    colliderOn = true;
}

engine::Vec3 h004_openDoor_S::parentPosition() {
    if (engine::SceneObject* p = sceneObject().parent()) return p->transform().position();
    if (!warnedNoParent_)
        engine::Log::error("h004_openDoor_S on " + sceneObject().path() +
                           ": has no parent character; sampling its own position");
    warnedNoParent_ = true;
    return transform().position();
}

// The identity rotation keeps the box aligned with the world axes however the object is turned.
// Callers get a reference to the shared hits_ buffer, so a result must not be used across another
// search.
const std::vector<engine::Collider*>& h004_openDoor_S::search() {
    world().module<engine::PhysicsWorld>().overlapBox(transform().position(), half, engine::Quat(1, 0, 0, 0),
                                                      hits_);
    return hits_;
}

void h004_openDoor_S::findDoor() {
    const std::vector<engine::Collider*>& hits = search();
    keyCount = 0;
    allCount = 0;
    // Counting first sizes both lists before the second pass indexes them: three tagged hits make
    // slots 0 to 2. With none, both lists end up empty and the flag keeps its value.
    for (const engine::Collider* c : hits)
        if (tagged(c)) {
            ++keyCount;
            on = false;
        }
    keyNumbers.assign(static_cast<size_t>(keyCount), {});
    allDoor.assign(static_cast<size_t>(keyCount), {});

    for (engine::Collider* c : hits) {
        if (!tagged(c)) continue;
        engine::SceneObject& door = c->sceneObject();
        const size_t k = static_cast<size_t>(allCount);
        // The door takes its slot before the label is attempted, so its number works even when no
        // label can be made.
        allDoor[k] = door.ref();
        ++allCount;
        if (!keyNumberP) {
            engine::Log::error("h004_openDoor_S on " + sceneObject().path() + ": keyNumberP is not set; " +
                               door.path() + " gets no label");
            continue;
        }
        engine::SceneObject& label =
            world().instantiate(*keyNumberP, door.transform().position(), door.transform().rotation());
        label.setParent(&door, true);
        // The middle of the box's +x face, in the door's own space.
        if (auto* box = door.getComponent<engine::BoxCollider>()) {
            // A centre x of 0.5 and a box width of 2 put the label at x = 1.5.
            const engine::Vec3 ctr = box->center();
            label.transform().setLocalPosition({ctr.x + box->size().x * 0.5f, ctr.y, ctr.z});
        } else {
            engine::Log::error("h004_openDoor_S: " + door.path() + " is tagged " + door.tag() +
                               " but has no BoxCollider; its label stays at its origin");
        }
        if (auto* text = label.getComponent<engine::Text3D>()) text->setText(std::to_string(k + 1));
        keyNumbers[k] = label.ref();
    }
}

void h004_openDoor_S::addFindDoor() {
    const std::vector<engine::Collider*>& hits = search();
    if (hits.empty()) return;
    for (const engine::Collider* c : hits) {
        if (!tagged(c)) continue;
        const engine::SceneObject* o = &c->sceneObject();
        const bool known =
            std::any_of(allDoor.begin(), allDoor.end(), [o](const auto& r) { return r.get() == o; });
        // One unknown door is enough to rebuild the whole set, since the numbers follow the order
        // of the hits.
        if (!known) {
            destroy();
            on = true;
            findDoor();
            // Leaving at once is required: findDoor has searched into the same buffer that this
            // loop walks.
            return;
        }
    }
}

void h004_openDoor_S::exitDoor() {
    // Standing still keeps the labels whatever the box holds; the query has no effect, so skip it.
    if (dis <= kMoving) return;
    const std::vector<engine::Collider*>& hits = search();
    if (hits.size() >= 2 && std::any_of(hits.begin() + 1, hits.end(), tagged)) return;
    destroy();
}

void h004_openDoor_S::destroy() {
    // Slots are emptied but not removed, so allDoor keeps its size and select can meet an empty
    // entry.
    for (size_t i = 0; i < keyNumbers.size(); ++i) {
        if (engine::SceneObject* label = keyNumbers[i].get()) label->destroy();
        keyNumbers[i] = {};
        if (i < allDoor.size()) allDoor[i] = {};
        on = true;
    }
}

// The index must be below allDoor.size(); keyEnter checks this before each call.
void h004_openDoor_S::select(size_t index) {
    engine::SceneObject* door = allDoor[index].get();
    if (!door) return;  // cleared by a removal
    // This message flips the wanted state and the next one sets the motion going, so typing the
    // same number again closes the door.
    door->sendMessage("sandAnimOpen");
    door->sendMessage("sandAnimOn", true);
}

void h004_openDoor_S::keyEnter() {
    const std::string& typed = engine::Input::inputString();
    if (typed.empty()) return;
    // Only the first character counts: if "12" arrives in one frame, label 1 is selected.
    const char ch = typed[0];
    // Stopping at index 8 matters here, because label 10 also begins with 1 and would answer to
    // that key.
    if (!engine::Input::getButton("Fire2")) {
        // Digits 1 to 9: labels 1 to 9.
        for (size_t k = 0; k < allDoor.size() && k <= 8; ++k)
            if (ch == std::to_string(k + 1)[0]) select(k);
        return;
    }
    // "Fire2" with digits 0 to 9: labels 10 to 19. Every index whose number starts with the digit
    // is tried, so the two-digit indices past the end report themselves.
    for (size_t k = 0; k < allDoor.size(); ++k) {
        if (ch != std::to_string(k)[0]) continue;
        // Digit 0 picks index 9, which is label 10. With 12 doors, digit 1 matches k = 1, 10 and
        // 11: the first selects label 11 and the other two log the message.
        if (k + 9 < allDoor.size())
            select(k + 9);
        else
            engine::Log::info("Out of range");
    }
}

void h004_openDoor_S::checkContract(engine::ContractCheck& c) const {
    c.require(sceneObject().parent() != nullptr, "needs to be a child of the player character");
    c.require(sceneObject().getComponent<engine::BoxCollider>() != nullptr, "needs a BoxCollider trigger");
    // The component checks look inside keyNumberP, so they run only once it is known to be set.
    if (c.requireSet(keyNumberP, "keyNumberP")) {
        c.requireComponent<engine::Text3D>(keyNumberP.get(), "keyNumberP");
        c.requireComponent<h004_findCam>(keyNumberP.get(), "keyNumberP");
    }
}

void h004_openDoor_S::reflect() {
    engine::Reflect<h004_openDoor_S>("h004_openDoor_S")
        .field("allDoor", &h004_openDoor_S::allDoor)
        .field("keyNumbers", &h004_openDoor_S::keyNumbers)
        .field("keyNumberP", &h004_openDoor_S::keyNumberP)
        .field("on", &h004_openDoor_S::on)
        .field("colliderOn", &h004_openDoor_S::colliderOn)
        .field("keyCount", &h004_openDoor_S::keyCount)
        .field("allCount", &h004_openDoor_S::allCount)
        .field("triggerCollider", &h004_openDoor_S::triggerCollider)
        .field("half", &h004_openDoor_S::half)
        .field("parentNowPosition", &h004_openDoor_S::parentNowPosition)
        .field("parentLastPosition", &h004_openDoor_S::parentLastPosition)
        .field("dis", &h004_openDoor_S::dis)
        .op("keyEnter", &h004_openDoor_S::keyEnter)
        .op("findDoor", &h004_openDoor_S::findDoor)
        .op("addFindDoor", &h004_openDoor_S::addFindDoor)
        .op("exitDoor", &h004_openDoor_S::exitDoor)
        .op("destroy", &h004_openDoor_S::destroy)
        .contract(&h004_openDoor_S::checkContract);
}

}  // namespace game

#pragma once
// The door and drawer finder. It rides under the player character as a box-shaped trigger whose
// local scale is the search box. While the character moves it numbers the doors and drawers (objects
// tagged "DOOR" or "DRAWER" with a box collider) inside the box with floating labels, drops the
// labels once the character walks away from them, and turns a typed digit into open/close messages
// for the door or drawer of that number ("Fire2" held: labels 10 to 19).
//
// Movement is sampled in windows of 0.2 s: `dis` is how far the character moved between the starts
// of the last two windows, and nothing is scanned, refreshed or removed while it is at most 0.1.

#include <vector>

#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Physics.h"

namespace game {

class h004_openDoor_S : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> allDoor;     // entry k carries label k + 1
    std::vector<engine::Ref<engine::SceneObject>> keyNumbers;  // the labels, same indices as allDoor
    engine::Ref<engine::SceneObject> keyNumberP;               // label template: Text3D + h004_findCam
    bool on = true;                                            // a scan is wanted
    bool colliderOn = true;                                    // the movement sampler is idle
    int keyCount = 0;
    int allCount = 0;
    engine::Vec3 triggerCollider{0, 0, 0};  // local scale, taken at start
    engine::Vec3 half{0, 0, 0};             // half extents of the search box
    engine::Vec3 parentNowPosition{0, 0, 0};
    engine::Vec3 parentLastPosition{0, 0, 0};
    float dis = 0;

    void start() override;
    void update() override;
    void onDisable() override;
    void onTriggerStay(engine::Collider& other) override;

    void keyEnter();
    engine::TimedSequence waitMoveCheck(float waitTime);
    void findDoor();
    void addFindDoor();
    void exitDoor();
    // Removes the labels. Note: hides Component::destroy; this component is never destroyed on its own.
    void destroy();

    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    // The colliders in the search box now; the vector is reused by the next search.
    const std::vector<engine::Collider*>& search();
    void select(size_t index);
    engine::Vec3 parentPosition();
    bool warnedNoParent_ = false;
    std::vector<engine::Collider*> hits_;
};

}  // namespace game

#pragma once
// Small behaviours of the levels: the lunch check on the way home, the children walking to the
// bus, the television pictures, the town switch and delayed scene events.

#include <vector>

#include "platform/Contract.h"
#include "platform/EventList.h"
#include "platform/FieldCodecs.h"
#include "platform/Physics.h"

namespace game {

// Notices the car coming back from the supermarket and sets up the lunch step, once.
class Check : public engine::Component {
public:
    void onTriggerEnter(engine::Collider& other) override;
    static void reflect();
};

// Walks its object along the waypoints under `ways` at one unit per second.
class FollowToBus : public engine::Component {
public:
    engine::Ref<engine::SceneObject> ways;
    int index = 0;

    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();
};

// Cycles the first four pictures of `Tvs`, one every two seconds.
class TvSystem : public engine::Component {
public:
    int tvIndex = 0;
    float time = 0;
    std::vector<engine::Ref<engine::SceneObject>> Tvs;

    void update() override;
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();
};

// Switches the town on when the scene starts.
class CityActivator : public engine::Component {
public:
    engine::Ref<engine::SceneObject> city;
    void start() override;
    static void reflect();
};

// Fires `DelayEvent` t seconds after each DelayTrigger(t).
class DelayTriggerEvent : public engine::Component {
public:
    engine::SceneEventList DelayEvent;
    void DelayTrigger(float t);
    static void reflect();

private:
    engine::TimedSequence delayed(float t);
};

}  // namespace game

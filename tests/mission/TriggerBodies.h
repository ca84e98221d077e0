#pragma once
// Bodies and volumes for driving the mission components through real trigger contacts: the
// fixture's objects get colliders, a rigid body and a walking body, and tests walk them about.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "platform/WalkingBody.h"
#include "platform/World.h"

namespace mission_test {

// Makes `o` a trigger volume: named, tagged, at a world position with no rotation, a box of
// `size` standing on the ground. Reuses a box collider already on the object.
inline engine::BoxCollider& makeVolume(engine::SceneObject& o, const std::string& name, engine::Vec3 at,
                                       const std::string& tag = "Trigger",
                                       engine::Vec3 size = {1.5f, 2.0f, 1.5f}) {
    o.setName(name);
    o.setTag(tag);
    o.transform().setPosition(at);
    o.transform().setRotation(engine::Quat(1, 0, 0, 0));
    auto* box = o.getComponent<engine::BoxCollider>();
    if (!box) box = &o.addComponent<engine::BoxCollider>();
    box->setTrigger(true);
    box->setSize(size);
    box->setCenter({0, size.y / 2, 0});
    return *box;
}

// Notes the scaled time of every trigger enter its object gets, by the other side's object name.
struct EnterClock : engine::Component {
    std::vector<std::pair<std::string, double>> enters;
    void onTriggerEnter(engine::Collider& other) override {
        enters.push_back({other.sceneObject().name(), world().time()});
    }
};

// A walking capsule (feet at the object's origin) on a ground plane at y 0.
struct Walker {
    engine::World& world;
    engine::SceneObject& body;
    engine::WalkingBody* walk = nullptr;

    Walker(engine::World& w, engine::SceneObject& o) : world(w), body(o) {
        world.createObject("Ground").addComponent<engine::GroundPlane>();
        body.addComponent<engine::CapsuleCollider>().setCenter({0, 1, 0});
        body.addComponent<engine::RigidBody>();
        walk = &body.addComponent<engine::WalkingBody>();
        walk->setSpeed(4);
    }

    engine::Vec3 at() const { return body.transform().position(); }

    // Walks in a straight line until the feet are within 0.1 of `goal` (on the ground plane).
    // False when it did not get there in `maxSeconds`.
    bool walkTo(engine::Vec3 goal, double maxSeconds = 20) {
        double until = world.unscaledTime() + maxSeconds;
        while (world.unscaledTime() < until) {
            engine::Vec3 d = goal - at();
            d.y = 0;
            float len = glm::length(d);
            if (len < 0.1f) {
                walk->setMoveInput({0, 0});
                world.frame(1.0f / 60);
                return true;
            }
            float s = std::min(1.0f, len / 0.2f);  // slow down near the goal so it does not orbit it
            walk->setMoveInput({d.x / len * s, d.z / len * s});
            world.frame(1.0f / 60);
        }
        walk->setMoveInput({0, 0});
        return false;
    }
};

}  // namespace mission_test

#pragma once
// Draw-time poses: how a figure's limbs swing and its body bobs while it walks, how a car's wheels
// roll and steer, and a roof that folds away over the player, without touching the world
// (headless runs never pay for it). The renderer calls update() once per drawn frame and offset()
// for every object it draws and for every part of its mesh:
//   model of a part = world matrix * offset(object) * offset(object, part).
// A zero matrix means "do not draw this object now" (a cut-away roof).
//
// What moves is data of the mesh (engine::MeshPose, docs/scenes.md):
//   - walker: parts named armL/armR/legL/legR (and forearm*/shin* riding on them) swing about
//     their pivots at the pace of the object's own horizontal speed, one whole cycle per `stride`
//     units, and the mesh bobs by `bob`. The figure's animator (on the object or an ancestor)
//     picks a held pose: "Carrying" (arms forward), "DriveCar" with "CarStatus" 2 to 5 (seated at
//     the wheel), the state "Water" (watering). A FigurePose on the object or an ancestor holds
//     it in a pose of the scene's choosing (seated, asleep, sitting up, waving, talking...).
//   - wheel: rolls about its local x axis by the distance its object travels along its forward
//     axis over `radius`; objects named WheelFL/WheelFR also turn by the steering of the
//     VehicleController above them.
//   - cutaway: hidden while the main camera or the object tagged "Player" is inside the footprint
//     of its bounds.
// Speeds come from the change of world position between drawn frames, so figures moved by
// physics, by a script or by a cutscene track all walk the same way; a jump of more than
// kTeleport units in one frame (a spawn placement) counts as standing still.

#include <cstddef>
#include <glm/mat4x4.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/World.h"

namespace engine {
struct LifeToken;
struct Mesh;
class SceneObject;
}  // namespace engine

namespace app::render {

class PoseAnimator {
public:
    static constexpr float kTeleport = 2.0f;

    // Reads the world once per drawn frame; dt is the real frame time in seconds.
    void update(engine::World& world, float dt);
    // The extra local transform of this object this frame; identity for objects that are not
    // part of a posed figure.
    glm::mat4 offset(const engine::SceneObject& object) const;
    // The extra transform of one part of the object's mesh (a swinging limb, a turning wheel) in
    // the mesh's own space; identity for parts that do not move.
    glm::mat4 offset(const engine::SceneObject& object, size_t part) const;

    // What the animator holds for one object (tests).
    struct State {
        std::weak_ptr<engine::LifeToken> token;
        const engine::Mesh* mesh = nullptr;
        glm::vec3 lastPosition{0};
        bool placed = false;
        float speed = 0;               // smoothed horizontal speed, units per second
        float phase = 0;               // walk cycle, radians
        float spin = 0;                // wheel roll, radians
        float time = 0;                // seconds in a held pose (a wave keeps waving)
        float hold[4] = {0, 0, 0, 0};  // eased held-pose weights: carry, sit, water, unused
        glm::mat4 whole{1.0f};
        std::vector<glm::mat4> parts;
        uint64_t seen = 0;
    };
    const State* state(const engine::SceneObject& object) const;

private:
    void walker(State& s, const engine::SceneObject& o, float dt);
    void wheel(State& s, const engine::SceneObject& o, float dt);
    void cutaway(State& s, const engine::SceneObject& o, engine::World& world);

    std::unordered_map<const engine::SceneObject*, State> states_;
    uint64_t frame_ = 0;
};

}  // namespace app::render

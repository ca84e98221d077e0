#include <gtest/gtest.h>

#include "cameras/CameraWallGuard.h"
#include "platform/Physics.h"
#include "platform/World.h"

using namespace engine;
using game::CameraWallGuard;

namespace {

// Nana at the origin (her body a capsule), the camera behind her at z = -6, and maybe a wall.
struct Room {
    World world;
    SceneObject& nana = world.createObject("Nana");
    SceneObject& cam = world.createObject("Camera");
    Room(bool wall, float wallZ = -3) {
        world.module<PhysicsWorld>();
        nana.setTag("Player");
        nana.transform().setPosition({0, 0.9f, 0});
        nana.addComponent<RigidBody>().setKinematic(true);
        nana.addComponent<CapsuleCollider>();
        auto& carried = nana.addChild("Carried");  // what she carries is hers too
        carried.transform().setLocalPosition({0, 0.6f, -0.6f});
        carried.addComponent<BoxCollider>();
        cam.addComponent<CameraWallGuard>();
        if (wall) {
            auto& w = world.createObject("Wall");
            w.transform().setPosition({0, 1.4f, wallZ});
            w.addComponent<BoxCollider>().setSize({8, 2.8f, 0.2f});
        }
        world.runFrames(1);  // the colliders take their places
    }
    Vec3 place(Vec3 at) {
        cam.transform().setPosition(at);
        world.runFrames(1);
        return cam.transform().position();
    }
};

}  // namespace

TEST(CameraWallGuard, PullsTheCameraInFrontOfAWallBetweenItAndTheCharacter) {
    Room room(true);
    Vec3 p = room.place({0, 2.5f, -6});
    EXPECT_GT(p.z, -3.0f + 0.1f) << "on her side of the wall";
    EXPECT_LT(p.z, -2.5f) << "just in front of it";
    // Along the ray from her head: still looking at her from the same direction.
    Vec3 head(0, 1.55f, 0);
    Vec3 d = glm::normalize(p - head), wanted = glm::normalize(Vec3(0, 2.5f, -6) - head);
    EXPECT_GT(glm::dot(d, wanted), 0.999f);
}

TEST(CameraWallGuard, LeavesTheCameraAloneWhenNothingIsInTheWay) {
    struct Case {
        bool wall;
        float wallZ;
        Vec3 cam;
    } cases[] = {
        {false, 0, {0, 2.5f, -6}},  // an open room: only her own body and what she carries lie on the ray
        {true, -8, {0, 2.5f, -6}},  // the wall is behind the camera
        {true, -3, {0, 6.0f, -6}},  // the camera is high: the ray passes over the wall's top
    };
    for (const Case& c : cases) {
        Room room(c.wall, c.wallZ);
        Vec3 p = room.place(c.cam);
        EXPECT_NEAR(glm::length(p - c.cam), 0.0f, 1e-5f);
    }
}

// Near a doorway the ray from her head slips under the wall above the door; the camera behind
// would look at her from the next room through the frame. It comes through to her side.
TEST(CameraWallGuard, ComesThroughADoorwayRatherThanLookThroughItsFrame) {
    Room room(false);
    auto piece = [&](Vec3 centre, Vec3 size) {
        auto& w = room.world.createObject("Wall");
        w.transform().setPosition(centre);
        w.addComponent<BoxCollider>().setSize(size);
    };
    // A wall at z = -0.8 with a doorway 1.4 wide and 2.2 high straight behind her.
    piece({-2.35f, 1.4f, -0.8f}, {3.3f, 2.8f, 0.15f});
    piece({2.35f, 1.4f, -0.8f}, {3.3f, 2.8f, 0.15f});
    piece({0, 2.5f, -0.8f}, {1.4f, 0.6f, 0.15f});
    room.world.runFrames(1);
    Vec3 p = room.place({0, 3.8f, -5});
    EXPECT_GT(p.z, -0.8f) << "in her room, not beyond the doorway";
}

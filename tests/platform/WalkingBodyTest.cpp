/*
 * Walks a capsule over a ground plane with a steady move input and checks where it ends up. The
 * fixture sets the player standing on the ground at a speed of 3 units per second; the tests add
 * walls, give an input direction and let the world run. The last one takes the body out of the
 * physics and expects the walker to leave its position alone.
 */
#include <gtest/gtest.h>

#include "platform/Physics.h"
#include "platform/WalkingBody.h"
#include "platform/World.h"

using namespace engine;

namespace {
struct Walk : ::testing::Test {
    World world;
    SceneObject* player = nullptr;
    WalkingBody* walker = nullptr;
    Walk() {
        world.createObject("Ground").addComponent<GroundPlane>();
        player = &world.createObject("Player");
        player->transform().setPosition({0, 1, 0});
        player->addComponent<CapsuleCollider>();  // r 0.5, height 2: stands on the ground at y 1
        player->addComponent<RigidBody>();
        walker = &player->addComponent<WalkingBody>();
        walker->setSpeed(3);
    }
    // Places a box by its centre, so a wall 2 high has to be put at y 1 to stand on the ground.
    SceneObject& wall(Vec3 at, Vec3 size, Vec3 euler = {0, 0, 0}) {
        auto& w = world.createObject("Wall");
        w.transform().setPosition(at);
        w.transform().setEulerAngles(euler);
        w.addComponent<BoxCollider>().setSize(size);
        return w;
    }
};
}  // namespace

TEST_F(Walk, MovesAtTheSceneSpeedAlongTheInput) {
    walker->setMoveInput({0, 1});
    world.runFor(1.0);
    Vec3 p = player->transform().position();
    EXPECT_NEAR(p.z, 3.0f, 0.15f);
    EXPECT_NEAR(p.x, 0.0f, 0.01f);
    EXPECT_NEAR(p.y, 1.0f, 0.05f) << "stays on the ground";
    EXPECT_NEAR(player->transform().forward().z, 1.0f, 1e-3f) << "faces where it walks";
}

TEST_F(Walk, IsStoppedByAWallAndSlidesAlongASlantedOne) {
    wall({0, 1, 3}, {10, 2, 1});  // face at z = 2.5
    walker->setMoveInput({0, 1});
    // Three seconds at speed 3 would cover 9 units, so the wall is reached well before the end.
    world.runFor(3.0);
    EXPECT_NEAR(player->transform().position().z, 2.0f, 0.05f) << "capsule radius 0.5 before the face";

    // Walking diagonally into the same wall slides along x.
    walker->setMoveInput({0.7071f, 0.7071f});
    float x0 = player->transform().position().x;
    world.runFor(1.0);
    // The part of the input along x is worth 0.7071 x 3, about 2.1 units in the second. More than
    // 1.5 shows that the wall takes away little besides the part that runs into it.
    EXPECT_GT(player->transform().position().x - x0, 1.5f);
    EXPECT_LT(player->transform().position().z, 2.05f);
}

TEST_F(Walk, KinematicBodyWithDisabledColliderIsLeftToWhoeverMovesIt) {
    player->getComponent<RigidBody>()->setKinematic(true);
    player->getComponent<CapsuleCollider>()->setEnabled(false);
    walker->setMoveInput({1, 0});
    world.runFor(0.5);
    // Compared exactly: neither the input nor gravity may shift the body at all. The same holds
    // below at y 5, where it hangs in the air and must not fall.
    EXPECT_EQ(player->transform().position(), Vec3(0, 1, 0));
    player->transform().setPosition({2, 5, 0});  // the car entry places it
    world.runFor(0.5);
    EXPECT_EQ(player->transform().position(), Vec3(2, 5, 0));
}

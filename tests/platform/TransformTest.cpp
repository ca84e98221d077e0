/*
 * Checks how transforms turn angles into directions, how a child's world pose follows from its
 * parent's, and how objects are looked up in a scene. Each test builds its own world, sets values
 * through the public setters and reads them back at once, with no frame run in between. So the
 * world values have to be right as soon as a setter returns.
 */
#include <gtest/gtest.h>

#include "platform/World.h"

using namespace engine;

namespace {
void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Transform, EulerAnglesArePitchYawRollAppliedRollPitchYaw) {
    World world;
    auto& o = world.createObject("O");
    Transform& t = o.transform();
    t.setEulerAngles({0, 90, 0});
    expectNear(t.forward(), {1, 0, 0});
    // A yaw of 90 takes +z to +x, and so takes +x to -z.
    expectNear(t.right(), {0, 0, -1});
    t.setEulerAngles({90, 0, 0});
    expectNear(t.forward(), {0, -1, 0});  // pitching down
    t.setEulerAngles({0, 0, 90});
    expectNear(t.up(), {-1, 0, 0});
    t.setEulerAngles({30, 45, 10});
    expectNear(t.eulerAngles(), {30, 45, 10});
    t.setEulerAngles({0, -90, 0});
    // Angles are read back in the range from 0 up to 360, so -90 returns as 270.
    expectNear(t.eulerAngles(), {0, 270, 0});
    t.setEulerAngles({0, 45, 0});
    expectNear(t.localEulerAngles(), {0, 45, 0});
}

TEST(Transform, WorldValuesFollowTheParentAndReparentingKeepsOrDropsThePose) {
    World world;
    auto& parent = world.createObject("P");
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setEulerAngles({0, 90, 0});
    parent.transform().setLocalScale({2, 2, 2});
    auto& child = parent.addChild("C");
    child.transform().setLocalPosition({0, 0, 1});
    // The child's local z of 1 is doubled by the parent's scale, turned onto +x by its yaw and
    // added to 10, giving 12.
    expectNear(child.transform().position(), {12, 0, 0});
    expectNear(child.transform().forward(), {1, 0, 0});

    auto& other = world.createObject("Q");
    // With true the world pose is kept. The new parent has no scale of its own, so the child has
    // to take over the factor of 2.
    child.setParent(&other, true);
    expectNear(child.transform().position(), {12, 0, 0});
    expectNear(child.transform().lossyScale(), {2, 2, 2});
    child.setParent(&parent, false);
    expectNear(child.transform().localPosition(), {12, 0, 0});
    // With false the local values stay: x 12 is doubled to 24, and the parent's yaw turns +x to
    // -z.
    expectNear(child.transform().position(), {10 + 0, 0, -24});
    child.setParent(nullptr);
    EXPECT_EQ(child.parent(), nullptr);
    EXPECT_EQ(&child.root(), &child);
    child.transform().setPosition({1, 1, 1});
    child.transform().lookAt({1, 1, 5});
    expectNear(child.transform().forward(), {0, 0, 1});
}

TEST(SceneObjects, FindByNamePathAndTag) {
    World world;
    auto& levels = world.createObject("Levels");
    for (int i = 0; i < 3; ++i) levels.addChild("L" + std::to_string(i)).addChild("Spawn").setTag("Respawn");
    levels.child(1)->setActive(false);
    // Path parts may be child indexes as well as names. L1 is switched off, which hides its Spawn
    // from find but not from findByPath.
    EXPECT_EQ(world.find("Levels/1/0"), nullptr) << "find sees active objects only";
    EXPECT_EQ(world.findByPath("Levels/1/0"), levels.child(1)->child(0));
    EXPECT_EQ(world.find("Levels/L2/Spawn"), levels.child(2)->child(0));
    EXPECT_EQ(world.findWithTag("Respawn"), levels.child(0)->child(0));
    EXPECT_EQ(world.findAllWithTag("Respawn").size(), 2u);
    EXPECT_EQ(levels.find("9"), nullptr);
    EXPECT_EQ(levels.child(2)->child(0)->path(), "Levels/L2/Spawn");
    EXPECT_FALSE(levels.child(1)->child(0)->activeInHierarchy());
    EXPECT_TRUE(levels.child(1)->child(0)->activeSelf());
    EXPECT_EQ(levels.child(2)->siblingIndex(), 2u);
}

/*
 * Runs game::Test for one frame on small hierarchies and compares the captured warnings: first
 * hello, then a single text with the listed objects' names and their blend shapes indented below.
 */
#include <gtest/gtest.h>

#include "cameras/Test.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/World.h"

using namespace engine;

namespace {

std::shared_ptr<Mesh> mesh(std::vector<std::string> shapes) {
    auto m = std::make_shared<Mesh>();
    m->blendShapes = std::move(shapes);
    return m;
}

TEST(BlendShapeListing, ListsEveryActiveSkinnedMeshAndItsShapesInHierarchyOrder) {
    LogCapture log;
    World world;
    auto& nana = world.createObject("Nana");
    nana.setActive(false);
    nana.addComponent<game::Test>();
    nana.addChild("Body").addComponent<SkinnedMeshRenderer>().setSharedMesh(mesh({"Smile", "Blink"}));
    auto& hidden = nana.addChild("Hat");
    hidden.addComponent<SkinnedMeshRenderer>().setSharedMesh(mesh({"Tilt"}));
    // Hat has a mesh and a shape but is itself off when Nana goes on, so neither may turn up in
    // the text.
    hidden.setActive(false);
    nana.addChild("Head").addComponent<SkinnedMeshRenderer>();  // no mesh: its name only
    // Added last but nested under Body, so hierarchy order lists Eyes before Head, where creation
    // order would put it at the end.
    nana.child(0)->addChild("Eyes").addComponent<SkinnedMeshRenderer>().setSharedMesh(mesh({"Look"}));
    nana.setActive(true);
    world.runFrames(1);
    EXPECT_EQ(log.texts(LogLevel::Warning),
              (std::vector<std::string>{"hello", "Body\n    Smile\n    Blink\nEyes\n    Look\nHead\n"}));
}

TEST(BlendShapeListing, WithoutSkinnedMeshesItLogsHelloAndAnEmptyText) {
    LogCapture log;
    World world;
    world.createObject("Empty").addComponent<game::Test>();
    world.runFrames(1);
    EXPECT_EQ(log.texts(LogLevel::Warning), (std::vector<std::string>{"hello", ""}));
}

}  // namespace

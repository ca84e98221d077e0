// Every real scene, parsed once and then copied for each load, is the same as a fresh parse: every
// object, component and field value, and every reference points into the copy (the parsed tree is
// gone before the copy is read, so a reference left pointing at it would read empty).
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/FieldCodecs.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/SceneFile.h"
#include "platform/World.h"

using namespace engine;

namespace {

// Flattens a subtree depth first, parent before children, one line per object, component and
// field. The caller supplies the path: the root gets "", a child A of it "/A" and A's child B
// "/A/B", so the root's own name is not in its line.
void dump(const SceneObject& o, const std::string& path, std::vector<std::string>& out) {
    const Transform& t = o.transform();
    out.push_back(path + " tag=" + o.tag() + " active=" + std::to_string(o.activeSelf()) + " at " +
                  FieldCodec<Vec3>::write(t.localPosition()).dump() + " " +
                  FieldCodec<Vec3>::write(t.localEulerAngles()).dump() + " " +
                  FieldCodec<Vec3>::write(t.localScale()).dump());
    for (size_t i = 0; i < o.components().size(); ++i) {
        const Component& c = *o.components()[i];
        // The index makes the order of components part of the comparison and tells two of the same
        // type apart.
        std::string at =
            path + " [" + std::to_string(i) + "] " + c.typeName() + (c.enabled() ? "" : " (disabled)");
        out.push_back(at);
        // A component without type info adds only its heading line; its fields are not compared.
        if (!c.typeInfo()) continue;
        for (auto& f : c.typeInfo()->fields) out.push_back(at + "." + f.name + " = " + f.write(c).dump());
    }
    for (size_t i = 0; i < o.childCount(); ++i) dump(*o.child(i), path + "/" + o.child(i)->name(), out);
}

std::vector<std::string> dump(const SceneObject& root) {
    std::vector<std::string> out;
    dump(root, "", out);
    // Colliders in creation order, which orders contacts and overlap results.
    auto colliders = root.getComponentsInChildren<Collider>(true);
    // Only the resulting order is written out, not the sequence numbers, so two trees match even
    // where their numbers differ.
    std::stable_sort(colliders.begin(), colliders.end(),
                     [](const Collider* a, const Collider* b) { return a->sequence() < b->sequence(); });
    for (const Collider* c : colliders) out.push_back("collider " + c->sceneObject().path());
    return out;
}

}  // namespace

TEST(SceneCopy, EveryRealSceneCopiedIsTheSameAsAFreshParse) {
    World::Options wo;
    wo.assetsRoot = std::string(NANADAY_SOURCE_DIR) + "/scenes";
    World world(std::move(wo));
    // With an empty build list the loop below would pass without checking a scene.
    ASSERT_GT(world.assets().buildList().size(), 0u);
    for (auto& entry : world.assets().buildList().entries()) {
        SCOPED_TRACE(entry.name);
        std::string label, error;
        auto text = world.assets().sceneText(entry.name, label, error);
        ASSERT_TRUE(text) << error;
        SceneParseResult fresh = parseSceneText(*text, label, world.assets());
        ASSERT_TRUE(fresh.ok()) << fresh.errors[0];
        std::vector<std::string> expected = dump(*fresh.root);

        // A second parse of the same text, so the tree that is copied and destroyed is not the one
        // that gave the expected lines.
        SceneParseResult parsed = parseSceneText(*text, label, world.assets());
        ASSERT_TRUE(parsed.ok());
        std::vector<std::string> uncopied;
        auto copy = copyTree(*parsed.root, &uncopied);
        // The message is evaluated only on failure, so uncopied[0] is not read when the list is
        // empty.
        EXPECT_TRUE(uncopied.empty()) << uncopied[0];
        parsed.root.reset();
        std::vector<std::string> got = dump(*copy);
        // Stops the test on a length mismatch, which keeps expected[i] below within bounds.
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]);
    }
}

TEST(SceneCopy, TheMissionSceneIsParsedOnceForEveryLevel) {
    World::Options wo;
    wo.assetsRoot = std::string(NANADAY_SOURCE_DIR) + "/scenes";
    World world(std::move(wo));
    LogCapture quiet;
    // One world serves all the levels, 0 to 14, because the parse count is read from its scenes at
    // the end.
    for (int level = 0; level < 15; ++level) {
        world.settings().setInt("CurentLevel", level);
        ASSERT_TRUE(world.loadSceneNow("GamePlay"));
        world.runFrames(2);
    }
    // Fifteen loads and one parse: a parse for each load would give 15 here.
    EXPECT_EQ(world.scenes().parses(), 1);
}

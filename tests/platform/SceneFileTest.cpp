// The scene loader: references, prefabs and the errors that refuse a file whole.
#include <gtest/gtest.h>

#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Log.h"
#include "platform/SceneFile.h"
#include "platform/World.h"

using namespace engine;

namespace {

struct Widget : Component {
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string text;
    Vec3 offset{0};
    Color tint;
    std::vector<int> times;
    Ref<SceneObject> target;
    std::vector<Ref<SceneObject>> levels;
    Ref<Widget> peer;
    Ref<SceneObject> templ;
    struct Sound {
        static constexpr const char* assetKind = "testsound";
        std::string data;
    };
    Asset<Sound> clip;
    int needsLevels = 0;

    void checkContract(ContractCheck& c) const {
        if (needsLevels) c.requireSize(levels, static_cast<size_t>(needsLevels), "levels");
    }
    static void reflect() {
        Reflect<Widget>("Widget")
            .field("count", &Widget::count)
            .field("speed", &Widget::speed)
            .field("flag", &Widget::flag)
            .field("text", &Widget::text)
            .field("offset", &Widget::offset)
            .field("tint", &Widget::tint)
            .field("times", &Widget::times)
            .field("target", &Widget::target)
            .field("levels", &Widget::levels)
            .field("peer", &Widget::peer)
            .field("templ", &Widget::templ)
            .field("clip", &Widget::clip)
            .field("needsLevels", &Widget::needsLevels)
            .contract(&Widget::checkContract);
    }
};

struct SceneFileTest : ::testing::Test {
    SceneFileTest() {
        Widget::reflect();
        assets.addAsset("testsound", "Beep", std::make_shared<Widget::Sound>(Widget::Sound{"beep"}));
        assets.addPrefab("Door", Json::parse(R"({"name": "Door", "tag": "DOOR",
            "components": [{"type": "Widget", "fields": {"count": 1, "text": "door", "target": "./Hinge"}}],
            "children": [{"name": "Hinge"}]})"));
        assets.addPrefab("A", Json::parse(R"({"name": "A", "children": [{"prefab": "B"}]})"));
        assets.addPrefab("B", Json::parse(R"({"name": "B", "children": [{"prefab": "A"}]})"));
    }
    AssetDB assets;
    SceneParseResult parse(const std::string& text) { return parseSceneText(text, "test.json", assets); }
};

}  // namespace

TEST_F(SceneFileTest, ReadsEveryKindOfField) {
    auto r = parse(R"({"objects": [
        {"name": "Root", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0],
         "components": [{"type": "Widget", "fields": {
            "count": 3, "speed": 2.5, "flag": true, "text": "hi", "offset": [1, 0, -1], "tint": "#FF000080",
            "times": [90, 120], "target": "Levels/1", "levels": ["Levels/0", "Levels/1"],
            "peer": "Levels/1", "templ": {"prefab": "Door"}, "clip": "Beep"}}]},
        {"name": "Levels", "children": [{"name": "first"}, {"name": "second", "active": false,
            "components": [{"type": "Widget"}]}]}
    ]})");
    ASSERT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors[0]);
    SceneObject* root = r.root->find("Root");
    auto* w = root->getComponent<Widget>();
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_NEAR(root->transform().forward().x, 1.0f, 1e-6);
    EXPECT_EQ(w->count, 3);
    EXPECT_FLOAT_EQ(w->speed, 2.5f);
    EXPECT_TRUE(w->flag);
    EXPECT_EQ(w->text, "hi");
    EXPECT_EQ(w->offset, Vec3(1, 0, -1));
    EXPECT_NEAR(w->tint.a, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(w->times, (std::vector<int>{90, 120}));
    EXPECT_EQ(w->target.get(), r.root->find("Levels/1"));
    EXPECT_EQ(w->target.get(), r.root->find("Levels/second")) << "segments are names or child positions";
    ASSERT_EQ(w->levels.size(), 2u);
    EXPECT_EQ(w->levels[0]->name(), "first");
    EXPECT_EQ(w->peer.get(), r.root->find("Levels/1")->getComponent<Widget>());
    ASSERT_TRUE(w->templ);
    EXPECT_EQ(w->templ->name(), "Door");
    EXPECT_FALSE(w->templ->parent()->activeSelf()) << "templates are kept inactive";
    EXPECT_EQ(w->templ->getComponent<Widget>()->target.get(), w->templ->find("Hinge"));
    EXPECT_EQ(w->clip->data, "beep");
}

TEST_F(SceneFileTest, PrefabInstancesTakeOverrides) {
    auto r = parse(R"({"objects": [{"prefab": "Door", "name": "Door 2", "position": [4, 0, 0],
        "components": [{"type": "Widget", "fields": {"count": 5}}],
        "children": [{"name": "Handle"}]}]})");
    ASSERT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors[0]);
    SceneObject* d = r.root->find("Door 2");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->tag(), "DOOR");
    EXPECT_EQ(d->components().size(), 1u);
    auto* w = d->getComponent<Widget>();
    EXPECT_EQ(w->count, 5);
    EXPECT_EQ(w->text, "door") << "fields not overridden keep the prefab's values";
    EXPECT_EQ(d->childCount(), 2u);
    EXPECT_EQ(d->child(1)->name(), "Handle");
}

TEST_F(SceneFileTest, EveryKindOfErrorRefusesTheFileAndNamesWhere) {
    struct Case {
        const char* what;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"not JSON", R"({"objects": [)", "test.json: not valid JSON"},
        {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "test.json: A: unknown component type \"Nope\""},
        {"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"nope": 1}}]}]})",
         "test.json: A: Widget.nope: unknown field"},
        {"wrong type", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Widget", "fields": {"count": "three"}}]}]}]})",
         "test.json: A/B: Widget.count: expected an integer, got a text"},
        {"wrong element type", R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"times": [1, true]}}]}]})",
         "test.json: A: Widget.times: [1]: expected an integer, got a bool"},
        {"missing object", R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"target": "Levels/9"}}]}]})",
         "test.json: A: Widget.target: refers to a missing object \"Levels/9\""},
        {"missing component", R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"peer": "B"}}]}, {"name": "B"}]})",
         "test.json: A: Widget.peer: object \"B\" has no Widget component"},
        {"missing asset", R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"clip": "Boom"}}]}]})",
         "test.json: A: Widget.clip: missing testsound asset \"Boom\""},
        {"prefab cycle", R"({"objects": [{"prefab": "A"}]})", "prefab cycle: A -> B -> A"},
        {"missing prefab", R"({"objects": [{"prefab": "Nope"}]})", "missing prefab \"Nope\""},
        {"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})", "test.json: A: unknown key \"colour\""},
        {"bad position", R"({"objects": [{"name": "A", "position": [1, 2]}]})", "test.json: A: \"position\" must be [x, y, z]"},
        {"failed contract", R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"needsLevels": 15}}]}]})",
         "test.json: A: Widget: levels holds 0 entries, needs 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = parse(c.text);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.root, nullptr) << "nothing half-loaded";
        ASSERT_FALSE(r.errors.empty());
        bool found = false;
        for (auto& e : r.errors) found = found || e.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << "got: " << r.errors[0];
    }
}

TEST_F(SceneFileTest, BuildListRefusesDuplicateNames) {
    BuildList list;
    std::string err;
    EXPECT_FALSE(BuildList::parse(Json::parse(R"({"scenes": [{"name": "A", "file": "a.json"}, {"name": "A", "file": "b.json"}]})"),
                                  "build.json", list, err));
    EXPECT_EQ(err, "build.json: scenes[1]: duplicate scene name \"A\"");
    EXPECT_FALSE(BuildList::parse(Json::parse(R"({"scenes": [{"name": "A", "file": "../a.json"}]})"), "build.json", list, err));
    EXPECT_TRUE(BuildList::parse(Json::parse(R"({"scenes": [{"name": "A", "file": "a.json"}, {"name": "B", "file": "b.json"}]})"),
                                 "build.json", list, err));
    EXPECT_EQ(list.indexOf("B"), 1);
}

TEST(SceneLoading, ABadFileLeavesTheCurrentSceneInPlace) {
    Widget::reflect();
    LogCapture log;
    World world;
    world.assets().addScene("Good", R"({"objects": [{"name": "Keep"}]})");
    world.assets().addScene("Bad", R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
    ASSERT_TRUE(world.loadSceneNow("Good"));
    EXPECT_TRUE(world.loadScene("Bad"));
    world.frame(0.016f);
    EXPECT_EQ(world.activeSceneName(), "Good");
    EXPECT_NE(world.find("Keep"), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Scene \"Bad\" was not loaded; the current scene stays"));

    EXPECT_FALSE(world.loadScene("Missing"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "Cannot load scene \"Missing\": it is not in the build list"));
    world.frame(0.016f);
    EXPECT_EQ(world.activeSceneName(), "Good");
}

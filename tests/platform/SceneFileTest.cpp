// The scene loader: references, prefabs and the errors that refuse a file whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Log.h"
#include "platform/SceneFile.h"
#include "platform/World.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

enum class Mode { Off, Slow, Fast };

}  // namespace

// Gives the field reader the first and last valid value of Mode, here 0 and 2, so that 99 or -1 in
// a scene is refused instead of becoming a Mode. The specialization cannot sit inside the unnamed
// namespace and has to come before the first use of EnumRange<Mode>, so that namespace is closed
// here and opened again below.
template <>
struct engine::EnumRange<Mode> : engine::EnumRangeOf<Mode::Off, Mode::Fast> {};

namespace {

// A component with fields of the different kinds the scene reader handles: plain values, lists,
// references, assets and an enum. A field that the scene leaves out keeps its initial value, or
// the one its prefab gave it.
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
    // Same type as target, but the scene fills it with a prefab object instead of a path. It then
    // points to an instance kept under an inactive parent, outside the visible scene.
    Ref<SceneObject> templ;
    struct Sound {
        // Has to match the kind passed to addAsset, since clip is looked up by kind and name. The
        // kind also appears in the error for a missing asset.
        static constexpr const char* assetKind = "testsound";
        std::string data;
    };
    Asset<Sound> clip;
    // 0 switches the size check off, so a widget without levels passes unless its scene asks for
    // some.
    int needsLevels = 0;
    Mode mode = Mode::Off;

    // Checked as part of loading, and a failed requirement refuses the whole file. With
    // needsLevels 15 and an empty list the error reads "levels holds 0 entries, needs 15"; the
    // last argument supplies the name in it.
    void checkContract(ContractCheck& c) const {
        if (needsLevels) c.requireSize(levels, static_cast<size_t>(needsLevels), "levels");
    }
    // Ties the names used in scene text to the members. A member not listed here would be reported
    // as an unknown field. The fixture calls this again for each test, so repeated registration
    // has to be harmless.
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
            .field("mode", &Widget::mode)
            .contract(&Widget::checkContract);
    }
};

// Gives each test a fresh asset store holding a sound, a Door prefab whose Widget points at its
// own child, and two prefabs that contain each other. parse() reads a scene text against that
// store and passes test.json as the file name, which the expected errors repeat.
struct SceneFileTest : ::testing::Test {
    SceneFileTest() {
        Widget::reflect();
        assets.addAsset("testsound", "Beep", std::make_shared<Widget::Sound>(Widget::Sound{"beep"}));
        // The path "./Hinge" starts at the object that holds the Widget, so a template made from
        // this prefab points at its own Hinge and not at one elsewhere in the scene.
        assets.addPrefab("Door", Json::parse(R"({"name": "Door", "tag": "DOOR",
            "components": [{"type": "Widget", "fields": {"count": 1, "text": "door", "target": "./Hinge"}}],
            "children": [{"name": "Hinge"}]})"));
        // A and B include each other. Registering them is no error; the cycle is reported once a
        // scene uses one of them.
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
    // ASSERT and not EXPECT, because root is null after an error and is used right below. The
    // first error is printed as the reason.
    ASSERT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors[0]);
    SceneObject* root = r.root->find("Root");
    auto* w = root->getComponent<Widget>();
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->transform().localPosition(), Vec3(1, 2, 3));
    // The rotation is in degrees: 90 about y turns the forward direction onto +x.
    EXPECT_NEAR(root->transform().forward().x, 1.0f, 1e-6);
    EXPECT_EQ(w->count, 3);
    EXPECT_FLOAT_EQ(w->speed, 2.5f);
    EXPECT_TRUE(w->flag);
    EXPECT_EQ(w->text, "hi");
    EXPECT_EQ(w->offset, Vec3(1, 0, -1));
    // The last pair of #FF000080 is alpha: hex 80 is 128, so the value is 128/255, about 0.502.
    EXPECT_NEAR(w->tint.a, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(w->times, (std::vector<int>{90, 120}));
    // Child positions count from 0, so Levels/1 is the child named "second".
    EXPECT_EQ(w->target.get(), r.root->find("Levels/1"));
    EXPECT_EQ(w->target.get(), r.root->find("Levels/second")) << "segments are names or child positions";
    ASSERT_EQ(w->levels.size(), 2u);
    EXPECT_EQ(w->levels[0]->name(), "first");
    // A component reference is written as the path of an object and takes the Widget found there.
    // It resolves even though that object is inactive.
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
    // The Widget entry of the instance is merged into the prefab's Widget; adding it as a second
    // component would make this 2.
    EXPECT_EQ(d->components().size(), 1u);
    auto* w = d->getComponent<Widget>();
    EXPECT_EQ(w->count, 5);
    EXPECT_EQ(w->text, "door") << "fields not overridden keep the prefab's values";
    // Children listed by the instance come after those of the prefab: Hinge is child 0, Handle is
    // child 1.
    EXPECT_EQ(d->childCount(), 2u);
    EXPECT_EQ(d->child(1)->name(), "Handle");
}

TEST_F(SceneFileTest, EveryKindOfErrorRefusesTheFileAndNamesWhere) {
    struct Case {
        const char* what;
        const char* text;
        const char* expected;
    };
    // Each row is a name for the trace, a scene text and a part of the message it must cause. The
    // number rows fail at different stages: 1e309 is beyond a double (about 1.8e308), so the JSON
    // parser refuses it, while 1e300 fits a double but not a float (about 3.4e38), so the field
    // reader refuses it and can name object and field. In paths, an object without a usable name
    // is given by its list position, as in objects[0] or A/children[0].
    const Case cases[] = {
        {"not JSON", R"({"objects": [)", "test.json: not valid JSON"},
        {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "test.json: A: unknown component type \"Nope\""},
        {"unknown field",
         R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"nope": 1}}]}]})",
         "test.json: A: Widget.nope: unknown field"},
        {"wrong type",
         R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Widget", "fields": {"count": "three"}}]}]}]})",
         "test.json: A/B: Widget.count: expected an integer, got a text"},
        {"wrong element type",
         R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"times": [1, true]}}]}]})",
         "test.json: A: Widget.times: [1]: expected an integer, got a bool"},
        {"missing object",
         R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"target": "Levels/9"}}]}]})",
         "test.json: A: Widget.target: refers to a missing object \"Levels/9\""},
        {"missing component",
         R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"peer": "B"}}]}, {"name": "B"}]})",
         "test.json: A: Widget.peer: object \"B\" has no Widget component"},
        {"missing asset",
         R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"clip": "Boom"}}]}]})",
         "test.json: A: Widget.clip: missing testsound asset \"Boom\""},
        {"prefab cycle", R"({"objects": [{"prefab": "A"}]})", "prefab cycle: A -> B -> A"},
        {"missing prefab", R"({"objects": [{"prefab": "Nope"}]})", "missing prefab \"Nope\""},
        {"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})",
         "test.json: A: unknown key \"colour\""},
        {"bad position", R"({"objects": [{"name": "A", "position": [1, 2]}]})",
         "test.json: A: \"position\" must be [x, y, z]"},
        {"failed contract",
         R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"needsLevels": 15}}]}]})",
         "test.json: A: Widget: levels holds 0 entries, needs 15"},
        // Values out of the range of their field.
        {"a number beyond a double",
         R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"speed": 1e309}}]}]})",
         "test.json: not usable JSON: [json.exception.out_of_range.406] number overflow parsing '1e309'"},
        {"a number beyond a float",
         R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"speed": 1e300}}]}]})",
         "test.json: A: Widget.speed: the number 1e+300 is out of range"},
        {"a vector beyond a float",
         R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"offset": [0, -1e39, 0]}}]}]})",
         "test.json: A: Widget.offset: the number -1e+39 is out of range"},
        {"a position beyond a float", R"({"objects": [{"name": "A", "position": [1e300, 0, 0]}]})",
         "test.json: A: \"position\" must be [x, y, z]"},
        {"an enum value that does not exist",
         R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"mode": 99}}]}]})",
         "test.json: A: Widget.mode: enum value 99 is out of range (0 to 2)"},
        {"a negative enum value",
         R"({"objects": [{"name": "A", "components": [{"type": "Widget", "fields": {"mode": -1}}]}]})",
         "test.json: A: Widget.mode: enum value -1 is out of range (0 to 2)"},
        {"a prefab that is no text", R"({"objects": [{"prefab": 3}]})",
         "test.json: objects[0]: \"prefab\" must be a text"},
        {"an object that is no object", R"({"objects": [{"name": "A", "children": [7]}]})",
         "test.json: A/children[0]: an object must be a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = parse(c.text);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.root, nullptr) << "nothing half-loaded";
        ASSERT_FALSE(r.errors.empty());
        bool found = false;
        // Any of the errors may hold the expected text, since a file can report more than one.
        for (auto& e : r.errors) found = found || e.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << "got: " << r.errors[0];
    }
}

TEST_F(SceneFileTest, BuildListRefusesDuplicateNames) {
    BuildList list;
    std::string err;
    EXPECT_FALSE(BuildList::parse(
        Json::parse(R"({"scenes": [{"name": "A", "file": "a.json"}, {"name": "A", "file": "b.json"}]})"),
        "build.json", list, err));
    // Entries count from 0, so the error points at the second one, where the name repeats.
    EXPECT_EQ(err, "build.json: scenes[1]: duplicate scene name \"A\"");
    // A file path that climbs out of its folder with ".." is refused as well.
    EXPECT_FALSE(BuildList::parse(Json::parse(R"({"scenes": [{"name": "A", "file": "../a.json"}]})"),
                                  "build.json", list, err));
    // The same list and err are used again after two failed calls; a good document still has to
    // parse, and indexes follow its order.
    EXPECT_TRUE(BuildList::parse(
        Json::parse(R"({"scenes": [{"name": "A", "file": "a.json"}, {"name": "B", "file": "b.json"}]})"),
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
    // Returns true although the file is bad, because the name is known. The failure has shown by
    // the end of the next frame, which logs it and keeps the old scene.
    EXPECT_TRUE(world.loadScene("Bad"));
    world.frame(0.016f);
    EXPECT_EQ(world.activeSceneName(), "Good");
    EXPECT_NE(world.find("Keep"), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Scene \"Bad\" was not loaded; the current scene stays"));

    // An unknown name is refused at the call itself. The frame after it shows that no scene change
    // was left waiting.
    EXPECT_FALSE(world.loadScene("Missing"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "Cannot load scene \"Missing\": it is not in the build list"));
    world.frame(0.016f);
    EXPECT_EQ(world.activeSceneName(), "Good");
}

TEST_F(SceneFileTest, NestingIsBoundedAndCostsNoMoreThanTheFile) {
    // Builds depth objects, each the only child of the one before. Both loops run the same number
    // of times, so every opened object and children list is closed again and nesting is the only
    // fault the text can have.
    auto chain = [](int depth) {
        std::string text = R"({"objects": [)";
        for (int i = 0; i < depth; ++i) text += R"({"name": "N", "children": [)";
        for (int i = 0; i < depth; ++i) text += "]}";
        return text + "]}";
    };
    EXPECT_TRUE(parse(chain(kMaxObjectNesting)).ok()) << "the limit itself loads";
    auto deeper = parse(chain(kMaxObjectNesting + 1));
    ASSERT_EQ(deeper.errors.size(), 1u);
    std::string path;
    // The path of the deepest allowed object: 256 names joined by "/", with the separator left out
    // before the first. The object one level further down is the one refused, so the error adds
    // children[0] to this path.
    for (int i = 0; i < kMaxObjectNesting; ++i) path += (i ? "/" : "") + std::string("N");
    EXPECT_EQ(deeper.errors[0],
              "test.json: " + path + "/children[0]: objects nest deeper than 256 levels in \"children\"");
    // Far deeper files are refused before they are parsed, whatever the stack.
    for (int depth : {10000, 200000}) {
        // Each object adds two JSON levels, its own braces and its children list, on top of two
        // for the file. One object over the limit gives 2 + 2 * 257 = 516 levels, below 1024, so
        // the object limit answers there; 10000 objects give 20002 and meet the JSON limit first.
        auto r = parse(chain(depth));
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_EQ(r.errors[0], "test.json: arrays and objects nest deeper than 1024 levels");
    }
    // A prefab that builds on itself through a long chain of prefabs.
    for (int i = 0; i < 40; ++i)
        assets.addPrefab("P" + std::to_string(i), Json{{"prefab", "P" + std::to_string(i + 1)}});
    // Ends the chain with a real object, so P0 to P40 has neither a cycle nor a missing prefab.
    // Only its 40 links, more than the 32 allowed, can be the fault.
    assets.addPrefab("P40", Json{{"name", "Base"}});
    auto layered = parse(R"({"objects": [{"prefab": "P0"}]})");
    ASSERT_FALSE(layered.errors.empty());
    EXPECT_NE(layered.errors[0].find("prefabs build on each other more than 32 deep"), std::string::npos)
        << layered.errors[0];
}

TEST_F(SceneFileTest, AFloodOfFaultsIsToldByItsFirstHundred) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < 5000; ++i) text += std::string(i ? "," : "") + R"({"name": "A", "colour": 1})";
    auto r = parse(text + "]}");
    // 5000 faulty objects leave 100 errors plus the closing note, which is the last entry.
    ASSERT_EQ(r.errors.size(), 101u);
    EXPECT_EQ(r.errors.back(), "test.json: more errors follow; the first 100 are shown");
}

TEST(SceneLoading, AnAssetLoaderThatThrowsIsALoadErrorNamingTheFile) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path / "assets" / "throwing");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before it is read.
    std::ofstream(dir.path / "assets" / "throwing" / "X.json") << "{}";
    // The file holds an empty object, so at("missing") throws. The loader does not catch it; the
    // asset store has to turn it into an error text and a null result.
    AssetDB::registerKind(
        "throwing", [](const Json& doc, const std::string&, std::string&) -> std::shared_ptr<const void> {
            return std::make_shared<int>(doc.at("missing").get<int>());
        });
    AssetDB assets(dir.path);
    std::string error;
    EXPECT_EQ(assets.asset("throwing", "X", error), nullptr);
    // rfind with position 0 tests for a prefix. Only the path and "cannot be read" are fixed here,
    // since the rest depends on the exception.
    EXPECT_EQ(error.rfind((dir.path / "assets" / "throwing" / "X.json").string() + ": cannot be read: ", 0),
              0u)
        << error;
}

TEST(SceneLoading, ASceneThatIsAFifoOrADeviceIsRefusedAtOnce) {
    testing_support::TempDir dir;
    std::ofstream(dir.path / "build.json")
        << R"({"scenes": [{"name": "Fifo", "file": "fifo.json"}, {"name": "Zero", "file": "zero.json"}]})";
    // Opening a pipe that has no writer blocks, and /dev/zero never reaches an end, so a loader
    // that simply read these files would hang this test. The kind of file has to be checked before
    // any reading.
    ASSERT_EQ(mkfifo((dir.path / "fifo.json").c_str(), 0644), 0);
    // The check has to follow the link: what counts is the device behind it, while the error still
    // names the link's own path.
    std::filesystem::create_symlink("/dev/zero", dir.path / "zero.json");
    LogCapture log;
    World::Options o;
    o.assetsRoot = dir.path;
    World world(std::move(o));
    EXPECT_FALSE(world.loadSceneNow("Fifo"));
    EXPECT_FALSE(world.loadSceneNow("Zero"));
    for (const char* file : {"fifo.json", "zero.json"})
        EXPECT_TRUE(log.contains(
            LogLevel::Error,
            (dir.path / file).string() + ": is not a regular file (a pipe, socket or device is never read)"))
            << file;
}

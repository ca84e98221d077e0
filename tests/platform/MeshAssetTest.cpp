/*
 * Checks how a JSON document becomes a Mesh, what is refused and how the refusal is worded, and
 * how a bad file shows up through the asset database and a scene load. The tests start from
 * quad(), a valid part that they alter, and base64() packs vectors for the binary form. load()
 * runs the parser and gives back an error text that is empty on success, so one comparison covers
 * both outcomes. The last test writes real files and goes through a World instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/Log.h"
#include "platform/MeshAsset.h"
#include "platform/World.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Joins three bytes into a 24-bit number and cuts it into four 6-bit indices into the alphabet.
// Bytes missing at the end count as 0 and their places become '='. For "ab" the number is
// 0x616200, the indices are 24, 22, 8 and 0, and the text is "YWI=".
std::string base64(const void* data, size_t size) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto* p = static_cast<const uint8_t*>(data);
    std::string out;
    for (size_t i = 0; i < size; i += 3) {
        // The size checks come before the reads of p[i + 1] and p[i + 2], so a short last group
        // never reads past the data.
        uint32_t v = uint32_t(p[i]) << 16 | (i + 1 < size ? uint32_t(p[i + 1]) << 8 : 0) |
                     (i + 2 < size ? p[i + 2] : 0);
        // The shift binds tighter than the &, so this is (v >> 18) & 63.
        out += abc[v >> 18 & 63];
        out += abc[v >> 12 & 63];
        out += i + 1 < size ? abc[v >> 6 & 63] : '=';
        out += i + 2 < size ? abc[v & 63] : '=';
    }
    return out;
}

template <class T>
std::string base64(const std::vector<T>& v) {
    // Elements are packed just as they lie in memory, so floats and wide indices go out in the
    // machine's own byte order.
    return base64(v.data(), v.size() * sizeof(T));
}

// One quad facing +y (two triangles), in the plain-array form.
Json quad() {
    // The first normal has length 2 on purpose, to show that loading normalises it. Four positions
    // also mean that 3 is the highest valid index, which the refusal cases rely on.
    return Json::parse(R"({"name": "top", "material": 1,
        "positions": [0,0,0, 0,0,1, 1,0,1, 1,0,0],
        "normals": [0,2,0, 0,1,0, 0,1,0, 0,1,0],
        "colors": [1,0,0,1, 1,0,0,1, 1,0,0,1, 1,0,0,1],
        "uvs": [0,0, 0,1, 1,1, 1,0],
        "indices": [0,1,2, 0,2,3]})");
}

std::string load(const Json& doc, Mesh& m) {
    std::string error;
    return parseMeshAsset(doc, "M", m, error) ? std::string() : error;
}

}  // namespace

TEST(MeshAsset, PlainArraysGiveTrianglesNormalsColoursUvsBoundsAndPose) {
    Json doc = {{"parts", {quad()}}, {"pose", {{"kind", "walker"}, {"stride", 1.5}, {"bob", 0.05}}}};
    Json leg = quad();
    leg["name"] = "legL";
    leg["pivot"] = {0, 1, 0};
    // A parent is given as the index of an earlier part, here the top at 0.
    leg["parent"] = 0;
    leg["positions"] = {0, -1, 0, 0, -1, 1, 1, -1, 1, 1, -1, 0};
    doc["parts"].push_back(leg);
    Mesh m;
    ASSERT_EQ(load(doc, m), "");
    ASSERT_EQ(m.parts.size(), 2u);
    const MeshPart& top = m.parts[0];
    EXPECT_EQ(top.name, "top");
    EXPECT_EQ(top.material, 1);
    EXPECT_EQ(top.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(top.normals[0], Vec3(0, 1, 0));  // normalised on load
    EXPECT_EQ(top.colors[3], Color::red());
    EXPECT_EQ(top.uvs[2], Vec2(1, 1));
    // Without a parent field the part is a root, marked by -1. partIndex below also answers -1 for
    // a name it does not find.
    EXPECT_EQ(top.parent, -1);
    EXPECT_EQ(m.parts[1].pivot, Vec3(0, 1, 0));
    EXPECT_EQ(m.parts[1].parent, 0);
    EXPECT_EQ(m.partIndex("legL"), 1);
    EXPECT_EQ(m.partIndex("armL"), -1);
    // The bounds cover both parts with positions as written: the leg's y of -1 is the minimum
    // although its pivot lies at y = 1. Adding the pivot would have put the minimum at 0.
    EXPECT_EQ(m.boundsMin, Vec3(0, -1, 0));
    EXPECT_EQ(m.boundsMax, Vec3(1, 0, 1));
    EXPECT_EQ(m.pose.kind, MeshPose::Kind::Walker);
    EXPECT_FLOAT_EQ(m.pose.stride, 1.5f);
    EXPECT_FLOAT_EQ(m.pose.bob, 0.05f);
}

TEST(MeshAsset, BinaryAttributesDecodeLikeThePlainOnes) {
    std::vector<float> pos = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};
    // In binary form normals are signed bytes with 127 for 1, and colours are unsigned bytes with
    // 255 for 1.
    std::vector<int8_t> nor = {0, 127, 0, 0, 127, 0, 0, 127, 0, 0, 127, 0};
    std::vector<uint8_t> col = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    std::vector<float> uv = {0, 0, 0, 1, 1, 1, 1, 0};
    // With only four vertices the indices are 16-bit, so these six take 12 bytes.
    std::vector<uint16_t> idx = {0, 1, 2, 0, 2, 3};
    Json part = {{"name", "top"},          {"material", 1},         {"positions", base64(pos)},
                 {"normals", base64(nor)}, {"colors", base64(col)}, {"uvs", base64(uv)},
                 {"indices", base64(idx)}};
    Mesh binary, plain;
    ASSERT_EQ(load({{"parts", {part}}}, binary), "");
    ASSERT_EQ(load({{"parts", {quad()}}}, plain), "");
    const MeshPart &b = binary.parts[0], &p = plain.parts[0];
    EXPECT_EQ(b.positions, p.positions);
    EXPECT_EQ(b.normals, p.normals);
    EXPECT_EQ(b.colors, p.colors);
    EXPECT_EQ(b.uvs, p.uvs);
    EXPECT_EQ(b.indices, p.indices);

    // Past 65536 vertices the binary indices are 32-bit.
    std::vector<float> many(3 * 70000, 0.5f);
    std::vector<int8_t> up(3 * 70000, 0);
    // Starting at 1 in steps of 3 sets the y of each normal; left at zero, the normals would be
    // refused for having length 0.
    for (size_t i = 1; i < up.size(); i += 3) up[i] = 127;
    // 69999 is the last vertex and does not fit in 16 bits, whose highest value is 65535, so
    // reading the wrong width would not give it back.
    std::vector<uint32_t> wide = {0, 69999, 1};
    Mesh big;
    ASSERT_EQ(
        load({{"parts", {{{"positions", base64(many)}, {"normals", base64(up)}, {"indices", base64(wide)}}}}},
             big),
        "");
    EXPECT_EQ(big.parts[0].indices[1], 69999u);
}

TEST(MeshAsset, Base64DecoderHandlesPaddingAndRefusesMalformedText) {
    std::vector<uint8_t> out;
    // Lengths 0 to 5 reach every kind of ending: none for 0 and 3, "==" for 1 and 4, "=" for 2 and
    // 5.
    for (std::string s : {"", "a", "ab", "abc", "abcd", "abcde"}) {
        ASSERT_TRUE(decodeBase64(base64(s.data(), s.size()), out)) << s;
        EXPECT_EQ(std::string(out.begin(), out.end()), s);
    }
    // In turn: a length that is not a multiple of four, padding followed by a letter, three
    // padding signs, a character outside the alphabet, padding at the front, and padding before
    // the last group.
    for (const char* bad : {"abc", "ab=c", "a===", "ab*d", "=abc", "ab==abcd"})
        EXPECT_FALSE(decodeBase64(bad, out)) << bad;
}

// Every refusal names the field that is wrong.
TEST(MeshAsset, BadMeshesAreRefusedNamingTheField) {
    // Builds a one-part document with a single field changed. A null value removes the field, and
    // a key that quad() lacks is added, which is how the unknown "normal" gets in.
    auto with = [](const char* key, Json value) {
        Json p = quad();
        if (value.is_null())
            p.erase(key);
        else
            p[key] = value;
        return Json{{"parts", {p}}};
    };
    Json twoParts = {{"parts", {quad(), quad()}}};
    // The second part names itself as its parent. Only earlier parts are allowed, so index 1
    // accepts 0 or -1, and for the first part the range reads "0 to -1", which is empty.
    twoParts["parts"][1]["parent"] = 1;
    // Whole messages are compared. "AAAA" decodes to three bytes, which is wrong in two ways: as
    // colours it is three values where four make an entry, and as indices it is one and a half
    // 16-bit values.
    struct Case {
        Json doc;
        std::string error;
    } cases[] = {
        {with("normals", nullptr), "parts[0].normals: missing"},
        {with("normals", {0, 1, 0, 0, 1, 0}),
         "parts[0].normals: 2 entries for 4 positions (one per position is needed)"},
        {with("normals", {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}), "parts[0].normals[1]: a normal of length 0"},
        {with("indices", {0, 1, 2, 0, 2, 4}), "parts[0].indices[5]: 4 is past the last vertex, 3"},
        {with("indices", {0, 1, 2, 0}), "parts[0].indices: 4 indices is not a whole number of triangles"},
        {with("indices", {0, 1, -2}), "parts[0].indices[2]: expected a whole number of at least 0"},
        {with("indices", "AAE*"), "parts[0].indices: not valid base64"},
        {with("indices", nullptr), "parts[0].indices: missing"},
        {with("positions", {0, 0, 0, 1}),
         "parts[0].positions: 4 values is not a whole number of 3-value entries"},
        {with("positions", {0, 0, "x"}), "parts[0].positions[2]: expected a number"},
        {with("uvs", {0, 0}), "parts[0].uvs: 1 entries for 4 positions (one per position is needed)"},
        {with("colors", "AAAA"), "parts[0].colors: 3 values is not a whole number of 4-value entries"},
        {with("indices", "AAAA"), "parts[0].indices: 3 bytes is not a whole number of values"},
        {with("material", -1), "parts[0].material: expected a material index from 0 to 255"},
        {with("pivot", {0, 1}), "parts[0].pivot: expected [x, y, z]"},
        {with("parent", 0), "parts[0].parent: expected the index of an earlier part (0 to -1) or -1"},
        {twoParts, "parts[1].parent: expected the index of an earlier part (0 to 0) or -1"},
        {with("normal", {0, 1, 0}), "parts[0].normal: unknown field"},
        {Json{{"parts", Json::array()}}, "parts: expected an array of at least one part"},
        {Json::object(), "parts: missing (a mesh needs parts or blendShapes)"},
        {Json::array(), "mesh: expected an object with \"parts\" or \"blendShapes\""},
        {Json{{"parts", {quad()}}, {"pose", {{"kind", "dancer"}}}},
         "pose.kind: expected \"walker\", \"wheel\" or \"cutaway\", got \"dancer\""},
        {Json{{"parts", {quad()}}, {"pose", {{"kind", "cutaway"}, {"bob", 1}}}},
         "pose: a cutaway takes no other fields"},
        {Json{{"parts", {quad()}}, {"pose", {{"kind", "wheel"}}}},
         "pose.radius: a wheel needs its rolling radius"},
        {Json{{"parts", {quad()}}, {"pose", {{"kind", "walker"}, {"stride", 0}}}},
         "pose.stride: expected a positive number"},
        {Json{{"parts", {quad()}}, {"blendShapes", {1}}}, "blendShapes[0]: expected a name"},
    };
    for (auto& c : cases) {
        Mesh m;
        EXPECT_EQ(load(c.doc, m), c.error) << c.doc.dump();
    }
    // A mesh may have blend shapes and no parts at all; only a document with neither is refused.
    Mesh shapesOnly;
    EXPECT_EQ(load({{"blendShapes", {"Smile"}}}, shapesOnly), "");
    EXPECT_TRUE(shapesOnly.parts.empty());
}

// Through the asset database and a scene: the file and then the object and field are named, and
// the scene is refused whole.
TEST(MeshAsset, ABadOrMissingMeshFileIsALoadErrorNamingFileObjectAndField) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path / "assets" / "mesh");
    Json bad = {{"parts", {quad()}}};
    // The quad's last vertex is 3, so index 9 makes Chair well-formed JSON but a bad mesh. Table
    // is valid, and Torn stops in the middle of its JSON.
    bad["parts"][0]["indices"] = {0, 1, 9};
    std::ofstream(dir.path / "assets" / "mesh" / "Chair.json") << bad.dump();
    std::ofstream(dir.path / "assets" / "mesh" / "Table.json") << Json{{"parts", {quad()}}}.dump();
    std::ofstream(dir.path / "assets" / "mesh" / "Torn.json") << R"({"parts": [)";

    World::Options o;
    o.assetsRoot = dir.path;
    World world(std::move(o));
    std::string error;
    EXPECT_EQ(world.assets().asset("mesh", "Chair", error), nullptr);
    EXPECT_EQ(error, (dir.path / "assets" / "mesh" / "Chair.json").string() +
                         ": parts[0].indices[2]: 9 is past the last vertex, 3");
    EXPECT_EQ(world.assets().asset("mesh", "Torn", error), nullptr);
    // rfind with position 0 tests for a prefix. What follows it is the JSON parser's own text,
    // which is not pinned here.
    EXPECT_EQ(error.rfind((dir.path / "assets" / "mesh" / "Torn.json").string() + ": not valid JSON: ", 0),
              0u)
        << error;
    auto table = world.assets().get<Mesh>("Table");
    ASSERT_NE(table, nullptr);
    // The mesh takes its name from the file; the "top" in the document names only the part.
    EXPECT_EQ(table->name, "Table");

    // Chair has a file that fails to parse and Sofa has no file at all. Both must stop the scene
    // from loading.
    for (const char* name : {"Chair", "Sofa"}) {
        world.assets().addScene(
            name, std::string(R"({"objects":[{"name":"Room","children":[{"name":"Seat","components":[
            {"type":"MeshRenderer","fields":{"mesh":")") +
                      name + R"("}}]}]}]})");
        // Made anew for each name, so Sofa's checks cannot be met by messages from Chair.
        LogCapture cap;
        EXPECT_FALSE(world.loadSceneNow(name));
        std::string all;
        // Joining the errors lets the checks below pass whether the details come in one message or
        // in several.
        for (auto& e : cap.texts(LogLevel::Error)) all += e + "\n";
        EXPECT_NE(all.find("Room/Seat"), std::string::npos) << all;
        EXPECT_NE(all.find("MeshRenderer.mesh"), std::string::npos) << all;
        EXPECT_NE(all.find(std::string(name) == "Chair" ? "Chair.json: parts[0].indices[2]"
                                                        : "missing mesh asset \"Sofa\""),
                  std::string::npos)
            << all;
    }
}

// Asset files of every kind, the prefabs and the build list: the first line of an input names the
// kind ("controller", "cutscene", "material", "texture", "clip", "mesh", "prefab" or "build"), the
// rest is the file. Any file is an asset or a message naming the file, never a crash.
#include <algorithm>
#include <fstream>

#include "fuzz/FuzzSupport.h"
#include "platform/Assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    std::string input = fuzz::text(data, size);
    size_t nl = input.find('\n');
    if (nl == std::string::npos) return 0;
    std::string kind = input.substr(0, nl);
    // The kind is a folder name the game's code chooses, never data: letters only.
    if (kind.empty() || kind.size() > 32 || !std::all_of(kind.begin(), kind.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        }))
        return 0;
    fuzz::clearScratch();
    const auto& root = fuzz::scratch();
    std::filesystem::path file = kind == "build"    ? root / "build.json"
                                 : kind == "prefab" ? root / "prefabs" / "F.json"
                                                    : root / "assets" / kind / "F.json";
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream(file, std::ios::binary) << input.substr(nl + 1);
    std::string error;
    if (kind == "build") {
        engine::AssetDB assets;
        if (!assets.setRoot(root, &error) && error.find(file.string()) == std::string::npos)
            fuzz::broken("a bad build list must name its file: " + error);
        return 0;
    }
    engine::AssetDB assets(root);
    bool loaded =
        kind == "prefab" ? assets.prefab("F", error) != nullptr : assets.asset(kind, "F", error) != nullptr;
    if (!loaded && error.empty()) fuzz::broken("a refused asset must say why");
    return 0;
}

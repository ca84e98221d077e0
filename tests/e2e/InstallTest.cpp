// `cmake --install` into a temporary prefix: the layout a player's system gets, and the installed game
// finding its scenes from there when started by name from PATH, as a menu entry or a terminal does.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/Run.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testing_support::runCommand;

namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> desktopEntry(const fs::path& file) {
    std::map<std::string, std::string> keys;
    std::istringstream in(readFile(file));
    std::string line, group;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            group = line;
        } else if (group == "[Desktop Entry]") {
            auto eq = line.find('=');
            if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return keys;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};
Picture load(const fs::path& file) {
    Picture p;
    int n = 0;
    unsigned char* px = stbi_load(file.c_str(), &p.width, &p.height, &n, 4);
    if (px) p.rgba.assign(px, px + size_t(p.width) * size_t(p.height) * 4);
    stbi_image_free(px);
    return p;
}

struct Install : ::testing::Test {
    testing_support::TempDir dir;
    fs::path prefix = dir.path / "prefix";
    fs::path elsewhere = dir.path / "elsewhere";  // the working folder of runs: not the build tree
    void SetUp() override {
        fs::create_directories(elsewhere);
        std::string out;
        ASSERT_EQ(runCommand(std::string(NANADAY_CMAKE_COMMAND) + " --install " + NANADAY_TEST_BINARY_DIR +
                                 " --prefix " + prefix.string(),
                             out),
                  0)
            << out;
    }
    // Runs the installed game by name, found on PATH, from the unrelated working folder.
    int play(const std::string& args, std::string& out, const fs::path& bin = {}) {
        return runCommand("cd " + elsewhere.string() + " && ASAN_OPTIONS=detect_leaks=0 PATH=" +
                              (bin.empty() ? prefix / "bin" : bin).string() + ":$PATH " + args,
                          out);
    }
};

}  // namespace

TEST_F(Install, PutsTheGameItsScenesItsEntryItsIconsAndItsManualInPlace) {
    fs::path exe = prefix / "bin" / "nanaday";
    ASSERT_TRUE(fs::is_regular_file(exe));
    EXPECT_NE(fs::status(exe).permissions() & fs::perms::others_exec, fs::perms::none);

    // Every file of the scenes folder, byte for byte.
    fs::path source = fs::path(NANADAY_SOURCE_DIR) / "scenes",
             installed = prefix / "share" / "nanaday" / "scenes";
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(source)) {
        if (!e.is_regular_file() || e.path().extension() == ".md" || e.path().extension() == ".py") continue;
        fs::path copy = installed / fs::relative(e.path(), source);
        ASSERT_TRUE(fs::is_regular_file(copy)) << copy;
        EXPECT_EQ(readFile(copy), readFile(e.path())) << copy;
        ++files;
    }
    EXPECT_GT(files, 5);
    EXPECT_TRUE(fs::is_regular_file(installed / "build.json"));

    auto entry = desktopEntry(prefix / "share" / "applications" / "nanaday.desktop");
    EXPECT_EQ(entry["Type"], "Application");
    EXPECT_EQ(entry["Name"], "Nana's Day");
    EXPECT_EQ(entry["Exec"], "nanaday");
    EXPECT_EQ(entry["Icon"], "nanaday");
    EXPECT_EQ(entry["Terminal"], "false");
    EXPECT_EQ(entry["Categories"].rfind("Game;", 0), 0u) << entry["Categories"];
    if (have("desktop-file-validate")) {
        std::string out;
        EXPECT_EQ(
            runCommand("desktop-file-validate " + (prefix / "share/applications/nanaday.desktop").string(),
                       out),
            0)
            << out;
    }

    // Icons at every standard size: square, transparent outside the rounded badge, opaque within.
    for (int size : kIconSizes) {
        std::string name = std::to_string(size) + "x" + std::to_string(size);
        Picture icon = load(prefix / "share/icons/hicolor" / name / "apps/nanaday.png");
        ASSERT_EQ(icon.width, size) << name;
        ASSERT_EQ(icon.height, size) << name;
        EXPECT_EQ(icon.at(0, 0)[3], 0) << name << ": the corner is outside the badge";
        EXPECT_EQ(icon.at(size - 1, size - 1)[3], 0) << name;
        EXPECT_EQ(icon.at(size / 2, size / 2)[3], 255) << name;
        EXPECT_EQ(icon.at(size / 2, size / 8)[3], 255) << name;
    }
    std::string svg = readFile(prefix / "share/icons/hicolor/scalable/apps/nanaday.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);

    std::string out;
    ASSERT_EQ(runCommand("gzip -dc " + (prefix / "share/man/man6/nanaday.6.gz").string(), out), 0)
        << "no manual page: is help2man installed?";
    // Written from the program's own --help, in roff's spelling of the dashes.
    for (const char* option : {R"(\-\-headless)", R"(\-\-scenes\-dir)", R"(\-\-save\-dir)", R"(\-\-version)"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
}

// The SVG and the pictures come from one list of shapes; drawn by another program, the SVG shows the
// same face as the pictures.
TEST_F(Install, TheScalableIconShowsWhatThePicturesShow) {
    if (!have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
    for (int size : {128, 512}) {
        std::string name = std::to_string(size) + "x" + std::to_string(size);
        fs::path drawn = dir.path / ("svg" + name + ".png");
        std::string out;
        ASSERT_EQ(runCommand("rsvg-convert -w " + std::to_string(size) + " -h " + std::to_string(size) +
                                 " -o " + drawn.string() + " " +
                                 (prefix / "share/icons/hicolor/scalable/apps/nanaday.svg").string(),
                             out),
                  0)
            << out;
        Picture a = load(drawn), b = load(prefix / "share/icons/hicolor" / name / "apps/nanaday.png");
        ASSERT_EQ(a.width, size);
        ASSERT_EQ(b.width, size);
        // Edges may differ by a pixel's anti-aliasing; the picture may not.
        double total = 0;
        int far = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                int d = 0;
                for (int c = 0; c < 4; ++c)
                    d = std::max(d, std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c])));
                total += d;
                if (d > 64) ++far;
            }
        }
        EXPECT_LT(total / (size * size), 2.0) << name;
        EXPECT_LT(far, size * size / 100) << name;
    }
}

TEST_F(Install, TheInstalledGameFindsItsScenesWhenStartedByName) {
    std::ofstream(elsewhere / "menu.json")
        << R"({"steps": [{"wait": 7}, {"expect": {"scene": "Main Menu"}}]})";
    std::string save = " --save-dir " + (dir.path / "save").string();
    std::string out;
    EXPECT_EQ(play("nanaday --headless --network wifi --script menu.json" + save, out), 0) << out;
    EXPECT_NE(out.find("all held"), std::string::npos) << out;

    // Through a link on PATH (as a games folder may hold), the scenes are still the install's.
    fs::create_directories(dir.path / "links");
    fs::create_symlink(prefix / "bin" / "nanaday", dir.path / "links" / "nanaday");
    EXPECT_EQ(play("nanaday --headless --network wifi --script menu.json" + save, out, dir.path / "links"), 0)
        << out;

    // A program without its share folder says where it looked, and nowhere else is tried.
    fs::create_directories(dir.path / "bare" / "bin");
    fs::copy_file(prefix / "bin" / "nanaday", dir.path / "bare" / "bin" / "nanaday");
    EXPECT_EQ(play("nanaday --headless --frames 1" + save, out, dir.path / "bare" / "bin"), 1) << out;
    EXPECT_NE(out.find("No scenes found in " + (dir.path / "bare" / "share" / "nanaday" / "scenes").string()),
              std::string::npos)
        << out;
}

TEST_F(Install, TheDesktopEntryStartsTheGameInAWindow) {
    if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    std::string exec = desktopEntry(prefix / "share/applications/nanaday.desktop")["Exec"];
    ASSERT_EQ(exec.find('%'), std::string::npos) << "no field codes to expand: " << exec;
    fs::path shot = dir.path / "shot.png";
    std::string out;
    EXPECT_EQ(
        play("timeout 120 xvfb-run -a -s '-screen 0 1280x720x24' " + exec + " --frames 5 --screenshot " +
                 shot.string() + " --save-dir " + (dir.path / "save").string(),
             out),
        0)
        << out;
    Picture p = load(shot);
    EXPECT_EQ(p.width, 1280) << out;
    EXPECT_EQ(p.height, 720);
    // The installed game draws its interface in the system's Quicksand (fonts-quicksand).
    EXPECT_NE(out.find("Font: Quicksand from /usr/share/fonts/"), std::string::npos) << out;
    EXPECT_EQ(out.find("built-in bitmap font"), std::string::npos) << out;
}

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/Log.h"
#include "platform/StoredSettings.h"
#include "platform/World.h"
#include "support/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {
void writeFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(StoredSettings, ReadsDefaultsWritesAndSurvivesAReopen) {
    TempDir dir;
    {
        StoredSettings s(dir.path);
        EXPECT_EQ(s.getInt("Cash"), 0);
        EXPECT_EQ(s.getInt("Cash", 300), 300);
        EXPECT_FALSE(s.hasKey("Cash"));
        s.setInt("Cash", 600);
        s.setInt("CurentLevel", -2147483647 - 1);
        EXPECT_TRUE(s.hasKey("Cash"));
        EXPECT_FALSE(std::filesystem::exists(s.filePath())) << "nothing on disk before a flush";
        EXPECT_TRUE(s.flush());
        EXPECT_TRUE(std::filesystem::exists(s.filePath()));
        s.setInt("UnlockedLevel", 2);
    }  // closing writes what is left
    StoredSettings again(dir.path);
    EXPECT_EQ(again.getInt("Cash"), 600);
    EXPECT_EQ(again.getInt("UnlockedLevel"), 2);
    EXPECT_EQ(again.getInt("CurentLevel"), -2147483647 - 1);
}

TEST(StoredSettings, SurviveARestartOfTheProcess) {
    TempDir dir;
    for (int run = 0; run < 2; ++run) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            StoredSettings s(dir.path);
            s.setInt("runs", s.getInt("runs") + 1);
            s.flush();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
    }
    StoredSettings s(dir.path);
    EXPECT_EQ(s.getInt("runs"), 2);
}

TEST(StoredSettings, AKilledWriterLeavesAValidFile) {
    TempDir dir;
    {
        StoredSettings s(dir.path);
        s.setInt("n", 0);
        s.flush();
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Log::setEchoToStderr(false);
            StoredSettings s(dir.path);
            for (int i = 1;; ++i) {
                s.setInt("n", i);
                for (int k = 0; k < 50; ++k) s.setInt("key" + std::to_string(k), i * k);
                s.flush();
            }
        }
        usleep(20000 + attempt * 7000);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        LogCapture log;
        StoredSettings s(dir.path);
        EXPECT_TRUE(log.texts(LogLevel::Warning).empty()) << log.texts(LogLevel::Warning)[0];
        int n = s.getInt("n");
        EXPECT_GE(n, 0);
        if (n > 0) {
            EXPECT_EQ(s.getInt("key49"), n * 49) << "the file is one whole write";
        }
    }
}

TEST(StoredSettings, AnUnusableFileIsMovedAsideAndTheGameStartsFromDefaults) {
    struct Case {
        const char* what;
        std::string content;
    };
    const Case cases[] = {
        {"truncated", R"({"format": "nanaday-settings", "version": 1, "values": {"Cash": 6)"},
        {"not JSON", "\x01\x02garbage"},
        {"not the format", R"({"Cash": 600})"},
        {"not a 32-bit integer", R"({"format": "nanaday-settings", "version": 1, "values": {"Cash": 4294967296}})"},
        {"a fraction", R"({"format": "nanaday-settings", "version": 1, "values": {"Cash": 1.5}})"},
        {"a text", R"({"format": "nanaday-settings", "version": 1, "values": {"Cash": "600"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        auto file = dir.path / StoredSettings::kFileName;
        writeFile(file, c.content);
        LogCapture log;
        StoredSettings s;
        EXPECT_FALSE(s.open(dir.path));
        EXPECT_EQ(s.getInt("Cash"), 0);
        auto aside = file;
        aside += ".corrupt";
        ASSERT_TRUE(std::filesystem::exists(aside));
        EXPECT_EQ(readFile(aside), c.content) << "kept as it was";
        auto warnings = log.texts(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(file.string()), std::string::npos);
        EXPECT_NE(warnings[0].find(aside.string()), std::string::npos);
        // A second bad file does not overwrite the first one set aside.
        s.setInt("Cash", 1);
        s.flush();
        writeFile(file, "bad again");
        StoredSettings s2;
        s2.open(dir.path);
        EXPECT_EQ(readFile(aside), c.content);
        auto aside2 = file;
        aside2 += ".corrupt.1";
        EXPECT_EQ(readFile(aside2), "bad again");
    }
}

TEST(StoredSettings, AnUnreadableFileIsMovedAside) {
    // A folder where the file should be cannot be read even by root (CI runs as root); a file
    // without read permission only stops other users.
    struct Case {
        const char* what;
        void (*make)(const std::filesystem::path&);
    };
    std::vector<Case> cases = {{"a folder in its place", [](const std::filesystem::path& file) {
                                    std::filesystem::create_directory(file);
                                    writeFile(file / "inside", "kept");
                                }}};
    if (geteuid() != 0)
        cases.push_back({"no read permission", [](const std::filesystem::path& file) {
                             writeFile(file, "{}");
                             std::filesystem::permissions(file, std::filesystem::perms::none);
                         }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        auto file = dir.path / StoredSettings::kFileName;
        c.make(file);
        LogCapture log;
        {
            StoredSettings s;
            EXPECT_FALSE(s.open(dir.path));
            EXPECT_EQ(s.getInt("Cash"), 0);
            EXPECT_EQ(log.texts(LogLevel::Warning).size(), 1u);
            s.setInt("Cash", 5);
        }
        auto aside = file;
        aside += ".corrupt";
        EXPECT_TRUE(std::filesystem::exists(aside)) << "set aside, not deleted";
        EXPECT_EQ(StoredSettings(dir.path).getInt("Cash"), 5) << "a fresh file takes its place";
    }
}

TEST(StoredSettings, TheWorldWritesThemAtSceneChanges) {
    TempDir dir;
    auto host = std::make_unique<HeadlessHost>();
    host->saveDir = dir.path;
    World::Options o;
    o.host = std::move(host);
    o.openSettings = true;
    World world(std::move(o));
    world.assets().addScene("S", R"({"objects": []})");
    world.settings().setInt("Cash", 900);
    EXPECT_FALSE(std::filesystem::exists(world.settings().filePath()));
    world.loadScene("S");
    world.frame(0.016f);
    StoredSettings reread(dir.path);
    EXPECT_EQ(reread.getInt("Cash"), 900);
}

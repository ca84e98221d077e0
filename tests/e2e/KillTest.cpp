// kill -9 of the real game while it plays the whole day and writes its progress: whenever it dies,
// the save folder holds one whole settings file (the one before or the one after a write), and the
// next start reads exactly that file and cleans up after the interrupted write.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/Spawn.h"
#include "support/TempDir.h"

using namespace testing_support;

namespace {

std::vector<std::string> wholeDay(const std::filesystem::path& saveDir) {
    return {nanadayPath(), "--headless",
            "--save-dir",  saveDir.string(),
            "--script",    std::string(NANADAY_SOURCE_DIR) + "/tests/e2e/scripts/whole_day.json"};
}

}  // namespace

TEST(KillNine, TheGameKilledWhileItWritesProgressStartsFromAWholeFile) {
    TempDir dir;
    auto save = dir.path / "save";
    // How long one day takes here, so the kills spread over all of it; a slow (sanitizer) build
    // spreads them over its first three seconds, which hold the menus and the first levels.
    constexpr double kWindow = 3.0;
    auto t0 = std::chrono::steady_clock::now();
    int calibrated = waitExit(spawn(wholeDay(dir.path / "calibrate")), kWindow);
    double day = calibrated == 0
                     ? std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()
                     : kWindow;

    constexpr int kKills = 12;
    int foundTemporary = 0;
    for (int i = 0; i < kKills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i));
        pid_t pid = spawn(wholeDay(save));
        std::this_thread::sleep_for(std::chrono::duration<double>(day * (i + 0.5) / kKills));
        kill(pid, SIGKILL);
        int status = waitExit(pid, 60);
        EXPECT_TRUE(status == 128 + SIGKILL || status == 0 || status == 1) << status;

        if (!std::filesystem::exists(save)) continue;  // killed before it made its save folder
        for (auto& e : std::filesystem::directory_iterator(save))
            if (e.path().filename().string().rfind("settings.json.tmp.", 0) == 0) ++foundTemporary;
        auto file = save / "settings.json";
        if (!std::filesystem::exists(file)) continue;  // killed before the first write
        std::string text = readText(file);
        auto doc = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << "a torn file:\n" << text;
        ASSERT_EQ(doc.value("format", ""), "nanaday-settings") << text;
        ASSERT_TRUE(doc["values"].is_object()) << text;

        // The next start reads exactly these values and removes what the killed write left.
        nlohmann::json steps = nlohmann::json::array();
        for (auto& [key, value] : doc["values"].items())
            steps.push_back({{"expect", {{"setting", {key, value}}}}});
        std::ofstream(dir.path / "check.json") << nlohmann::json{{"steps", steps}}.dump();
        int errFd = ::open((dir.path / "check.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int checked = waitExit(spawn({nanadayPath(), "--headless", "--save-dir", save.string(), "--script",
                                      (dir.path / "check.json").string()},
                                     -1, errFd),
                               120);
        close(errFd);
        std::string out = readText(dir.path / "check.txt");
        EXPECT_EQ(checked, 0) << out;
        EXPECT_EQ(out.find("unusable"), std::string::npos) << out;
        for (auto& e : std::filesystem::directory_iterator(save))
            EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
        EXPECT_EQ(readText(file), text) << "starting without a change writes nothing";
    }
    RecordProperty("temporaries_left_by_kills", foundTemporary);
}

// The front end's options: their own file beside the progress, written like it, and the overlay's
// list that keys, a pad and a pointer all work.
#include "app/PlayerOptions.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/Log.h"
#include "support/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {
// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Replaces what the file held. The unnamed stream is closed when the statement ends, so a store
// opened next sees the whole text.
void writeFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}
}  // namespace

TEST(PlayerOptions, AreKeptInTheirOwnFileBesideTheProgressAndSurviveARestart) {
    TempDir dir;
    {
        // The inner scope plays the first run. Both objects are gone at its end, so the values
        // checked below can come only from disk, and the folder is free again: a second
        // StoredSettings beside a living one would be read-only.
        StoredSettings progress(dir.path);
        progress.setInt("Cash", 300);
        app::PlayerOptionsStore store;
        store.open(progress);
        EXPECT_EQ(store.values(), app::PlayerOptions{}) << "defaults without a file";
        EXPECT_EQ(store.filePath(), dir.path / "options.json");
        app::PlayerOptions o;
        o.masterVolume = 40;
        o.fullScreen = true;
        o.interfaceScale = 125;
        o.shadowQuality = 0;
        store.set(o);
        EXPECT_TRUE(store.flush());
        EXPECT_TRUE(progress.flush());
        // Four values changed in one set() make one write, and a flush with nothing new makes
        // none.
        EXPECT_EQ(store.file().writeCount(), 1);
        EXPECT_TRUE(store.flush());
        EXPECT_EQ(store.file().writeCount(), 1) << "written only when a value changed";
    }
    EXPECT_EQ(readFile(dir.path / "settings.json").find("Volume"), std::string::npos)
        << "nothing of the options among the game's stored keys";
    EXPECT_NE(readFile(dir.path / "options.json").find("\"nanaday-options\""), std::string::npos);
    StoredSettings progress(dir.path);
    app::PlayerOptionsStore store;
    store.open(progress);
    EXPECT_EQ(store.values().masterVolume, 40);
    EXPECT_TRUE(store.values().fullScreen);
    EXPECT_EQ(store.values().interfaceScale, 125);
    EXPECT_EQ(store.values().shadowQuality, 0);
    EXPECT_EQ(progress.getInt("Cash"), 300);
}

TEST(PlayerOptions, AnUnusableFileIsMovedAsideAndAValueOutOfRangeIsBroughtIn) {
    TempDir dir;
    StoredSettings progress(dir.path);
    // Cut off in the middle of a key, like a file whose writing was interrupted.
    writeFile(dir.path / "options.json", "{\"format\": \"nanaday-options\", \"ver");
    {
        LogCapture log;
        app::PlayerOptionsStore store;
        store.open(progress);
        EXPECT_EQ(store.values(), app::PlayerOptions{});
        EXPECT_TRUE(std::filesystem::exists(dir.path / "options.json.corrupt"));
        EXPECT_TRUE(log.contains(LogLevel::Warning,
                                 "Stored settings " + (dir.path / "options.json").string() +
                                     " are unusable (it is not valid JSON (truncated or damaged)); "
                                     "moved to " +
                                     (dir.path / "options.json.corrupt").string() +
                                     "; starting from defaults"));
    }
    // The progress file's format is not the options' (a file copied to the wrong name).
    writeFile(dir.path / "options.json", R"({"format": "nanaday-settings", "version": 1, "values": {}})");
    {
        app::PlayerOptionsStore store;
        store.open(progress);
        // The first bad file already has the name ".corrupt", so this one gets a number and
        // neither is lost.
        EXPECT_TRUE(std::filesystem::exists(dir.path / "options.json.corrupt.1"));
    }
    writeFile(
        dir.path / "options.json",
        R"({"format": "nanaday-options", "version": 1, "values": {"masterVolume": 250, "interfaceScale": 104,
                  "shadowQuality": -3, "musicVolume": 30}})");
    // Captures from here on, so the count at the end covers this last opening and not the two
    // files moved aside before.
    LogCapture log;
    app::PlayerOptionsStore store;
    store.open(progress);
    // Out of range is not unusable: the file stays in place and the values are corrected one by
    // one, 250 down to 100, 104 to 100 and -3 up to 0.
    EXPECT_EQ(store.values().masterVolume, 100);
    EXPECT_EQ(store.values().interfaceScale, 100) << "the nearest offered scale";
    EXPECT_EQ(store.values().shadowQuality, 0);
    EXPECT_EQ(store.values().musicVolume, 30) << "the good values stay";
    EXPECT_TRUE(
        log.contains(LogLevel::Warning, "Options " + (dir.path / "options.json").string() +
                                            ": \"masterVolume\" 250 is not one of the offered values (0 to "
                                            "100); using 100"));
    // One warning for each of the three corrected values; the good 30 and the options missing from
    // the file add none.
    EXPECT_EQ(log.texts(LogLevel::Warning).size(), 3u);
}

TEST(PlayerOptions, ASecondGameOnTheFolderReadsTheOptionsButNeverWritesThem) {
    TempDir dir;
    // The order decides the roles: the first object holds the folder and must live to the end of
    // the test, which makes the second read-only.
    StoredSettings first(dir.path);
    StoredSettings second(dir.path);
    ASSERT_TRUE(second.readOnly());
    writeFile(dir.path / "options.json", "not json");
    app::PlayerOptionsStore store;
    store.open(second);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "options.json")) << "the first game's file is left alone";
    EXPECT_TRUE(store.file().readOnly());
    app::PlayerOptions o;
    o.musicVolume = 10;
    store.set(o);
    // set() is accepted, but flush() reports that nothing was written, and the damaged text is
    // still there byte for byte.
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(readFile(dir.path / "options.json"), "not json");
}

// Rows are addressed by index: 2 is full screen, 3 the interface scale, 4 the shadow quality and 5
// Close. change() and confirm() return whether a value changed.
TEST(OptionsMenu, StepsWrapsAndClosesAsKeysAndAPadWorkIt) {
    app::OptionsMenu menu;
    app::PlayerOptions o;
    o.musicVolume = 100;
    o.interfaceScale = 100;
    menu.open(o);
    EXPECT_EQ(menu.focus(), 0);
    // change() stops at the end of a range and returns false, unlike confirm(), which goes round.
    EXPECT_FALSE(menu.change(0, 1)) << "full volume is the top";
    EXPECT_TRUE(menu.change(0, -1));
    EXPECT_EQ(menu.valueText(0), "90 %");
    menu.moveFocus(-1);
    EXPECT_EQ(app::OptionsMenu::entries()[size_t(menu.focus())].label, std::string("Close")) << "wraps round";
    // From 100, two confirms reach 125, the largest scale; the third lands on 80, the smallest.
    menu.setFocus(3);
    EXPECT_TRUE(menu.confirm());
    EXPECT_TRUE(menu.confirm());
    EXPECT_EQ(menu.valueText(3), "125 %");
    EXPECT_TRUE(menu.confirm()) << "confirm at the top goes round to the bottom, so one button reaches all";
    EXPECT_EQ(menu.valueText(3), "80 %");
    menu.setFocus(2);
    EXPECT_TRUE(menu.confirm());
    EXPECT_EQ(menu.valueText(2), "On");
    menu.setFocus(4);
    EXPECT_EQ(menu.valueText(4), "High");
    EXPECT_TRUE(menu.change(4, -1));
    EXPECT_EQ(menu.valueText(4), "Low");
    menu.setFocus(5);
    // Close has no value to change, so confirm() returns false here and shuts the menu instead.
    EXPECT_FALSE(menu.confirm());
    EXPECT_FALSE(menu.isOpen());
}

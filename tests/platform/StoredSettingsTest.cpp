/*
 * Exercises StoredSettings on real temporary folders: integers set in memory reach the file on a
 * flush, on closing or at a scene change, and a later object must read them back. Many tests first
 * put something unusual where the file belongs, then check the values, the log and what is left on
 * disk. An open object holds its folder, so it has to be closed, or opened on another folder,
 * before the next one there may write. A LogCapture has to exist before the call whose messages it
 * checks. The tests of restarts and kills fork child processes and need POSIX.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>

#include "platform/Host.h"
#include "platform/Log.h"
#include "platform/StoredSettings.h"
#include "platform/World.h"
#include "support/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {
void writeFile(const std::filesystem::path& p, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed before the function returns. Binary
    // mode keeps the bytes as given, which the comparisons of set-aside files need.
    std::ofstream(p, std::ios::binary) << text;
}
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened gives an empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(StoredSettings, ReadsDefaultsWritesAndSurvivesAReopen) {
    TempDir dir;
    {
        StoredSettings s(dir.path);
        EXPECT_EQ(s.getInt("Cash"), 0);
        EXPECT_EQ(s.getInt("Cash", 300), 300);
        // Reading with a default does not create the key.
        EXPECT_FALSE(s.hasKey("Cash"));
        s.setInt("Cash", 600);
        // The smallest 32-bit int, written as a subtraction because 2147483648 does not fit an int
        // and its negation would have a wider type.
        s.setInt("CurentLevel", -2147483647 - 1);
        EXPECT_TRUE(s.hasKey("Cash"));
        EXPECT_FALSE(std::filesystem::exists(s.filePath())) << "nothing on disk before a flush";
        EXPECT_TRUE(s.flush());
        EXPECT_TRUE(std::filesystem::exists(s.filePath()));
        // Set after the flush, so only the destructor at the end of this block can bring it to
        // disk.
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
            // The first child finds no key and stores 0 + 1 = 1; the second reads that 1 and
            // stores 2.
            s.setInt("runs", s.getInt("runs") + 1);
            s.flush();
            // _exit runs neither the destructor of s nor the exit handlers copied from the test
            // process, so the explicit flush is what saves the value.
            _exit(0);
        }
        int status = 0;
        // The child must be gone before the next one opens the folder, or that one could not
        // write.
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
        // Gives the file a first valid state, so a child killed before its first write still
        // leaves something to read.
        s.setInt("n", 0);
        s.flush();
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Log::setEchoToStderr(false);
            StoredSettings s(dir.path);
            // Runs until the parent kills it. Each round ties all keys to the same i, which lets
            // the parent tell a whole write from a mixed one.
            for (int i = 1;; ++i) {
                s.setInt("n", i);
                for (int k = 0; k < 50; ++k) s.setInt("key" + std::to_string(k), i * k);
                s.flush();
            }
        }
        // Waits 20, 27, 34, 41 and 48 ms over the five attempts, so that the kill lands at
        // different points of the writing.
        usleep(20000 + attempt * 7000);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // Confirms that the child was ended by a signal and did not exit by itself.
        ASSERT_TRUE(WIFSIGNALED(status));
        LogCapture log;
        StoredSettings s(dir.path);
        // No warning means that the file was readable and also that the killed process no longer
        // holds the folder. This object is destroyed at the end of the round, before the next
        // fork, so the next child can write.
        EXPECT_TRUE(log.texts(LogLevel::Warning).empty()) << log.texts(LogLevel::Warning)[0];
        int n = s.getInt("n");
        EXPECT_GE(n, 0);
        if (n > 0) {
            // A file from round 7 holds n = 7 and key49 = 343; any other pair would mix two
            // rounds. With n at 0 no child's write has landed, and key49 does not exist yet.
            EXPECT_EQ(s.getInt("key49"), n * 49) << "the file is one whole write";
        }
    }
}

TEST(StoredSettings, AnUnusableFileIsMovedAsideAndTheGameStartsFromDefaults) {
    struct Case {
        const char* what;
        std::string content;
    };
    // In each case the file is refused as a whole, even where a plain 600 could be picked out of
    // it. 4294967296 is 2^32, past what 32 bits hold, and 1e309 is beyond the largest double,
    // about 1.8e308. The 100000 open brackets would exhaust the stack of a parser that recursed
    // without a limit. The last case has 2 << 20 = 2097152 spaces before its braces, so it is too
    // large before its content matters.
    const Case cases[] = {
        {"truncated", R"({"format": "nanaday-settings", "version": 1, "values": {"Cash": 6)"},
        {"not JSON", "\x01\x02garbage"},
        {"not the format", R"({"Cash": 600})"},
        {"not a 32-bit integer",
         R"({"format": "nanaday-settings", "version": 1, "values": {"Cash": 4294967296}})"},
        {"a fraction", R"({"format": "nanaday-settings", "version": 1, "values": {"Cash": 1.5}})"},
        {"a text", R"({"format": "nanaday-settings", "version": 1, "values": {"Cash": "600"}})"},
        {"a format that is no text", R"({"format": 5, "values": {}})"},
        {"no version", R"({"format": "nanaday-settings", "values": {"Cash": 600}})"},
        {"an unknown version", R"({"format": "nanaday-settings", "version": 99, "values": {"Cash": 600}})"},
        {"a version that is no number", R"({"format": "nanaday-settings", "version": "x", "values": {}})"},
        {"values that are no object", R"({"format": "nanaday-settings", "version": 1, "values": [600]})"},
        {"a number beyond a double",
         R"({"format": "nanaday-settings", "version": 1, "values": {"Cash": 1e309}})"},
        {"deep nesting", std::string(100000, '[')},
        {"larger than a settings file can be", std::string(2 << 20, ' ') + "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        auto file = dir.path / StoredSettings::kFileName;
        writeFile(file, c.content);
        LogCapture log;
        // Built without a folder so that the result of open can be checked.
        StoredSettings s;
        EXPECT_FALSE(s.open(dir.path));
        EXPECT_EQ(s.getInt("Cash"), 0);
        auto aside = file;
        // += extends the file name itself, where /= would add a path element.
        aside += ".corrupt";
        ASSERT_TRUE(std::filesystem::exists(aside));
        EXPECT_EQ(readFile(aside), c.content) << "kept as it was";
        auto warnings = log.texts(LogLevel::Warning);
        // One warning per bad file, and it has to name both the old and the new path so that a
        // player can find the data.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(file.string()), std::string::npos);
        EXPECT_NE(warnings[0].find(aside.string()), std::string::npos);
        // A second bad file does not overwrite the first one set aside.
        s.setInt("Cash", 1);
        s.flush();
        s.open(dir.path / "elsewhere");  // lets go of the folder
        // Written only after s has left the folder, so s cannot write over it when it closes.
        writeFile(file, "bad again");
        StoredSettings s2;
        // The name ending in .corrupt is taken by now, so this file gets a number and the first
        // one keeps its content.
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
                                    // A file inside makes the folder non-empty, so there is
                                    // content to lose if it were deleted and not renamed.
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
            // Not flushed here: the destructor writes it, and the object opened below reads it
            // back.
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
    // The folder is set before the host moves into the options, as host is null after the move.
    host->saveDir = dir.path;
    World::Options o;
    o.host = std::move(host);
    o.openSettings = true;
    World world(std::move(o));
    world.assets().addScene("S", R"({"objects": []})");
    world.settings().setInt("Cash", 900);
    EXPECT_FALSE(std::filesystem::exists(world.settings().filePath()));
    world.loadScene("S");
    // loadScene only files the request; the scene changes, and the settings are written, at the
    // end of this frame.
    world.frame(0.016f);
    // The world is still open and holds the folder, so this object can only read. The 900 it finds
    // was therefore written at the scene change and not on closing.
    StoredSettings reread(dir.path);
    EXPECT_EQ(reread.getInt("Cash"), 900);
}

TEST(StoredSettings, SpecialFilesAreNeverReadButMovedAside) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    };
    // Opening a FIFO for reading can block until a writer appears, and /dev/zero never ends, so
    // reading either could hang the test. The kind of file has to be known before any read.
    const Case cases[] = {
        {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"a link to /dev/zero",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        auto file = dir.path / StoredSettings::kFileName;
        c.make(file);
        LogCapture log;
        {
            StoredSettings s;
            EXPECT_FALSE(s.open(dir.path));
            auto warnings = log.texts(LogLevel::Warning);
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find("moved to " + file.string() + ".corrupt"), std::string::npos)
                << warnings[0];
            s.setInt("Cash", 300);
            EXPECT_TRUE(s.flush());
        }
        // symlink_status looks at the entry itself and does not follow links, so this fails if a
        // link is still in place, whatever it points to.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
        EXPECT_EQ(StoredSettings(dir.path).getInt("Cash"), 300);
    }
}

TEST(StoredSettings, ALinkedFileIsWrittenWhereTheLinkPoints) {
    TempDir dir;
    std::filesystem::create_directory(dir.path / "real");
    auto target = dir.path / "real" / "progress.json";
    writeFile(target, R"({"format": "nanaday-settings", "version": 1, "values": {"Cash": 600}})");
    auto file = dir.path / StoredSettings::kFileName;
    std::filesystem::create_symlink(target, file);
    {
        StoredSettings s(dir.path);
        EXPECT_EQ(s.getInt("Cash"), 600);
        s.setInt("Cash", 900);
        // Renaming a new file over the link would replace the link and leave the target at 600, so
        // the write has to go to the resolved path.
        EXPECT_TRUE(s.flush());
    }
    EXPECT_TRUE(std::filesystem::is_symlink(file)) << "the link stays";
    EXPECT_NE(readFile(target).find("\"Cash\": 900"), std::string::npos);
    // A default-made directory_iterator is the end, so the distance counts the entries:
    // progress.json alone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path / "real"), {}), 1)
        << "no temporary left";
    // A link to a file not made yet is a fresh start that writes there.
    std::filesystem::remove(file);
    std::filesystem::create_symlink(dir.path / "real" / "new.json", file);
    LogCapture log;
    {
        StoredSettings s(dir.path);
        EXPECT_EQ(s.getInt("Cash"), 0);
        s.setInt("Cash", 300);
    }
    // The target does not exist yet, and that counts as a missing file, not an unreadable one: no
    // warning, and the link is not moved aside.
    EXPECT_TRUE(log.texts(LogLevel::Warning).empty());
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_NE(readFile(dir.path / "real" / "new.json").find("\"Cash\": 300"), std::string::npos);
}

TEST(StoredSettings, TemporariesLeftByACrashAreRemovedAtStartAndNothingElse) {
    TempDir dir;
    auto file = dir.path / StoredSettings::kFileName;
    writeFile(file, R"({"format": "nanaday-settings", "version": 1, "values": {"Cash": 600}})");
    // A temporary is recognised by the settings file name, then .tmp. and then digits only.
    const char* stale[] = {"settings.json.tmp.1234", "settings.json.tmp.99999999"};
    // Near misses of that pattern: a letter among the digits, no digits at all, another file's
    // temporary, a file set aside, and a name without the last dot.
    const char* kept[] = {"settings.json.tmp.12a", "settings.json.tmp.", "other.json.tmp.1234",
                          "settings.json.corrupt", "settings.json.tmp"};
    for (auto* n : stale) writeFile(dir.path / n, "{");
    for (auto* n : kept) writeFile(dir.path / n, "{");
    std::filesystem::create_directory(dir.path / "settings.json.tmp.77");  // not a file we wrote
    LogCapture log;
    StoredSettings s(dir.path);
    EXPECT_EQ(s.getInt("Cash"), 600);
    for (auto* n : stale) EXPECT_FALSE(std::filesystem::exists(dir.path / n)) << n;
    for (auto* n : kept) EXPECT_TRUE(std::filesystem::exists(dir.path / n)) << n;
    EXPECT_TRUE(std::filesystem::exists(dir.path / "settings.json.tmp.77"));
    EXPECT_TRUE(log.contains(LogLevel::Info, "Removed " + (dir.path / "settings.json.tmp.1234").string() +
                                                 ", left over from an interrupted write"));
}

TEST(StoredSettings, ASecondGameOnTheFolderReadsButNeverWrites) {
    TempDir dir;
    StoredSettings first(dir.path);
    first.setInt("Cash", 600);
    ASSERT_TRUE(first.flush());
    LogCapture log;
    {
        // Both objects live in one process, so holding the folder has to tell apart objects and
        // not just processes.
        StoredSettings second(dir.path);
        EXPECT_TRUE(second.readOnly());
        EXPECT_EQ(second.getInt("Cash"), 600);
        auto warnings = log.texts(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0],
                  "Progress will not be saved in this run: another copy of the game is using the save "
                  "folder " +
                      dir.path.string() + " (its progress is read but never overwritten)");
        first.setInt("Cash", 900);
        ASSERT_TRUE(first.flush());
        second.setInt("Cash", 1);
        // The value changes in memory but stays unsaved; first, which came earlier, goes on
        // writing as before.
        EXPECT_FALSE(second.flush());
        EXPECT_TRUE(second.unsaved());
    }  // closing the second writes nothing either
    first.open(dir.path / "elsewhere");
    StoredSettings third(dir.path);
    EXPECT_FALSE(third.readOnly()) << "the folder is free again";
    // Finds the 900 from first and not the 1 that second tried to store.
    EXPECT_EQ(third.getInt("Cash"), 900);
}

TEST(StoredSettings, OnlyAChangedValueIsWritten) {
    TempDir dir;
    {
        StoredSettings s(dir.path);
        // 0 is also what getInt gives for a missing key, but storing it still adds the key to the
        // file.
        s.setInt("Cash", 0);
        s.flush();
        EXPECT_EQ(s.writeCount(), 1) << "a new key is a change";
        s.setInt("Cash", 0);
        s.flush();
        s.setInt("Cash", 300);
        s.setInt("Cash", 0);
        // The flush compares the values with what the file holds, so 0 to 300 and back to 0 leaves
        // nothing to write. A flag set by each setInt would cause a second write here.
        s.flush();
        EXPECT_EQ(s.writeCount(), 1) << "back to what the file holds";
        s.setInt("Cash", 300);
        s.flush();
        s.flush();
        // Of the last two flushes only the first had a change to write.
        EXPECT_EQ(s.writeCount(), 2);
    }
    StoredSettings again(dir.path);
    again.setInt("Cash", 300);
    again.flush();
    EXPECT_EQ(again.writeCount(), 0) << "the values read are what the file holds";
}

TEST(StoredSettings, AFailedWriteIsReportedOnceUntilWritingWorksAgain) {
    TempDir dir;
    StoredSettings s(dir.path);
    // A folder where the file goes: the rename fails, whoever runs the game.
    auto file = dir.path / StoredSettings::kFileName;
    // Made after s has opened, because open would have moved the folder aside.
    std::filesystem::create_directories(file / "inside");
    LogCapture log;
    for (int i = 1; i <= 3; ++i) {
        s.setInt("Cash", i);
        EXPECT_FALSE(s.flush());
    }
    auto errors = log.texts(LogLevel::Error);
    // Three failed flushes give one message; the report is armed again only when a write works.
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 tests for a prefix. What follows it is the system's own reason, which
    // the test leaves open.
    EXPECT_EQ(
        errors[0].rfind(
            "Cannot save progress: " + file.string() + ": renaming over " + file.string() + " failed: ", 0),
        0u)
        << errors[0];
    EXPECT_TRUE(s.unsaved());
    EXPECT_EQ(s.writeProblem(), errors[0].substr(std::string("Cannot save progress: ").size()));
    std::filesystem::remove_all(file);
    // No new setInt is needed: the value 3 from the last failed flush is still waiting to be
    // written.
    EXPECT_TRUE(s.flush());
    EXPECT_FALSE(s.unsaved());
    EXPECT_TRUE(log.contains(LogLevel::Info, "Progress saved again to " + file.string()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1) << "no temporary left";
}

TEST(StoredSettings, TheSaveFolderFollowsTheBaseDirectoryRules) {
    // Restores a variable when the test ends, even after an early return, so that later tests see
    // the real environment. A variable that was not set is removed again and not left empty.
    struct Env {
        std::string name;
        std::optional<std::string> saved;
        explicit Env(std::string n) : name(std::move(n)) {
            // Copied into a string at once, because a later setenv may invalidate the pointer that
            // getenv returned.
            if (const char* v = std::getenv(name.c_str())) saved = v;
        }
        ~Env() {
            if (saved)
                setenv(name.c_str(), saved->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    } xdg("XDG_DATA_HOME"), home("HOME");
    setenv("XDG_DATA_HOME", "/data/x", 1);
    setenv("HOME", "/home/nana", 1);
    EXPECT_EQ(defaultSaveDirectory(), std::filesystem::path("/data/x/nanaday"));
    setenv("XDG_DATA_HOME", "relative/x", 1);
    EXPECT_EQ(defaultSaveDirectory(), std::filesystem::path("/home/nana/.local/share/nanaday"))
        << "a relative XDG_DATA_HOME is ignored";
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_TRUE(defaultSaveDirectory().is_absolute()) << "the account's home folder, without HOME";
}

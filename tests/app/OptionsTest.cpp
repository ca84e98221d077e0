/*
 * Checks the command line at two levels. The first tests call the parser in process and compare
 * the parsed fields, the error text and the usage text. The Program tests start the built game as
 * a child process and judge it by its exit status, its output and the files it leaves in a
 * temporary folder. Plain runs go through run(), which hands back the status and text of a
 * finished program. Runs that need a signal or particular standard streams are set up by MenuRun,
 * then spawned and waited for; their script earns cash, so a stored Cash of 300 proves that
 * progress was written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "app/Runner.h"
#include "support/Run.h"
#include "support/Spawn.h"
#include "support/TempDir.h"

using app::parseOptions;
using testing_support::readText;

// Mixes the two spellings "--name value" and "--name=value". One string is one whole argument, so
// "Main Menu" keeps its space without quotes.
TEST(Options, ParsesEveryOption) {
    auto r = parseOptions({"--headless", "--scene", "Main Menu", "--frames", "120", "--save-dir", "/tmp/x",
                           "--log", "l.txt", "--script=s.json", "--scenes-dir=/s", "--network", "none"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.scene, "Main Menu");
    EXPECT_EQ(r.options.frames, 120);
    EXPECT_EQ(r.options.saveDir, "/tmp/x");
    EXPECT_EQ(r.options.logFile, "l.txt");
    EXPECT_EQ(r.options.script, "s.json");
    EXPECT_EQ(r.options.scenesDir, "/s");
    EXPECT_EQ(r.options.network, "none");
    EXPECT_EQ(parseOptions({}).options.network, "auto");
    auto window = parseOptions({"--frames", "5", "--screenshot", "a.png"});
    ASSERT_TRUE(window.error.empty()) << window.error;
    // windowOnly() names the given options that need a window. --frames is in the command because
    // --screenshot is refused without it, yet it is not listed, since it works headless too.
    EXPECT_EQ(window.options.windowOnly(), std::vector<std::string>{"--screenshot"});
    EXPECT_TRUE(parseOptions({"-h"}).options.help);
    EXPECT_EQ(app::networkFromOption("mobile"), engine::NetworkReachability::ViaCarrierDataNetwork);
    EXPECT_EQ(app::networkFromOption("none"), engine::NetworkReachability::NotReachable);
    // --digest, --world-state and --save-dir may go with a replay, unlike the scene, script,
    // frames, network and record options refused in the next test.
    auto replay = parseOptions(
        {"--headless", "--replay", "r.rep", "--digest", "--world-state", "w.txt", "--save-dir", "d"});
    ASSERT_TRUE(replay.error.empty()) << replay.error;
    EXPECT_EQ(replay.options.replay, "r.rep");
    EXPECT_TRUE(replay.options.digest);
    EXPECT_EQ(replay.options.worldState, "w.txt");
    auto record = parseOptions({"--record", "r.rep", "--digest"});
    ASSERT_TRUE(record.error.empty()) << record.error;
    EXPECT_EQ(record.options.record, "r.rep");
    EXPECT_TRUE(record.options.windowOnly().empty()) << "a window or the runner records";
}

// Pairs a command line with the exact error it must give. "5x" shows that the whole text must be a
// number, and the twenty-digit value, too large for 64 bits, gets the same message instead of
// wrapping round. After --scene, "--headless" counts as a missing value, while "-3" after --frames
// is taken as a value and then refused. An empty value is a missing one in both spellings.
TEST(Options, BadInputIsAUsageError) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"level1"}, "unknown option \"level1\""},
        {{"--frames"}, "option --frames needs a value (N)"},
        {{"--frames", "ten"}, "option --frames needs a whole number of at least 0, not \"ten\""},
        {{"--frames", "-3"}, "option --frames needs a whole number of at least 0, not \"-3\""},
        {{"--frames", "5x"}, "option --frames needs a whole number of at least 0, not \"5x\""},
        {{"--frames", "99999999999999999999"},
         "option --frames needs a whole number of at least 0, not \"99999999999999999999\""},
        {{"--scene"}, "option --scene needs a value (NAME)"},
        {{"--scene", "--headless"}, "option --scene needs a value (NAME)"},
        {{"--save-dir", ""}, "option --save-dir needs a value (DIR)"},
        {{"--save-dir="}, "option --save-dir needs a value (DIR)"},
        {{"--network", "cable"}, "option --network takes none, mobile, wifi or auto, not \"cable\""},
        {{"--headless=yes"}, "option --headless takes no value"},
        {{"--frames", "5", "--frames", "6"}, "option --frames is given twice"},
        // Accepted and then ignored would be worse than refused.
        {{"--headless", "--frames", "5", "--screenshot", "a.png"},
         "option --screenshot needs a window and cannot be used with --headless"},
        {{"--screenshot", "a.png"}, "option --screenshot needs --frames too"},
        {{"--script", "s.json"}, "option --script works only with --headless"},
        {{"--replay", "r.rep"}, "option --replay works only with --headless"},
        // A replay brings its own input, scene, frames and network.
        {{"--headless", "--replay", "r.rep", "--script", "s.json"},
         "option --replay cannot be used with --script"},
        {{"--headless", "--scene", "Splash", "--replay", "r.rep"},
         "option --replay cannot be used with --scene"},
        {{"--headless", "--replay", "r.rep", "--frames", "9"},
         "option --replay cannot be used with --frames"},
        {{"--headless", "--replay", "r.rep", "--network", "none"},
         "option --replay cannot be used with --network"},
        {{"--headless", "--replay", "r.rep", "--record", "s.rep"},
         "option --replay cannot be used with --record"},
        {{"--record", ""}, "option --record needs a value (FILE)"},
        {{"--digest=yes"}, "option --digest takes no value"},
    };
    // The full message is compared, so a change of wording in the parser has to be made here too.
    // args[0] labels a failing row, which is why a row needs at least one argument.
    for (auto& [args, message] : cases) EXPECT_EQ(parseOptions(args).error, message) << args[0];
}

TEST(Options, TheUsageShowsEveryOptionOfTheTable) {
    std::string text = app::usage();
    for (auto& entry : app::optionTable()) {
        // Builds the start of a usage line: two spaces, the name and, if the option takes one, its
        // value. An entry "--frames" with value "N" is searched as "  --frames N ". The space
        // added in the search keeps a name from matching as the beginning of a longer one.
        std::string head =
            "  " + std::string(entry.name) + (entry.value.empty() ? "" : " " + std::string(entry.value));
        EXPECT_NE(text.find(head + " "), std::string::npos) << head;
    }
}

namespace {
// Joins the arguments to the program's path as one string, so a caller must put the spaces between
// them. Tests that declare a MenuRun called run hide this function in their scope.
int run(const std::string& args, std::string* out = nullptr) {
    std::string text;
    int status = testing_support::runCommand(testing_support::nanadayPath() + " " + args, text);
    // Replaces the caller's text, so the checks after a run see that run's output and nothing from
    // earlier ones.
    if (out) *out = text;
    return status;
}
}  // namespace

// Status 2 means the arguments, the script or the log could not be used, 1 that a run failed on an
// expectation or a scene, and 0 that it went through.
TEST(Program, ExitStatusAndMessages) {
    testing_support::TempDir dir;
    std::string save = " --save-dir " + dir.path.string();
    std::string out;
    EXPECT_EQ(run("--unknown", &out), 2);
    EXPECT_NE(out.find("Usage: nanaday"), std::string::npos);
    EXPECT_EQ(run("--frames nope", &out), 2);
    EXPECT_EQ(run("--headless --frames 1 --screenshot " + (dir.path / "shot.png").string(), &out), 2);
    EXPECT_NE(out.find("--screenshot needs a window"), std::string::npos) << out;
    // The refusal comes before any drawing, so no picture may be left behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "shot.png"));
    // The script does not exist either, but the message is about --headless: the options are
    // checked against one another before the file is read. With --headless added further down, the
    // same path gives "cannot be read".
    EXPECT_EQ(run("--script " + (dir.path / "none.json").string(), &out), 2);
    EXPECT_NE(out.find("--script works only with --headless"), std::string::npos) << out;
    EXPECT_EQ(run("--version", &out), 0);
    EXPECT_NE(out.find("nanaday "), std::string::npos);
    EXPECT_EQ(run("--headless --frames 5" + save + " --log " + (dir.path / "log.txt").string(), &out), 0);
    EXPECT_NE(out.find("Ran 5 frames"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "log.txt"));
    EXPECT_EQ(run("--headless --script " + (dir.path / "none.json").string() + save, &out), 2);
    EXPECT_NE(out.find("none.json: cannot be read"), std::string::npos);
    {
        // The unnamed streams are closed at the end of their statements, so the scripts are
        // complete on disk before the program reads them.
        std::ofstream(dir.path / "ok.json") << R"({"steps": [{"wait": 1}, {"expect": {"scene": "Splash"}}]})";
        std::ofstream(dir.path / "bad.json") << R"({"steps": [{"expect": {"scene": "GamePlay"}}]})";
        std::ofstream(dir.path / "unusable.json") << R"({"steps": [{"walk": {"object": 3, "to": "Goal"}}]})";
    }
    EXPECT_EQ(run("--headless --script " + (dir.path / "ok.json").string() + save, &out), 0);
    EXPECT_NE(out.find("2 steps, all held"), std::string::npos);
    // The script is well formed but its expectation does not hold, as the game is still in
    // "Splash": that is status 1. The next script has a number where a text belongs, so it is
    // refused with 2.
    EXPECT_EQ(run("--headless --script " + (dir.path / "bad.json").string() + save, &out), 1);
    EXPECT_NE(out.find("steps[0]: the scene is \"Splash\""), std::string::npos);
    EXPECT_EQ(run("--headless --script " + (dir.path / "unusable.json").string() + save, &out), 2);
    EXPECT_NE(out.find("unusable.json: steps[0]: walk.object: expected a non-empty text, got 3"),
              std::string::npos)
        << out;
    // A FIFO in place of a script is refused at once instead of waiting for a writer.
    ASSERT_EQ(mkfifo((dir.path / "fifo.json").c_str(), 0644), 0);
    EXPECT_EQ(run("--headless --script " + (dir.path / "fifo.json").string() + save, &out), 2);
    EXPECT_NE(out.find("fifo.json: is not a regular file"), std::string::npos) << out;
    // So is a log FIFO nobody reads, and the message says why.
    EXPECT_EQ(run("--headless --frames 1 --log " + (dir.path / "fifo.json").string() + save, &out), 2);
    EXPECT_NE(out.find("fifo.json\": it is a pipe nobody reads"), std::string::npos) << out;
    EXPECT_EQ(run("--headless --frames 1 --scene Nowhere" + save, &out), 1);
    EXPECT_NE(out.find("Cannot load scene \"Nowhere\""), std::string::npos);
}

namespace {

// A main-menu run that earns cash, says so in the log, then would play for a day.
struct MenuRun {
    // Must stay declared before log, whose initializer uses dir.path: members are initialized in
    // the order of their declaration.
    testing_support::TempDir dir;
    std::filesystem::path log = dir.path / "log.txt";
    std::vector<std::string> args;
    // stepsAfter is pasted as text into the JSON array after the press and the note, so it must be
    // one step or several separated by commas. The default waits for a scene that is never
    // reached, with a timeout of 86400 seconds, and so leaves the run going until a signal ends
    // it.
    explicit MenuRun(const std::string& stepsAfter = R"({"until": {"scene": "Nowhere"}, "timeout": 86400})") {
        std::ofstream(dir.path / "menu.json")
            << R"({"steps": [{"press": "UI/FreeCash"}, {"note": "cash earned"}, )" << stepsAfter << "]}";
        // The positions matter to the tests below: args[7] is the save folder, and the last two
        // entries are --log and its file. A new argument put in between would break them.
        args = {
            testing_support::nanadayPath(),    "--headless", "--scene",         "Main Menu", "--script",
            (dir.path / "menu.json").string(), "--save-dir", dir.path.string(), "--log",     log.string()};
    }
    // Reads the file anew at each call, so it can be polled while the game is still running.
    std::string saved() const { return readText(dir.path / "settings.json"); }
};

}  // namespace

TEST(Program, AStopSignalDuringAScriptEndsItAndWritesTheProgress) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        MenuRun run;
        pid_t pid = testing_support::spawn(run.args);
        // The note comes after the press in the script, so once it is in the log the cash has been
        // earned. A signal sent sooner could end the run with nothing to save.
        ASSERT_TRUE(testing_support::waitForText(run.log, "cash earned", 60)) << readText(run.log);
        kill(pid, signal);
        // The shell's convention for a signal: SIGINT is 2 and gives 130, SIGTERM is 15 and gives
        // 143.
        EXPECT_EQ(testing_support::waitExit(pid, 60), 128 + signal) << readText(run.log);
        EXPECT_NE(run.saved().find("\"Cash\": 300"), std::string::npos) << run.saved();
        EXPECT_NE(readText(run.log).find("steps, all held; stopped by a signal"), std::string::npos)
            << readText(run.log);
    }
}

TEST(Program, AClosedOutputPipeDoesNotEndTheGame) {
    MenuRun run(R"({"frames": 120})");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    close(pipeFds[0]);  // nobody reads: every write to the pipe fails
    // The read end is closed before this, so the child does not inherit a copy of it. With a
    // reader left open anywhere, the writes would succeed and the test would prove nothing.
    pid_t pid = testing_support::spawn(run.args, pipeFds[1], pipeFds[1]);
    close(pipeFds[1]);
    // By default SIGPIPE kills a process that writes to such a pipe, so status 0 shows that the
    // game outlived the failed write.
    EXPECT_EQ(testing_support::waitExit(pid, 120), 0) << readText(run.log);
    EXPECT_NE(run.saved().find("\"Cash\": 300"), std::string::npos);
    std::string log = readText(run.log);
    EXPECT_NE(
        log.find("[error] Standard error cannot be written (Broken pipe); the log no longer goes there"),
        std::string::npos)
        << log;
    // Press, note and frames: the script ran to its end after the stream was lost.
    EXPECT_NE(log.find("3 steps, all held"), std::string::npos) << log;
}

TEST(Program, ClosedStandardStreamsAreHeldByDevNull) {
    // Started with standard output and error closed, the game would hand their numbers to the
    // next files it opens (the save folder, progress being written), and log lines would land
    // there: they are put on /dev/null first.
    MenuRun run(R"({"press": "UI/Play"}, {"until": {"scene": "Nowhere"}, "timeout": 86400})");
    run.args.resize(run.args.size() - 2);  // no --log: nothing else takes the low numbers
    pid_t pid = testing_support::spawn(run.args, testing_support::kClosed, testing_support::kClosed);
    // The scene change writes the progress once the menu's loading is done.
    for (int i = 0; i < 6000 && run.saved().find("Cash") == std::string::npos; ++i) usleep(10000);
    // These links exist only while the process lives, so they are read before the kill. The wait
    // above lasts at most 6000 times 10 ms, about 60 seconds. With ec given, a link that cannot be
    // read yields an empty path and a failed comparison instead of an exception.
    for (int fd : {1, 2}) {
        std::error_code ec;
        auto target =
            std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec);
        EXPECT_EQ(target, std::filesystem::path("/dev/null")) << fd;
    }
    kill(pid, SIGTERM);
    EXPECT_EQ(testing_support::waitExit(pid, 60), 128 + SIGTERM);
    // With exceptions turned off, damaged JSON comes back as a discarded value, so stray log lines
    // in the file fail the test with its text shown.
    auto doc = nlohmann::json::parse(run.saved(), nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << run.saved();
    EXPECT_EQ(doc["values"]["Cash"], 300) << run.saved();
}

// Every write to /dev/full fails with "No space left on device", which stands in for a full disk
// without filling one.
TEST(Program, AFailingLogFileIsReportedOnceAndTheGamePlaysOn) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    testing_support::TempDir dir;
    std::string out;
    EXPECT_EQ(run("--headless --frames 30 --log /dev/full --save-dir " + dir.path.string(), &out), 0);
    size_t first = out.find("Cannot write the log file /dev/full: No space left on device");
    EXPECT_NE(first, std::string::npos) << out;
    // Starting one past the first hit finds a second report if there is one; thirty frames must
    // not repeat it.
    EXPECT_EQ(out.find("Cannot write the log file", first + 1), std::string::npos) << out;
    EXPECT_NE(out.find("Ran 30 frames"), std::string::npos) << out;
}

TEST(Program, ProgressThatCannotBeSavedGivesItsOwnExitStatus) {
    MenuRun run(R"({"frames": 10})");
    // The save folder is a file: nothing can be written there, whoever runs the game.
    std::ofstream(run.dir.path / "notafolder") << "x";
    // Replaces the value after --save-dir. The script and the log stay in the real folder, so
    // saving is what fails.
    run.args[7] = (run.dir.path / "notafolder").string();
    int errFd = ::open((run.dir.path / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = testing_support::spawn(run.args, -1, errFd);
    close(errFd);
    EXPECT_EQ(testing_support::waitExit(pid, 120), app::kExitUnsaved);
    std::string err = readText(run.dir.path / "err.txt");
    EXPECT_NE(err.find("[error] Progress of this run was not saved: the save folder " +
                       (run.dir.path / "notafolder").string() + " cannot be used: Not a directory"),
              std::string::npos)
        << err;
}

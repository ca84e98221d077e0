#pragma once
// Command-line options of nanaday. Every option is one row of optionTable(): its name, its value,
// its help text, where it can be used (anywhere, headless only, in a window only) and how its value
// is stored. The usage text is made from the same table, so a new option is one row here and one
// field in Options.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    std::string scene;           // empty: the first scene of the build list
    std::optional<long> frames;  // how many frames to run
    std::string saveDir;         // empty: the user's data directory
    std::string logFile;
    std::string script;                 // headless input script (app/Script.h)
    std::string screenshot;             // window: after --frames frames, save the picture as PNG
    std::string scenesDir;              // empty: the installed or source scenes folder
    std::string network = "auto";       // none, mobile, wifi or auto (ask the operating system)
    std::string audioOut;               // also render the run's sound mix into this WAV file
    bool uncapped = false;              // window: no vsync, no frame cap
    std::string antialiasing = "auto";  // window: on, off or auto
    std::string tour;                   // window: write the look-through tour's pictures into this folder
    std::string tourShots;              // with --tour: the shot list (empty: the scenes folder's tour.json)
    std::string record;                 // write a replay of the run (app/ReplayFile.h)
    std::string replay;                 // headless: play a replay file (app/Replay.h)
    bool digest = false;                // print the world's digest at the end (app/StateReport.h)
    std::string worldState;             // write the world's state at the end as text
    bool help = false;
    bool version = false;

    // The options given, in order (their names, "--frames"), for checks after parsing, and the
    // value given with each ("" for a flag).
    std::vector<std::string> given;
    std::vector<std::string> values;

    bool operator==(const Options&) const = default;
    bool has(std::string_view name) const;
    // The given options that need a window (empty when none).
    std::vector<std::string> windowOnly() const;
};

enum class OptionMode {
    Any,
    Headless,  // needs --headless
    Window,    // draws or reads the window: refused with --headless
};

struct OptionEntry {
    std::string_view name;   // "--frames"
    std::string_view value;  // the value's name in the usage ("N"); empty for a flag
    std::string_view help;   // the usage text; "\n" starts a continuation line
    OptionMode mode = OptionMode::Any;
    // Stores the value (empty for a flag); returns why it is unusable, or empty.
    std::string (*apply)(Options& options, const std::string& value) = nullptr;
    std::string_view needs = {};  // another option that must be given with this one
    std::string_view alias = {};  // a short spelling ("-h")
    // Options that cannot be given with this one, separated by spaces.
    std::string_view excludes = {};
};

const std::vector<OptionEntry>& optionTable();

struct ParseResult {
    Options options;
    std::string error;  // non-empty: print usage, exit 2
};

// "--name value" and "--name=value" both work; an option given twice, an unknown one, a missing or
// bad value and an option used where it does nothing are errors.
ParseResult parseOptions(const std::vector<std::string>& args);
std::string usage();

}  // namespace app

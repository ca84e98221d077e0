/*
 * Parses the command line from one table, which also supplies the help text. parseOptions() goes
 * through the arguments, finds each one's entry and lets the entry's function write into Options.
 * It notes the names as it goes, and a second pass checks them against each other and against the
 * mode. An empty error string means success throughout, and the first problem found ends the
 * parsing.
 */
#include "app/Options.h"

#include <algorithm>
#include <charconv>

namespace app {

namespace {

// Returns an empty string and sets out on success; on failure returns the message and leaves out
// alone. The whole text must be used up: "12x" stops at the x and is refused. So are an empty
// text, "+5" (from_chars takes no plus sign), "-5" and a number too large for long.
std::string wholeNumber(const std::string& option, const std::string& value, long& out) {
    long n = 0;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || p != value.data() + value.size() || n < 0)
        return "option " + option + " needs a whole number of at least 0, not \"" + value + "\"";
    out = n;
    return "";
}

// The order here is the order of the help text. An entry's function returns the reason for
// refusing a value, or an empty string once it has stored it. An entry whose value name is empty
// is a plain switch, and parseOptions() refuses a value for it.
const std::vector<OptionEntry> kOptions = {
    {"--headless", "", "run without a window (deterministic, 60 frames per second)", OptionMode::Any,
     [](Options& o, const std::string&) {
         o.headless = true;
         return std::string();
     }},
    {"--scene", "NAME", "start in scene NAME instead of the first scene of the build", OptionMode::Any,
     [](Options& o, const std::string& v) {
         o.scene = v;
         return std::string();
     }},
    {"--frames", "N", "run N frames, then exit (headless default 600; window: until closed)", OptionMode::Any,
     [](Options& o, const std::string& v) {
         // Parsed into a local first, so a refused value leaves o.frames as it was. 0 is accepted.
         long n = 0;
         std::string error = wholeNumber("--frames", v, n);
         if (error.empty()) o.frames = n;
         return error;
     }},
    {"--screenshot", "FILE", "window: save the last of the --frames frames as a PNG picture",
     OptionMode::Window,
     [](Options& o, const std::string& v) {
         o.screenshot = v;
         return std::string();
     },
     "--frames"},
    {"--save-dir", "DIR",
     "keep stored progress in DIR (default $XDG_DATA_HOME/nanaday\nor ~/.local/share/nanaday)",
     OptionMode::Any,
     [](Options& o, const std::string& v) {
         o.saveDir = v;
         return std::string();
     }},
    {"--scenes-dir", "DIR", "read scenes from DIR", OptionMode::Any,
     [](Options& o, const std::string& v) {
         o.scenesDir = v;
         return std::string();
     }},
    {"--log", "FILE", "also append the log to FILE", OptionMode::Any,
     [](Options& o, const std::string& v) {
         o.logFile = v;
         return std::string();
     }},
    {"--script", "FILE",
     "headless: play the input script FILE, then exit (0: every\nexpectation held, 1: one failed, 2: the "
     "script "
     "is unusable)",
     OptionMode::Headless,
     [](Options& o, const std::string& v) {
         o.script = v;
         return std::string();
     }},
    {"--network", "KIND",
     "network reachability the game sees: none, mobile, wifi or auto\n(auto: any network interface other "
     "than "
     "loopback that is up)",
     OptionMode::Any,
     [](Options& o, const std::string& v) {
         // Compared exactly, so "WiFi" is refused. A refused text is not stored.
         if (v != "none" && v != "mobile" && v != "wifi" && v != "auto")
             return "option --network takes none, mobile, wifi or auto, not \"" + v + "\"";
         o.network = v;
         return std::string();
     }},
    {"--audio-out", "FILE",
     "also render the run's sound mix into the WAV file FILE\n(48 kHz, 16-bit stereo; the same every "
     "time for a headless run)",
     OptionMode::Any,
     [](Options& o, const std::string& v) {
         o.audioOut = v;
         return std::string();
     }},
    {"--uncapped", "",
     "window: draw as many frames as the machine can (no vsync, no 60 Hz\ncap), to measure speed",
     OptionMode::Window,
     [](Options& o, const std::string&) {
         o.uncapped = true;
         return std::string();
     }},
    {"--antialiasing", "MODE",
     "window: edge smoothing on, off or auto (auto: on, except on a\nsoftware renderer, where it would cost "
     "half the frame rate)",
     OptionMode::Window,
     [](Options& o, const std::string& v) {
         if (v != "on" && v != "off" && v != "auto")
             return "option --antialiasing takes on, off or auto, not \"" + v + "\"";
         o.antialiasing = v;
         return std::string();
     }},
    {"--tour", "DIR",
     "window: write a picture of every screen and of moments in several\nlevels into DIR (the shots are "
     "listed in the scenes folder's\ntour.json), with shots.json describing them, then exit",
     OptionMode::Window,
     [](Options& o, const std::string& v) {
         o.tour = v;
         return std::string();
     }},
    {"--tour-shots", "FILE", "window, with --tour: take the shots listed in FILE instead", OptionMode::Window,
     [](Options& o, const std::string& v) {
         o.tourShots = v;
         return std::string();
     },
     "--tour"},
    {"--record", "FILE",
     "write a replay of the run to FILE: every frame's input and time,\nthe stored progress at the start "
     "(docs/replays.md)",
     OptionMode::Any,
     [](Options& o, const std::string& v) {
         o.record = v;
         return std::string();
     }},
    {"--replay",
     "FILE",
     "headless: play the replay FILE with its recorded frame times, then\nexit (0: it ended in the "
     "recorded state, 1: it did not, 2: the\nfile is unusable or from another version)",
     OptionMode::Headless,
     [](Options& o, const std::string& v) {
         o.replay = v;
         return std::string();
     },
     {},
     {},
     "--script --scene --frames --network --record"},
    {"--digest", "", "print the digest of the world's state at the end (\"World digest: ...\")",
     OptionMode::Any,
     [](Options& o, const std::string&) {
         o.digest = true;
         return std::string();
     }},
    {"--world-state", "FILE", "write the world's state at the end to FILE as text, with its digest",
     OptionMode::Any,
     [](Options& o, const std::string& v) {
         o.worldState = v;
         return std::string();
     }},
    {"--help",
     "",
     "show this text",
     OptionMode::Any,
     [](Options& o, const std::string&) {
         o.help = true;
         return std::string();
     },
     {},
     "-h"},
    {"--version", "", "show the version", OptionMode::Any,
     [](Options& o, const std::string&) {
         o.version = true;
         return std::string();
     }},
};

// Finds an entry by its name or its alias, or gives null. The check for an empty alias matters:
// without it an empty argument would match the first entry that has none. The pointer leads into
// the constant table, so it can be kept.
const OptionEntry* findOption(std::string_view name) {
    for (auto& entry : kOptions)
        if (entry.name == name || (!entry.alias.empty() && entry.alias == name)) return &entry;
    return nullptr;
}

}  // namespace

const std::vector<OptionEntry>& optionTable() {
    return kOptions;
}

bool Options::has(std::string_view name) const {
    // Compares with the table's names, since parseOptions() stores those in given even when an
    // alias was typed.
    return std::find(given.begin(), given.end(), name) != given.end();
}

std::vector<std::string> Options::windowOnly() const {
    std::vector<std::string> out;
    for (auto& name : given)
        if (auto* entry = findOption(name); entry && entry->mode == OptionMode::Window) out.push_back(name);
    return out;
}

std::string usage() {
    constexpr size_t kColumn = 21;  // where the help text starts
    std::string out = "Usage: nanaday [options]\n";
    for (auto& entry : kOptions) {
        std::string head = "  " + std::string(entry.name);
        if (!entry.value.empty()) head += " " + std::string(entry.value);
        // A short head is padded to the column; one of 20 characters or more gets a single space.
        // "  --scene NAME" has 14 characters and gets 7 spaces, while "  --antialiasing MODE" has
        // 21, so its help starts one place further right.
        out += head + std::string(head.size() < kColumn - 1 ? kColumn - head.size() : 1, ' ');
        // Line breaks inside a help text are followed by 21 spaces, which keeps its further lines
        // under the first.
        for (char c : entry.help) out += c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, c);
        out += "\n";
    }
    return out;
}

ParseResult parseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    // Returns a copy of the result so far, so on a refusal the options read before it are still
    // filled in beside the error.
    auto refuse = [&r](std::string why) {
        r.error = std::move(why);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Splits at the first equals sign, and only for names that begin with two dashes:
        // "--log=a=b" becomes "--log" with the value "a=b".
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionEntry* entry = findOption(name);
        if (!entry) return refuse("unknown option \"" + args[i] + "\"");
        // Tested by the entry's name rather than the typed text, so an option and its alias count
        // as the same one given twice.
        if (r.options.has(entry->name))
            return refuse("option " + std::string(entry->name) + " is given twice");
        if (entry->value.empty()) {
            if (value) return refuse("option " + std::string(entry->name) + " takes no value");
        } else if (!value) {
            // A following argument that begins with two dashes is taken for the next option, not
            // for the value. A value that really begins that way can be given as "--scene=--name".
            // One dash passes here, so "--frames -5" goes on to be refused by wholeNumber().
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                return refuse("option " + std::string(entry->name) + " needs a value (" +
                              std::string(entry->value) + ")");
            // Moves i past the value, so the loop does not read it as an option.
            value = args[++i];
        }
        // Catches "--scene=" and an empty argument after the name, which both got past the test
        // for a missing value.
        if (!entry->value.empty() && value->empty())
            return refuse("option " + std::string(entry->name) + " needs a value (" +
                          std::string(entry->value) + ")");
        if (std::string why = entry->apply(r.options, value.value_or("")); !why.empty()) return refuse(why);
        // given and values grow together, so the same index in both belongs to one option.
        r.options.given.emplace_back(entry->name);
        r.options.values.push_back(value.value_or(""));
    }
    // Options that would be accepted and then do nothing are refused.
    for (auto& name : r.options.given) {
        // The lookup cannot be null here, because given holds names copied from the table.
        const OptionEntry& entry = *findOption(name);
        if (entry.mode == OptionMode::Headless && !r.options.headless)
            return refuse("option " + name + " works only with --headless");
        if (entry.mode == OptionMode::Window && r.options.headless)
            return refuse("option " + name + " needs a window and cannot be used with --headless");
        if (!entry.needs.empty() && !r.options.has(entry.needs))
            return refuse("option " + name + " needs " + std::string(entry.needs) + " too");
        // Takes the space-separated names one at a time. With "--script --scene", other is the
        // first 8 characters and 9 are removed, the space included. For the last name no space is
        // found, so other is all 7 characters left, and min() keeps the removal from running past
        // the end.
        for (std::string_view rest = entry.excludes; !rest.empty();) {
            std::string_view other = rest.substr(0, rest.find(' '));
            rest.remove_prefix(std::min(rest.size(), other.size() + 1));
            if (r.options.has(other))
                return refuse("option " + name + " cannot be used with " + std::string(other));
        }
    }
    return r;
}

}  // namespace app

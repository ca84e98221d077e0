#pragma once
// Command-line options of nanaday.

#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    std::string scene;            // empty: the first scene of the build list
    std::optional<long> frames;   // headless: how many frames to run
    std::string saveDir;          // empty: the user's data directory
    std::string logFile;
    std::string script;           // headless input script (app/Script.h)
    std::string screenshot;       // window: after --frames frames, save the picture as PNG
    std::string scenesDir;        // empty: the installed or source scenes folder
    std::string network = "auto"; // none, mobile, wifi or auto (ask the operating system)
    bool help = false;
    bool version = false;
};

struct ParseResult {
    Options options;
    std::string error;  // non-empty: print usage, exit 2
};

ParseResult parseOptions(const std::vector<std::string>& args);
std::string usage();

}  // namespace app

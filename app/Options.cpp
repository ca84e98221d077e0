#include "app/Options.h"

#include <charconv>

namespace app {

std::string usage() {
    return "Usage: nanaday [options]\n"
           "  --headless         run without a window (deterministic, 60 frames per second)\n"
           "  --scene NAME       start in scene NAME instead of the first scene of the build\n"
           "  --frames N         run N frames, then exit (headless default 600; window: until closed)\n"
           "  --screenshot FILE  window: save the last of the --frames frames as a PNG picture\n"
           "  --save-dir DIR     keep stored progress in DIR (default $XDG_DATA_HOME/nanaday\n"
           "                     or ~/.local/share/nanaday)\n"
           "  --scenes-dir DIR   read scenes from DIR\n"
           "  --log FILE         also append the log to FILE\n"
           "  --script FILE      headless: play the input script FILE, then exit (0: every\n"
           "                     expectation held, 1: one failed)\n"
           "  --network KIND     network reachability the game sees: none, mobile, wifi or auto\n"
           "                     (auto: any network interface other than loopback that is up)\n"
           "  --help             show this text\n"
           "  --version          show the version\n";
}

ParseResult parseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    auto needValue = [&](size_t& i, const std::string& opt, std::string& out) {
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            r.error = "option " + opt + " needs a value";
            return false;
        }
        out = args[++i];
        return true;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value;
        if (a == "--headless") {
            r.options.headless = true;
        } else if (a == "--help" || a == "-h") {
            r.options.help = true;
        } else if (a == "--version") {
            r.options.version = true;
        } else if (a == "--scene") {
            if (!needValue(i, a, r.options.scene)) return r;
        } else if (a == "--save-dir") {
            if (!needValue(i, a, r.options.saveDir)) return r;
        } else if (a == "--scenes-dir") {
            if (!needValue(i, a, r.options.scenesDir)) return r;
        } else if (a == "--screenshot") {
            if (!needValue(i, a, r.options.screenshot)) return r;
        } else if (a == "--script") {
            if (!needValue(i, a, r.options.script)) return r;
        } else if (a == "--log") {
            if (!needValue(i, a, r.options.logFile)) return r;
        } else if (a == "--network") {
            if (!needValue(i, a, value)) return r;
            if (value != "none" && value != "mobile" && value != "wifi" && value != "auto") {
                r.error = "option --network takes none, mobile, wifi or auto, not \"" + value + "\"";
                return r;
            }
            r.options.network = value;
        } else if (a == "--frames") {
            if (!needValue(i, a, value)) return r;
            long n = 0;
            auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || p != value.data() + value.size() || n < 0) {
                r.error = "option --frames needs a whole number of at least 0, not \"" + value + "\"";
                return r;
            }
            r.options.frames = n;
        } else {
            r.error = "unknown option \"" + a + "\"";
            return r;
        }
    }
    return r;
}

}  // namespace app

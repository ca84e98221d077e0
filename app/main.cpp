/*
 * Takes the program from its command line to an exit status. Options are parsed first, and a parse
 * error, help or the version ends the run before the signals and the log file are set up.
 * Otherwise control goes to the desktop or the headless run, and main turns an escaping standard
 * exception into status 1.
 */
#include <cerrno>
#include <cstring>
#include <iostream>

#include "app/Options.h"
#ifndef NANADAY_NO_WINDOW
#include "app/Desktop.h"
#endif
#include "app/Runner.h"
#include "platform/Log.h"

namespace {

int run(int argc, char** argv) {
    app::guardStandardStreams();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    app::ParseResult parsed = app::parseOptions(args);
    if (!parsed.error.empty()) {
        std::cerr << "nanaday: " << parsed.error << "\n" << app::usage();
        return 2;
    }
    const app::Options& o = parsed.options;
    if (o.help) {
        std::cout << app::usage();
        return 0;
    }
    if (o.version) {
        std::cout << "nanaday " << NANADAY_VERSION << "\n";
        return 0;
    }
    app::installProcessSignals();
    if (!o.logFile.empty() && !engine::Log::setFile(o.logFile)) {
        // Copied before the stream writes below, which may change errno.
        int err = errno;  // from the open in setFile
        std::cerr << "nanaday: cannot open log file \"" << o.logFile
                  << "\": " << (err == ENXIO ? "it is a pipe nobody reads" : std::strerror(err)) << "\n"
                  << app::usage();
        return 2;
    }
    std::filesystem::path exe = app::executablePath(argc > 0 ? argv[0] : nullptr);
#ifndef NANADAY_NO_WINDOW
    if (!o.headless) {
        int status = app::runDesktop(o, exe);
        // Status 3 is the one result that goes on to the headless run; the others end the program
        // here.
        if (status != 3) return app::exitStatus(status);
        // An option that needs a window rules out the fallback: the first such option is named and
        // the run fails.
        if (auto needs = o.windowOnly(); !needs.empty()) {
            engine::Log::error("No window could be opened, and " + needs.front() + " needs one");
            return 1;
        }
        engine::Log::info("Running headless instead.");
    }
#endif
    return app::exitStatus(app::runHeadless(o, exe));
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever escapes still ends the run in order: the world's destructor has written the
    // progress on the way out.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        engine::Log::error(std::string("nanaday stopped on an unexpected error: ") + e.what());
        return 1;
    }
}

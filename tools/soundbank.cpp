// soundbank [OUT_DIR]: synthesises the game's sound bank, prints each sound's length and levels,
// and with OUT_DIR writes every sound there as a WAV file to listen to.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/audio/SoundBank.h"

int main(int argc, char** argv) {
    // Asking for help is a success and exits 0, while a surplus argument exits 2; "soundbank
    // --help x" counts as the latter.
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))) {
        std::fprintf(stderr, "Usage: soundbank [OUT_DIR]\n");
        return argc > 2 ? 2 : 0;
    }
    app::audio::SoundBank bank;
    std::filesystem::path out = argc == 2 ? argv[1] : "";
    if (!out.empty()) {
        // The error_code overload reports failure through ec instead of throwing, and a directory
        // that already exists is no failure.
        std::error_code ec;
        std::filesystem::create_directories(out, ec);
        if (ec) {
            std::fprintf(stderr, "soundbank: cannot make %s: %s\n", out.string().c_str(),
                         ec.message().c_str());
            return 1;
        }
    }
    // Amplitude to decibels, with 1.0 as 0 dB: 0.5 gives about -6.0. Silence gets a floor of -120,
    // because log10(0) would be minus infinity.
    auto db = [](float v) { return v > 0 ? 20.0f * std::log10(v) : -120.0f; };
    std::printf("%-14s %8s %3s %9s %9s %5s %8s\n", "sound", "seconds", "ch", "peak dB", "rms dB", "loop",
                "made in");
    for (const auto& name : bank.names()) {
        // Dereferenced without a test, so find must succeed for each name the bank lists.
        const auto& s = *bank.find(name);
        std::printf("%-14s %8.3f %3d %9.1f %9.1f %5s %5.1f ms\n", name.c_str(), s.length(), s.channels,
                    db(app::audio::peak(s)), db(app::audio::rms(s)), bank.isLoop(name) ? "yes" : "",
                    bank.secondsToMake(name) * 1000);
        std::string error;
        // The sound's row is already printed at this point; the first failed write ends the run
        // before the summary line.
        if (!out.empty() && !app::audio::writeWav(out / (name + ".wav"), s, error)) {
            std::fprintf(stderr, "soundbank: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("%zu sounds synthesised in %.0f ms; hash %016llx\n", bank.names().size(),
                bank.buildSeconds() * 1000, static_cast<unsigned long long>(bank.hash()));
    return 0;
}

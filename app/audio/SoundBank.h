#pragma once
// The sound bank: every sound of the game, synthesised once at start-up from the recipes
// (Effects.cpp, Music.cpp), plus WAV files that clip assets name. Sounds never change or move
// once made, so the mixer may read them from the audio thread.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/audio/Synth.h"
#include "platform/DataFile.h"

namespace engine {
struct SoundClip;
}

namespace app::audio {

class SoundBank {
public:
    // Threads that make the sounds side by side (the calling one among them), at most one a core.
    static constexpr unsigned kMaxThreads = 4;

    // Synthesises every recipe.
    SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // A synthesised sound by recipe name; null when there is none.
    const Sound* find(const std::string& name) const;
    bool isLoop(const std::string& name) const;
    double secondsToMake(const std::string& name) const;
    std::vector<std::string> names() const;
    // The sound a clip asset stands for: its recipe, or its WAV file under `clipDir` (read once;
    // a file that cannot be read warns once and stays silent). Null for a silent clip.
    const Sound* forClip(const engine::SoundClip& clip, const std::filesystem::path& clipDir);

    // A hash of every sample of every synthesised sound, in name order.
    uint64_t hash() const;
    // Seconds the synthesis took.
    double buildSeconds() const { return buildSeconds_; }

private:
    struct Entry {
        Sound sound;
        bool loop = false;
        double seconds = 0;  // to make
    };
    std::map<std::string, Entry> sounds_;
    std::map<std::string, std::unique_ptr<Sound>> files_;  // by path; null when unreadable
    std::set<std::string> missing_;                        // recipes named but not there, warned once
    double buildSeconds_ = 0;
};

// ---- WAV files: 16-bit PCM or 32-bit float, one or two channels
// Reads a WAV file at kSampleRate (other rates are refused). False with a message on error. Only
// a regular file of at most 64 MB is read (a FIFO or a device never blocks or floods the game).
bool readWav(const std::filesystem::path& path, Sound& out, std::string& error);

// Writes 16-bit stereo WAV progressively; the header is completed when closed.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    bool open(const std::filesystem::path& path, std::string& error);
    // Interleaved stereo frames in -1 .. 1 (clipped).
    void write(const float* frames, size_t count);
    bool close();
    bool isOpen() const { return file_ != nullptr; }
    size_t framesWritten() const { return frames_; }

private:
    engine::OutputFile file_;
    size_t frames_ = 0;
    bool failed_ = false;
    std::vector<int16_t> buffer_;
};

// Writes one sound as a 16-bit WAV (one or two channels).
bool writeWav(const std::filesystem::path& path, const Sound& sound, std::string& error);

}  // namespace app::audio

/*
 * Synthesises every recipe when the bank is made, spread over several threads, and then hands out
 * sounds by name or by clip. Clips that name a file are read from WAV on first use and kept. The
 * pointers handed out lead into the bank's own storage, so it must outlive whatever plays them.
 * forClip() changes the bank's records without a lock, so calls to it must not overlap. The rest
 * reads and writes WAV files, with one shared header layout for whole sounds and for streamed
 * output.
 */
#include "app/audio/SoundBank.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <thread>

#include "app/audio/Recipes.h"
#include "platform/Audio.h"
#include "platform/Log.h"

namespace app::audio {

SoundBank::SoundBank() {
    auto t0 = std::chrono::steady_clock::now();
    // The music first: it takes most of the time, so the threads start on the longest work.
    std::vector<const Recipe*> recipes;
    for (const auto* list : {&musicRecipes(), &effectRecipes()})
        for (const Recipe& r : *list) recipes.push_back(&r);
    // Each recipe is a pure function of its own seed, so making them side by side, in whatever
    // order the threads take them, gives the same bank.
    std::vector<Entry> made(recipes.size());
    // fetch_add gives each index to exactly one thread, and each thread writes only its own slot
    // of a vector that is already full size, so no lock is needed.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < recipes.size();) {
            auto t = std::chrono::steady_clock::now();
            made[i] = Entry{recipes[i]->make(), recipes[i]->loop,
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count()};
        }
    };
    std::vector<std::thread> helpers;
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    // hardware_concurrency() may return 0 when the number is not known.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The calling thread works too, so one helper fewer is started: with a limit of four, three
    // helpers.
    for (unsigned i = 0; i + 1 < std::min(cores, kMaxThreads); ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no thread to be had: this one makes the rest
        }
    }
#endif
    // Without helpers, as in a web build that has no threads, this call makes the whole bank.
    work();
    // The results may be read only after the joins; until then a helper can still be writing its
    // slot.
    for (auto& h : helpers) h.join();
    // Filled by one thread in list order, so if two recipes share a name the later one replaces
    // the earlier.
    for (size_t i = 0; i < recipes.size(); ++i) sounds_[recipes[i]->name] = std::move(made[i]);
    buildSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

const Sound* SoundBank::find(const std::string& name) const {
    auto it = sounds_.find(name);
    return it == sounds_.end() ? nullptr : &it->second.sound;
}

double SoundBank::secondsToMake(const std::string& name) const {
    auto it = sounds_.find(name);
    return it == sounds_.end() ? 0 : it->second.seconds;
}

// Comes from the recipe's flag, not from the samples. An unknown name counts as not looping.
bool SoundBank::isLoop(const std::string& name) const {
    auto it = sounds_.find(name);
    return it != sounds_.end() && it->second.loop;
}

std::vector<std::string> SoundBank::names() const {
    std::vector<std::string> out;
    for (const auto& [name, e] : sounds_) out.push_back(name);
    return out;
}

// A clip's synth name wins over its file. Null means the clip is silent: it names nothing, or its
// sound is unknown or could not be read.
const Sound* SoundBank::forClip(const engine::SoundClip& clip, const std::filesystem::path& clipDir) {
    if (!clip.synth.empty()) {
        const Sound* s = find(clip.synth);
        // insert() reports true only the first time a name goes in, so a missing sound is warned
        // about once.
        if (!s && missing_.insert(clip.synth).second)
            engine::Log::warning("Clip \"" + clip.name + "\" names the sound \"" + clip.synth +
                                 "\", which the sound bank does not have; it stays silent");
        return s;
    }
    if (clip.file.empty()) return nullptr;
    std::filesystem::path path = clipDir / clip.file;
    // Different spellings of a path, such as "a/../b.wav" and "b.wav", share one entry. This works
    // on the text alone and does not touch the disk.
    std::string key = path.lexically_normal().string();
    auto it = files_.find(key);
    // The entry may be null: a file that failed once is neither read nor warned about again.
    if (it != files_.end()) return it->second.get();
    auto sound = std::make_unique<Sound>();
    std::string error;
    if (!readWav(path, *sound, error)) {
        engine::Log::warning("Clip \"" + clip.name + "\": " + error + "; it stays silent");
        sound.reset();
    }
    return (files_[key] = std::move(sound)).get();
}

// Covers the synthesised sounds only, not files read for clips, loop flags or build times. The
// samples are taken as raw bits, so even the smallest change in one counts, and the channel count
// keeps mono and stereo with equal samples apart.
uint64_t SoundBank::hash() const {
    uint64_t h = 1469598103934665603ULL;  // FNV-1a over names and sample bits
    auto mix = [&h](const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
    };
    for (const auto& [name, e] : sounds_) {
        mix(name.data(), name.size());
        mix(&e.sound.channels, sizeof e.sound.channels);
        mix(e.sound.samples.data(), e.sound.samples.size() * sizeof(float));
    }
    return h;
}

// ---- WAV

namespace {
// Built byte by byte, so it works at any alignment and on any byte order: 44 AC 00 00 in hex gives
// 44100.
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v), p[1] = static_cast<unsigned char>(v >> 8);
}

// Fills the 44 bytes before the samples. The size at offset 4 leaves out the first 8 bytes of the
// file, hence 36 plus the data. For stereo at 48 kHz the byte rate is 48000 * 2 * 2 = 192000.
void header(unsigned char* h, int channels, uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, uint16_t(channels));
    put32(h + 24, kSampleRate);
    put32(h + 28, uint32_t(kSampleRate * channels * 2));
    put16(h + 32, uint16_t(channels * 2));
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

// Clamps first, as a value beyond 1 would not fit 16 bits. Full scale is 32767 both ways, so
// -32768 is not written.
int16_t toPcm(float v) {
    float c = std::max(-1.0f, std::min(1.0f, v));
    return int16_t(std::lrint(c * 32767.0f));
}
}  // namespace

// Walks the chunks until it meets the sound data. The format chunk has to come first; without it
// the channel count is still 0 and the data is refused. On failure `error` says why, and `out` may
// already have been cleared.
bool readWav(const std::filesystem::path& path, Sound& out, std::string& error) {
    auto text = engine::readDataFile(path, engine::limits::kSceneFileBytes, error);
    if (!text) return false;
    const auto* d = reinterpret_cast<const unsigned char*>(text->data());
    const size_t n = text->size();
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
        error = path.string() + " is not a WAV file";
        return false;
    }
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t pos = 12;
    while (pos + 8 <= n) {
        uint32_t size = le32(&d[pos + 4]);
        size_t body = pos + 8;
        // A chunk that claims more than the file holds is cut to what is there, so a truncated
        // recording still plays up to its end. The loop condition keeps body within n, so the
        // subtraction cannot wrap.
        if (size > n - body) size = uint32_t(n - body);
        if (std::memcmp(&d[pos], "fmt ", 4) == 0 && size >= 16) {
            format = le16(&d[body]);
            channels = le16(&d[body + 2]);
            rate = le32(&d[body + 4]);
            bits = le16(&d[body + 14]);
        } else if (std::memcmp(&d[pos], "data", 4) == 0) {
            if (channels < 1 || channels > 2) {
                error = path.string() + ": only one or two channels are read";
                return false;
            }
            if (rate != uint32_t(kSampleRate)) {
                error = path.string() + ": the sample rate is " + std::to_string(rate) + " Hz, not " +
                        std::to_string(kSampleRate);
                return false;
            }
            out.channels = channels;
            out.samples.clear();
            if (format == 1 && bits == 16) {
                for (size_t i = 0; i + 1 < size; i += 2)
                    out.samples.push_back(float(int16_t(le16(&d[body + i]))) / 32768.0f);
            } else if (format == 3 && bits == 32) {
                for (size_t i = 0; i + 3 < size; i += 4) {
                    uint32_t u = le32(&d[body + i]);
                    float v;
                    std::memcpy(&v, &u, 4);
                    // One infinite or NaN sample would spread through everything mixed with it, so
                    // it becomes silence.
                    out.samples.push_back(std::isfinite(v) ? v : 0.0f);
                }
            } else {
                error = path.string() + ": only 16-bit PCM and 32-bit float samples are read";
                return false;
            }
            // Drops an incomplete last frame: five stereo samples become four.
            out.samples.resize(out.samples.size() / size_t(channels) * size_t(channels));
            return true;
        }
        // Chunks are padded to an even length, so one of 5 bytes takes up 6.
        pos = body + size + (size & 1);
    }
    error = path.string() + " has no sound data";
    return false;
}

// Completes the header even if the caller never closed the file, but the result is lost; call
// close() to learn of a failure.
WavWriter::~WavWriter() {
    close();
}

// The length is not known yet, so a header with zero data bytes holds the place until close()
// rewrites it. If that first write fails, open() still returns true and close() reports it.
bool WavWriter::open(const std::filesystem::path& path, std::string& error) {
    close();
    file_ = engine::openOutputFile(path, error);
    if (!file_) return false;
    unsigned char h[44];
    header(h, 2, 0);
    failed_ = std::fwrite(h, 1, 44, file_.get()) != 44;
    frames_ = 0;
    return true;
}

// Takes interleaved stereo, two samples per frame. After a failed write, later calls do nothing.
void WavWriter::write(const float* frames, size_t count) {
    if (!file_ || failed_) return;
    buffer_.resize(count * 2);
    for (size_t i = 0; i < count * 2; ++i) buffer_[i] = toPcm(frames[i]);
    // Samples are little-endian in the file, as on every machine we build for.
    if (std::fwrite(buffer_.data(), sizeof(int16_t), count * 2, file_.get()) != count * 2) failed_ = true;
    frames_ += count;
}

// Closing again repeats the first result. A frame takes 4 bytes, two channels of 16 bits.
bool WavWriter::close() {
    if (!file_) return !failed_;
    uint64_t bytes = uint64_t(frames_) * 4;
    // The header stores 36 more than this in 32 bits, so the limit leaves room for it.
    if (bytes > 0xFFFFFFFFull - 36)
        bytes = 0xFFFFFFFFull - 36;  // past 4 GB the header can only say "at least"
    unsigned char h[44];
    header(h, 2, uint32_t(bytes));
    bool ok =
        !failed_ && std::fseek(file_.get(), 0, SEEK_SET) == 0 && std::fwrite(h, 1, 44, file_.get()) == 44;
    // fclose comes first in the expression so that it runs even after a failure. It also flushes
    // the last buffered data, so its own result counts.
    ok = std::fclose(file_.release()) == 0 && ok;
    failed_ = !ok;
    return ok;
}

bool writeWav(const std::filesystem::path& path, const Sound& sound, std::string& error) {
    engine::OutputFile out = engine::openOutputFile(path, error);
    if (!out) return false;
    // From here the file must be closed by hand, so there is no early return before fclose.
    std::FILE* f = out.release();
    std::vector<int16_t> pcm(sound.samples.size());
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = toPcm(sound.samples[i]);
    unsigned char h[44];
    header(h, sound.channels, uint32_t(pcm.size() * 2));
    bool ok = std::fwrite(h, 1, 44, f) == 44 && std::fwrite(pcm.data(), 2, pcm.size(), f) == pcm.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) error = "cannot write " + path.string();
    return ok;
}

}  // namespace app::audio

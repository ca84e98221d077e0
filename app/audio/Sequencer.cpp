/*
 * Turns the text lines of a Song into a finished sound. Each track is parsed into steps whose
 * index gives their time; the notes, cached so that equal ones are synthesised once, are mixed
 * into a stereo dry buffer and a mono reverb send. Reverb, high-pass, rounding and level then run
 * over the whole mix, in that order. A half-rate song passes through render() twice: the outer
 * call runs the inner one at half the rate, then upsamples the result and sets its level.
 */
#include "app/audio/Sequencer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>

#include "app/audio/Synth.h"

namespace app::audio {

namespace {

// One token gives exactly one step, even when it makes no sound, because a step's position in the
// list is its time.
struct Step {
    std::vector<float> notes;  // midi; empty for a drum hit
    bool hit = false, hold = false, rest = false;
    float velocity = 1;
};

// "C4" -> 60, "F#3" -> 54, "Bb2" -> 46; -1 when it is not a note.
float parseNote(const std::string& t) {
    // The lowest readable note, "Cb0", is 11, so -1 cannot be mistaken for a pitch. Accidentals
    // may cross the octave: "B#3" gives 12 * 4 + 12 = 60, the same as "C4".
    if (t.empty()) return -1;
    // Semitones above C, where the octave number changes; that is why A and B, first in the table,
    // have the highest values.
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char c = t[0];
    if (c < 'A' || c > 'G') return -1;
    int n = base[c - 'A'];
    size_t i = 1;
    if (i < t.size() && t[i] == '#')
        n++, i++;
    else if (i < t.size() && t[i] == 'b')
        n--, i++;
    if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i]))) return -1;
    int octave = t[i] - '0';
    return float(12 * (octave + 1) + n);
}

std::vector<Step> parse(const std::string& line) {
    std::vector<Step> steps;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '|')) ++i;
        if (i >= line.size()) break;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '|') ++j;
        std::string tok = line.substr(i, j - i);
        i = j;
        Step s;
        // The accent is taken off before the token is read, so it works on notes, chords and hits
        // alike: "x<" becomes a hit at 0.6.
        if (!tok.empty() && (tok.back() == '<' || tok.back() == '!')) {
            s.velocity = tok.back() == '<' ? 0.6f : 1.25f;
            tok.pop_back();
        }
        if (tok == "-") {
            s.hold = true;
        } else if (tok == ".") {
            s.rest = true;
        } else if (tok == "x") {
            s.hit = true;
        } else {
            size_t k = 0;
            // The last part sets k to one past the size, which ends the loop. A trailing '+' only
            // yields an empty part, which parseNote turns down.
            while (k <= tok.size()) {
                size_t plus = tok.find('+', k);
                if (plus == std::string::npos) plus = tok.size();
                float m = parseNote(tok.substr(k, plus - k));
                if (m >= 0) s.notes.push_back(m);
                k = plus + 1;
            }
            // An unreadable token still takes up its step as a rest, so the steps after it keep
            // their time.
            if (s.notes.empty()) s.rest = true;
        }
        steps.push_back(std::move(s));
    }
    return steps;
}

bool isDrum(Instrument i) {
    return i == Instrument::Kick || i == Instrument::Shaker || i == Instrument::Rim || i == Instrument::Clap;
}

// Identical notes are rendered once.
class NoteCache {
public:
    // The note is made from the rounded length and velocity that form the key, not from the raw
    // ones, so the result does not depend on which request came first: 0.42 becomes 8 / 20 = 0.4.
    // Drums get up to four variants, picked by the seed; pitched notes share one. The returned
    // reference stays valid because a std::map does not move its entries. The sample rate is not
    // in the key, as each render() has its own cache.
    const Sound& get(Instrument inst, float midi, float gate, float vel, uint64_t seed) {
        int gateMs = int(gate * 1000 + 0.5f), v = int(vel * 20 + 0.5f);
        auto key = std::make_tuple(int(inst), int(midi * 4), gateMs, v, isDrum(inst) ? seed % 4 : 0);
        auto it = cache_.find(key);
        if (it == cache_.end())
            it = cache_
                     .emplace(key, renderNote(inst, midi, float(gateMs) / 1000, float(v) / 20,
                                              7 + std::get<4>(key)))
                     .first;
        return it->second;
    }

private:
    std::map<std::tuple<int, int, int, int, uint64_t>, Sound> cache_;
};

}  // namespace

Sound render(const Song& song) {
    // The inner call has halfRate off and runs at the lower rate, so it cannot come back into this
    // branch.
    if (song.halfRate && synthRate() == kSampleRate) {
        Sound half;
        {
            SynthRateScope scope(kSampleRate / 2);
            Song s = song;
            s.halfRate = false;
            half = render(s);
        }
        Sound full = upsample2(half, song.loop);
        normalize(full, song.peakDb);
        return full;
    }
    float beatSeconds = 60.0f / song.bpm;
    float bodySeconds = song.beats * beatSeconds;
    float total = bodySeconds + (song.loop ? 0 : song.tailSeconds);
    Sound dry(2, toFrames(total));
    Sound send(1, dry.frames());
    NoteCache cache;
    Rng human(song.seed);
    for (const Track& tr : song.tracks) {
        auto steps = parse(tr.steps);
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            if (s.rest || s.hold || (!s.hit && s.notes.empty())) continue;
            // Counts the step itself and the holds right after it, so "C5 - - -" gives 4. The
            // count stops at the end of the line and does not wrap round a loop.
            size_t held = 1;
            while (i + held < steps.size() && steps[i + held].hold) ++held;
            float beat = float(i) * tr.stepBeats;
            // Swing: eighths that fall between beats come late.
            float eighth = beat * 2;
            // Finer steps between two eighths are not delayed: with quarter-beat steps, step 1 is
            // at eighth 0.5 and stays, step 2 is at eighth 1 and moves.
            if (song.swing > 0 && std::abs(eighth - std::round(eighth)) < 1e-3f &&
                int(std::round(eighth)) % 2 == 1)
                beat += song.swing * 0.5f;
            float at = beat * beatSeconds + human.range(-0.004f, 0.004f);
            float gate = float(held) * tr.stepBeats * beatSeconds * tr.gateScale;
            float vel = std::clamp(tr.velocity * s.velocity, 0.0f, 1.0f);
            float gain = tr.gain * human.range(0.92f, 1.0f);
            // The random shift can put the first step before zero, and a frame index cannot be
            // negative.
            size_t frame = toFrames(std::max(at, 0.0f));
            // The dry mix gets the track's pan, while the mono send gets the note centred and
            // scaled by the reverb amount. One seed is drawn per note even if the cache does not
            // use it.
            auto add = [&](float midi) {
                const Sound& note = cache.get(tr.instrument, midi, gate, vel, human.next());
                mixInto(dry, note, frame, gain, tr.pan, song.loop);
                if (tr.reverb > 0) mixInto(send, note, frame, gain * tr.reverb, 0, song.loop);
            };
            if (s.hit)
                add(60);
            else
                for (float m : s.notes) add(m);
        }
    }
    // The reverb; a loop first hears its own last seconds so the tail runs over the seam.
    Reverb verb(song.reverbSize, song.reverbDecay, song.reverbDamping);
    size_t n = dry.frames();
    if (song.loop) {
        // A loop shorter than three seconds is heard once in full.
        size_t warm = std::min(n, toFrames(3.0f));
        verb.process(send.samples.data() + (n - warm), nullptr, warm);
    }
    verb.process(send.samples.data(), dry.samples.data(), n);
    // Nothing below hearing: a 20 Hz high-pass (a loop's filter first hears its own end, so the
    // seam stays whole).
    OnePole dl, dr;
    dl.setLowpass(20);
    dr.setLowpass(20);
    if (song.loop)
        for (size_t i = n - std::min(n, toFrames(2.0f)); i < n; ++i)
            dl.lowpass(dry.samples[2 * i]), dr.lowpass(dry.samples[2 * i + 1]);
    for (size_t i = 0; i < n; ++i) {
        dry.samples[2 * i] = dl.highpass(dry.samples[2 * i]);
        dry.samples[2 * i + 1] = dr.highpass(dry.samples[2 * i + 1]);
    }
    // Warmth: the very top is rolled off, and the rare peaks are rounded (a cubic that bends the
    // loudest moments by at most 1.4 dB).
    float p = peak(dry);
    // The loudest sample is brought to 1 first, so the curve below bends every song alike, however
    // many tracks add up. A silent song keeps a scale of 1 to avoid dividing by zero.
    float scale = p > 0 ? 1.0f / p : 1.0f;
    OnePole tl, tr;
    tl.setLowpass(11000);
    tr.setLowpass(11000);
    // At 1 the curve gives 0.852, at 0.5 it gives 0.481, so quiet parts hardly change. It goes
    // flat at 1.5, where the clamp takes over.
    auto round = [](float x) {
        x = std::clamp(x, -1.5f, 1.5f);
        return x - (4.0f / 27.0f) * x * x * x;
    };
    for (size_t i = 0; i < n; ++i) {
        dry.samples[2 * i] = round(tl.lowpass(dry.samples[2 * i] * scale));
        dry.samples[2 * i + 1] = round(tr.lowpass(dry.samples[2 * i + 1] * scale));
    }
    // At half rate the level is set after upsampling.
    if (synthRate() == kSampleRate) normalize(dry, song.peakDb);
    // Loops get no fades, since they would be heard as a dip at the seam.
    if (!song.loop) edgeFades(dry, 0.002f, 0.05f);
    return dry;
}

}  // namespace app::audio

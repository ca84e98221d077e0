// The music loops and the jingles, as songs for the sequencer. Eighth-note steps, eight to a bar,
// unless a track says otherwise.
#include "app/audio/Recipes.h"
#include "app/audio/Sequencer.h"

namespace app::audio {

namespace {

using I = Instrument;

// The menus: F major, a bouncy marimba tune over electric piano, round bass and light drums.
Sound menuMusic() {
    Song s;
    s.bpm = 100;
    // Every track has to fill these 32 beats: eight bars of eight half-beat steps, so 64 steps x
    // 0.5. At 100 bpm that makes 19.2 s, the exact length of the looped sound. A step missing in
    // the middle of a line shifts the rest of that track against the others.
    s.beats = 32;
    // Steps that fall on an odd eighth start 0.12 * 0.5 = 0.06 beats late, which is 36 ms at this
    // tempo.
    s.swing = 0.12f;
    s.reverbSize = 1.2f;
    s.reverbDecay = 0.7f;
    s.peakDb = -1;
    // Seeds the small random shifts in timing and loudness. The draws run through the tracks in
    // order, so a track added at the end leaves the draws of the others alone, while one put in
    // the middle changes those of every track after it.
    s.seed = 11;
    // The chords are inverted to stay between G3 and F4, so no voice moves more than three
    // semitones from one chord to the next.
    const char *F = "A3+C4+F4", *Dm = "A3+D4+F4", *Bb = "Bb3+D4+F4", *C = "G3+C4+E4", *Am = "A3+C4+E4";
    // One bar in groups of 3 + 3 + 2 steps. The std::string comes first because two plain
    // character pointers cannot be joined with +.
    auto comp = [](const char* ch) { return std::string(ch) + " - - " + ch + " - - " + ch + " - | "; };
    // The last two bars leave the pattern: the seventh changes chord halfway, and the eighth lets
    // its second F ring for five steps.
    std::string chords = comp(F) + comp(Dm) + comp(Bb) + comp(C) + comp(F) + comp(Am) + std::string(Bb) +
                         " - - " + Bb + " " + C + " - - " + C + " | " + F + " - - " + F + " - - - - ";
    // After the steps come step length in beats, gain, pan, reverb send, velocity and gate scale,
    // the order of Track's fields. A chord spread over three steps is held for 3 * 0.5 * 0.6 s *
    // 0.8 = 0.72 s.
    s.tracks.push_back({I::EPiano, chords, 0.5f, 0.55f, -0.25f, 0.3f, 0.45f, 0.8f});
    s.tracks.push_back(
        {I::Bass,
         "F2 - - F2 C3 - F2 . | D2 - - D2 A2 - D2 . | Bb1 - - Bb1 F2 - Bb1 . | C2 - - C2 G2 - E2 . | "
         "F2 - - F2 C3 - F2 . | A1 - - A1 E2 - A1 . | Bb1 - - Bb1 C2 - - E2 | F2 - - F2 C3 - F2 .",
         0.5f, 0.8f, 0.0f, 0.05f, 0.6f, 0.85f});
    s.tracks.push_back(
        {I::Marimba,
         "C5 . A4 C5 F5 - E5 D5 | D5 - A4 . F4 - A4 . | Bb4 . D5 F5 D5 - C5 Bb4 | C5 - - - G4 - - . | "
         "C5 . A4 C5 F5 - G5 A5 | E5 - C5 . A4 - C5 E5 | D5 - F5 D5 E5 - G5 E5 | F5 - - - C5 . A4 .",
         0.5f, 0.75f, 0.25f, 0.3f, 0.75f, 0.95f});
    std::string kick, rim, shaker;
    // One pass is one bar of eight steps, so the count has to follow the song's beats: 8 bars * 4
    // beats = 32.
    for (int bar = 0; bar < 8; ++bar) {
        kick += "x . . . x . . . | ";
        rim += ". . x< . . . x< . | ";
        // The soft steps are the ones on the beat: they play at 0.7 * 0.6 = 0.42, the ones between
        // at the full 0.7.
        shaker += "x< x x< x x< x x< x | ";
    }
    s.tracks.push_back({I::Kick, kick, 0.5f, 0.55f, 0.0f, 0.0f, 0.7f, 1.0f});
    s.tracks.push_back({I::Rim, rim, 0.5f, 0.3f, -0.3f, 0.15f, 0.8f, 1.0f});
    s.tracks.push_back({I::Shaker, shaker, 0.5f, 0.22f, 0.4f, 0.1f, 0.7f, 1.0f});
    return render(s);
}

// The day levels: C major, a plucked arpeggio with a flute tune, bass, kick and a soft clap.
Sound dayMusic() {
    Song s;
    s.bpm = 112;
    // 32 beats at 112 bpm last about 17.1 s. The swing stays at its default of 0, so the eighths
    // are even.
    s.beats = 32;
    s.reverbSize = 1.0f;
    s.reverbDecay = 0.65f;
    s.peakDb = -1;
    s.seed = 23;
    s.tracks.push_back({I::Pluck,
                        "C4 E4 G4 E4 C5 G4 E4 G4 | A3 C4 E4 C4 A4 E4 C4 E4 | F3 A3 C4 A3 F4 C4 A3 C4 | "
                        "G3 B3 D4 B3 G4 D4 B3 D4 | C4 E4 G4 E4 C5 G4 E4 G4 | E3 G3 B3 G3 E4 B3 G3 B3 | "
                        "F3 A3 C4 A3 G3 B3 D4 B3 | C4 E4 G4 E4 C5 - - -",
                        0.5f, 0.5f, -0.3f, 0.25f, 0.55f, 1.0f});
    // A rest ends a held note. The six-step D5 sounds for 6 * 0.5 * 60/112 s * 0.92, about 1.48 s,
    // and the two rests add nothing to it.
    s.tracks.push_back({I::Flute,
                        "E5 - - - G5 - E5 - | C5 - - - A4 - - - | F5 - E5 - D5 - C5 - | D5 - - - - - . . | "
                        "E5 - - - G5 - C6 - | B5 - G5 - E5 - - - | A5 - F5 - G5 - D5 - | C5 - - - - - . .",
                        0.5f, 0.42f, 0.2f, 0.35f, 0.6f, 0.92f});
    s.tracks.push_back(
        {I::Bass,
         "C2 - . C2 G2 - . G2 | A1 - . A1 E2 - . E2 | F1 - . F1 C2 - . C2 | G1 - . G1 D2 - . D2 | "
         "C2 - . C2 G2 - . G2 | E2 - . E2 B1 - . B1 | F1 - . F1 G1 - . G1 | C2 - . C2 G1 - C2 .",
         0.5f, 0.8f, 0.0f, 0.05f, 0.6f, 0.85f});
    std::string kick, clap, shaker;
    for (int bar = 0; bar < 8; ++bar) {
        kick += "x . . . x . . x< | ";
        clap += ". . x . . . x . | ";
        shaker += "x< x x< x x< x x< x | ";
    }
    s.tracks.push_back({I::Kick, kick, 0.5f, 0.55f, 0.0f, 0.0f, 0.7f, 1.0f});
    s.tracks.push_back({I::Clap, clap, 0.5f, 0.22f, 0.15f, 0.25f, 0.6f, 1.0f});
    s.tracks.push_back({I::Shaker, shaker, 0.5f, 0.2f, 0.35f, 0.1f, 0.6f, 1.0f});
    return render(s);
}

// Levels 13 and 14, at night: A minor, slow, a celesta lullaby over a pad, no drums.
Sound nightMusic() {
    Song s;
    s.bpm = 70;
    // The same 64 steps as the faster loops, but at 70 bpm they take about 27.4 s.
    s.beats = 32;
    s.reverbSize = 1.8f;
    s.reverbDecay = 0.8f;
    s.reverbDamping = 4000;
    s.peakDb = -1;
    s.seed = 37;
    // One chord held for a full bar, a step and seven holds. The seventh bar is written out below
    // because it changes chord halfway.
    auto whole = [](const char* ch) { return std::string(ch) + " - - - - - - - | "; };
    std::string pad = whole("A3+C4+E4") + whole("A3+C4+F4") + whole("G3+C4+E4") + whole("G3+B3+D4") +
                      whole("A3+C4+E4") + whole("A3+C4+F4") + "A3+D4+F4 - - - G#3+B3+E4 - - - | " +
                      whole("A3+C4+E4");
    s.tracks.push_back({I::Pad, pad, 0.5f, 0.4f, 0.0f, 0.4f, 0.5f, 0.95f});
    s.tracks.push_back({I::Bell,
                        "A4 - C5 - E5 - - - | F5 - E5 - C5 - - - | E5 - D5 - C5 - G4 - | B4 - - - D5 - - - | "
                        "A4 - C5 - E5 - A5 - | G5 - F5 - E5 - C5 - | D5 - F5 - E5 - G#4 - | A4 - - - - - . .",
                        0.5f, 0.5f, 0.2f, 0.45f, 0.55f, 0.9f});
    // Each note takes one step, but the gate scale of 1.6 holds it for 0.69 s instead of 0.43 s.
    // It rings into the rest after it and still ends before the next note, 0.86 s after its own
    // start.
    s.tracks.push_back(
        {I::EPiano,
         "A3 . E4 . C4 . E4 . | F3 . C4 . A3 . C4 . | C3 . G3 . E4 . G3 . | G3 . D4 . B3 . D4 . | "
         "A3 . E4 . C4 . E4 . | F3 . C4 . A3 . C4 . | D3 . A3 . E3 . B3 . | A3 . E4 . C4 . E4 .",
         0.5f, 0.35f, -0.3f, 0.4f, 0.35f, 1.6f});
    s.tracks.push_back({I::Bass,
                        "A1 - - - E2 - - - | F1 - - - C2 - - - | C2 - - - G1 - - - | G1 - - - D2 - - - | "
                        "A1 - - - E2 - - - | F1 - - - C2 - - - | D2 - - - E2 - - - | A1 - - - - - - -",
                        0.5f, 0.6f, 0.0f, 0.1f, 0.35f, 0.95f});
    return render(s);
}

// A level won: a bright run up and a full chord.
Sound levelComplete() {
    Song s;
    s.bpm = 132;
    // Sixteen quarter-beat steps, 1.82 s at 132 bpm, and the tail below brings the sound to about
    // 3.1 s.
    s.beats = 4;
    // Songs loop by default, and a looping song ignores tailSeconds, so a jingle has to switch
    // this off to get its tail.
    s.loop = false;
    s.tailSeconds = 1.3f;
    s.reverbSize = 1.3f;
    s.reverbDecay = 0.72f;
    s.peakDb = -2;
    s.seed = 41;
    // The run reaches its last C6 on the eighth step, 0.8 s in. The tracks below rest for seven
    // steps to land on that same step; if the run changes length, their rests must change too.
    s.tracks.push_back(
        {I::Marimba, "C5 E5 G5 C6 - - G5 C6 - - - - - - - -", 0.25f, 0.8f, 0.2f, 0.3f, 0.85f, 1.0f});
    s.tracks.push_back(
        {I::Bell, ". . . . . . . C6+E6 - - - - - - - -", 0.25f, 0.45f, -0.2f, 0.4f, 0.7f, 1.0f});
    s.tracks.push_back(
        {I::EPiano, ". . . . . . . C4+E4+G4+C5 - - - - - - - -", 0.25f, 0.6f, -0.1f, 0.3f, 0.6f, 1.0f});
    s.tracks.push_back({I::Bass, ". . . . . . . C2 - - - - - - - -", 0.25f, 0.7f, 0.0f, 0.05f, 0.6f, 1.0f});
    s.tracks.push_back({I::Kick, ". . . . . . . x . . . . . . . .", 0.25f, 0.45f, 0.0f, 0.0f, 0.7f, 1.0f});
    return render(s);
}

// A level failed: a soft, falling "wah wah wah waah".
Sound levelFailed() {
    Song s;
    s.bpm = 100;
    s.beats = 4;
    s.loop = false;
    s.tailSeconds = 0.9f;
    s.reverbSize = 1.2f;
    s.reverbDecay = 0.6f;
    s.peakDb = -3;
    s.seed = 43;
    // Horn and bass both fall a semitone per step and stay 19 semitones apart. The last note is
    // held for four steps, the final rest closing the fourth beat.
    s.tracks.push_back({I::Horn, "G4 F#4 F4 E4 - - - .", 0.5f, 0.8f, 0.1f, 0.25f, 0.55f, 0.8f});
    s.tracks.push_back({I::Bass, "C3 B2 Bb2 A2 - - - .", 0.5f, 0.5f, 0.0f, 0.1f, 0.4f, 0.8f});
    return render(s);
}

// Before a cutscene: a harp-like run up a pentatonic scale over a soft swell.
Sound cutsceneSting() {
    Song s;
    s.bpm = 120;
    s.beats = 2;
    s.loop = false;
    s.tailSeconds = 0.9f;
    s.reverbSize = 1.5f;
    s.reverbDecay = 0.75f;
    s.peakDb = -3;
    s.seed = 47;
    // Sixteen steps of an eighth of a beat fill the two beats. The top G5 comes on the ninth step,
    // 0.5 s in, where the bell joins it after eight rests.
    s.tracks.push_back(
        {I::Pluck, "C4 D4 E4 G4 A4 C5 D5 E5 G5 - - - - - - -", 0.125f, 0.7f, 0.2f, 0.4f, 0.6f, 1.0f});
    s.tracks.push_back(
        {I::Pad, "C4+E4+G4 - - - - - - - - - - - - - - -", 0.125f, 0.5f, 0.0f, 0.4f, 0.45f, 1.0f});
    s.tracks.push_back({I::Bell, ". . . . . . . . G5 - - - - - - -", 0.125f, 0.3f, -0.2f, 0.5f, 0.5f, 1.0f});
    return render(s);
}

// The splash: a gentle bell chord that opens the game.
Sound splashChime() {
    Song s;
    s.bpm = 100;
    s.beats = 2;
    s.loop = false;
    s.tailSeconds = 1.4f;
    s.reverbSize = 1.6f;
    s.reverbDecay = 0.78f;
    s.peakDb = -4;
    s.seed = 53;
    // The notes enter 0.15 s apart and A5 is held to the end of the two beats, over a piano chord
    // struck with the first of them.
    s.tracks.push_back({I::Bell, "F4 C5 A5 - - - - -", 0.25f, 0.6f, 0.0f, 0.45f, 0.6f, 1.0f});
    s.tracks.push_back({I::EPiano, "F3+C4+A4 - - - - - - -", 0.25f, 0.45f, -0.1f, 0.4f, 0.45f, 1.0f});
    return render(s);
}

// Free cash: two quick coin pings.
Sound coins() {
    Song s;
    s.bpm = 140;
    s.beats = 1;
    s.loop = false;
    s.tailSeconds = 0.5f;
    s.reverbSize = 0.8f;
    s.reverbDecay = 0.5f;
    s.peakDb = -5;
    s.seed = 59;
    // Bell and marimba play the same two notes 54 ms apart. Each track gets its own random shift
    // of up to 4 ms, so the pair does not start in perfect step.
    s.tracks.push_back({I::Bell, "B5 E6 - - - - - -", 0.125f, 0.7f, 0.1f, 0.2f, 0.7f, 1.0f});
    s.tracks.push_back({I::Marimba, "B5 E6 - - - - - -", 0.125f, 0.4f, -0.1f, 0.1f, 0.6f, 1.0f});
    return render(s);
}

// A look chosen: a rising sparkle.
Sound sparkle() {
    Song s;
    s.bpm = 120;
    // Twelve steps of an eighth of a beat: seven notes, then five holds on the last one.
    s.beats = 1.5f;
    s.loop = false;
    s.tailSeconds = 0.7f;
    s.reverbSize = 1.3f;
    s.reverbDecay = 0.7f;
    s.peakDb = -5;
    s.seed = 61;
    s.tracks.push_back(
        {I::Bell, "C6< E6< G6 C7< E6< G6 C7 - - - - -", 0.125f, 0.5f, 0.0f, 0.45f, 0.6f, 1.0f});
    return render(s);
}

}  // namespace

// The list holds only function pointers, so nothing is synthesised until a caller runs make. It is
// built on the first call and lives until the program ends, which lets callers keep pointers to
// its entries.
const std::vector<Recipe>& musicRecipes() {
    // The names are the keys of the sound bank, so they must be unique across this list and the
    // effects. The loop flag is set by hand and has to agree with the loop field of the Song the
    // function renders.
    static const std::vector<Recipe> r = {
        {"MenuMusic", menuMusic, true},
        {"DayMusic", dayMusic, true},
        {"NightMusic", nightMusic, true},
        {"LevelComplete", levelComplete},
        {"LevelFailed", levelFailed},
        {"Sting", cutsceneSting},
        {"Chime", splashChime},
        {"Coins", coins},
        {"Sparkle", sparkle},
    };
    return r;
}

}  // namespace app::audio

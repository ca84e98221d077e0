#pragma once
// A step sequencer for the music loops and the jingles. A track is a line of steps: a note name
// ("C4", "F#3", "Bb2") starts a note, several joined by '+' make a chord, '-' holds the note
// before, '.' rests, '|' marks a bar and is skipped. A trailing '<' plays the step softly, '!'
// accents it. Drum tracks use 'x' for a hit.
//
// Looping songs wrap every tail (held notes, decays, the reverb) round to their start, so the
// last bar runs into the first without a seam.

#include <string>
#include <vector>

#include "app/audio/Instruments.h"

namespace app::audio {

struct Track {
    Instrument instrument;
    std::string steps;
    float stepBeats = 0.5f;  // eighth notes
    float gain = 1;
    float pan = 0;
    float reverb = 0.2f;  // send
    float velocity = 0.7f;
    float gateScale = 0.9f;  // share of a note's steps it is held
};

struct Song {
    float bpm = 100;
    float beats = 32;  // length; a looping song is exactly this long
    bool loop = true;
    float tailSeconds = 0;  // extra length of a song that does not loop
    float swing = 0;        // off-beat eighths late by this share of an eighth
    float reverbSize = 1, reverbDecay = 0.7f, reverbDamping = 5000;
    float peakDb = -1;
    uint64_t seed = 1;
    bool halfRate = true;  // made at half the sample rate and upsampled (all is below 11 kHz)
    std::vector<Track> tracks;
};

// Renders a song to stereo.
Sound render(const Song& song);

}  // namespace app::audio

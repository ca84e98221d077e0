#pragma once
// The instruments the music and the jingles are played on. Each renders one note, mono, with its
// natural tail after the gate; velocity 0 to 1 shapes brightness as well as level.

#include "app/audio/Synth.h"

namespace app::audio {

enum class Instrument {
    Marimba,  // wooden bars: warm, short
    EPiano,   // two-operator FM: round, a soft bell on the attack
    Bass,     // rounded square through a plucked lowpass, with a sine under it
    Pad,      // three detuned saws through a gentle lowpass, slow to swell
    Flute,    // sine and breath, vibrato after the attack
    Bell,     // inharmonic partials: celesta and music box
    Pluck,    // plucked string (Karplus-Strong)
    Horn,     // a soft brass tone whose filter opens with the attack
    Kick,     // a soft, round kick drum
    Shaker,   // short bright noise
    Rim,      // wooden click
    Clap,     // a light clap or brushed snare
};

// Renders one note: `midi` pitch (fractional allowed), `gate` seconds held, velocity 0 to 1.
Sound renderNote(Instrument instrument, float midi, float gate, float velocity, uint64_t seed = 1);

}  // namespace app::audio

#pragma once
// The sounds of the bank, each made by one function. A clip asset names its sound by `synth`.

#include <vector>

#include "app/audio/Synth.h"

namespace app::audio {

struct Recipe {
    const char* name;
    Sound (*make)();
    bool loop = false;  // made to loop seamlessly
};

// Sound effects, ambiences and interface sounds (Effects.cpp).
const std::vector<Recipe>& effectRecipes();
// Music loops and jingles (Music.cpp).
const std::vector<Recipe>& musicRecipes();

}  // namespace app::audio

#pragma once

namespace engine {
// Registration of the engine modules' component types, called by registerEngineTypes().
void registerSimulationTypes();  // physics, vehicle, animation, input, rendering data, audio
void registerInterfaceTypes();   // UI model, cutscenes, tweens, text effects, markers, popups, ads
}  // namespace engine

/*
 * Gathers the reflect() calls of the sound components in one place, so a component added to this
 * folder is registered by including its header and adding one call here.
 */
#include "sound/RegisterSound.h"

#include "sound/ContactSound.h"
#include "sound/CountdownTick.h"
#include "sound/EngineSound.h"
#include "sound/Footsteps.h"
#include "sound/LevelAmbience.h"
#include "sound/MotionSound.h"
#include "sound/MusicSelector.h"
#include "sound/ToggleSound.h"

namespace game {

void registerSoundTypes() {
    GroundSurface::reflect();
    Footsteps::reflect();
    EngineSound::reflect();
    MotionSound::reflect();
    ToggleSound::reflect();
    CountdownTick::reflect();
    ContactSound::reflect();
    MusicSelector::reflect();
    LevelAmbience::reflect();
}

}  // namespace game

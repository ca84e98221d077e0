/*
 * Marks its object to survive scene loads once the component has started.
 */
#include "cameras/AudioManager.h"

#include "platform/SceneObject.h"

namespace game {

void AudioManager::start() {
    sceneObject().dontDestroyOnLoad();
}

void AudioManager::reflect() {
    engine::Reflect<AudioManager>("AudioManager");
}

}  // namespace game

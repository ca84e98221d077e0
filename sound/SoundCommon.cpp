/*
 * Fills an empty source reference from the owner's own object and writes it back, so components
 * can read their member from then on; the result is null when neither exists.
 */
#include "sound/SoundCommon.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace game::sound {

engine::SoundSource* sourceFor(engine::Component& owner, engine::Ref<engine::SoundSource>& source) {
    if (!source) {
        if (auto* own = owner.sceneObject().getComponent<engine::SoundSource>())
            source = engine::Ref<engine::SoundSource>(own);
        else
            engine::Log::warning(owner.typeName() + " on \"" + owner.sceneObject().path() +
                                 "\" has no sound source to play on");
    }
    return source.get();
}

}  // namespace game::sound

/*
 * Gathers the renderer names and, indented below each, its shape names into one text, and logs
 * that as a single warning.
 */
#include "cameras/Test.h"

#include "platform/Log.h"
#include "platform/Rendering.h"

namespace game {

void Test::start() {
    engine::Log::warning("hello");
    std::string text;
    for (auto* r : sceneObject().getComponentsInChildren<engine::SkinnedMeshRenderer>()) {
        text += r->sceneObject().name() + "\n";
        // A renderer without a mesh is still listed by name.
        if (const engine::Mesh* mesh = r->sharedMesh())
            for (const std::string& shape : mesh->blendShapes) text += "    " + shape + "\n";
    }
    engine::Log::warning(text);
}

void Test::reflect() {
    engine::Reflect<Test>("Test");
}

}  // namespace game

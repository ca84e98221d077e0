/*
 * Fills the type registry with operations that scene events can call by name. Each entry pairs a
 * name and an argument kind with a lambda that receives the target as void* and the argument as a
 * variant; std::get throws unless that variant already holds the declared kind, so callers convert
 * first.
 */
#include "platform/EngineTypes.h"

#include "platform/Component.h"
#include "platform/ModuleTypes.h"
#include "platform/World.h"

namespace engine {

void registerEngineTypes() {
    TypeRegistry& r = TypeRegistry::instance();
    {
        TypeInfo& t = r.add("SceneObject", typeid(SceneObject));
        t.isObjectType = true;
        t.ops["SetActive"] = OpInfo{"SetActive", ArgKind::Bool, [](void* self, const Arg& a) {
                                        static_cast<SceneObject*>(self)->setActive(std::get<bool>(a));
                                    }};
        t.ops["Destroy"] = OpInfo{"Destroy", ArgKind::None,
                                  [](void* self, const Arg&) { static_cast<SceneObject*>(self)->destroy(); }};
    }
    {
        TypeInfo& t = r.add("SceneManager", typeid(SceneManager));
        // Static operations ignore self, which runBoundCall passes as null.
        t.isStaticType = true;
        t.ops["LoadScene"] = OpInfo{"LoadScene", ArgKind::String, [](void*, const Arg& a) {
                                        World::get().loadScene(std::get<std::string>(a));
                                    }};
        t.ops["LoadSceneAt"] = OpInfo{"LoadSceneAt", ArgKind::Int,
                                      [](void*, const Arg& a) { World::get().loadScene(std::get<int>(a)); }};
    }
    registerSimulationTypes();
    registerInterfaceTypes();
    // The lambda casts self straight to Component*, so callers must pass a pointer of exactly that
    // type.
    r.addCommonOp(OpInfo{"setEnabled", ArgKind::Bool, [](void* self, const Arg& a) {
                             static_cast<Component*>(self)->setEnabled(std::get<bool>(a));
                         }});
}

}  // namespace engine

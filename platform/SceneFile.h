#pragma once
// Scene files and their loader. A scene file is JSON:
//   {"objects": [object, ...]}
//   object: {"name": text, "tag": text, "active": bool, "position": [x,y,z], "rotation": [pitch,yaw,roll],
//            "scale": [x,y,z], "components": [{"type": "Name", "enabled": bool, "fields": {...}}],
//            "children": [object, ...], "prefab": "Name"}
// An object with "prefab" starts as a copy of that prefab; its own keys override the prefab's,
// its components merge with the prefab's components of the same type (in order) and its children
// follow the prefab's children. The loader refuses a file whole on any error, each error naming
// the file, the object path, the component and the field.

#include <memory>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/SceneObject.h"

namespace engine {

struct SceneParseResult {
    std::unique_ptr<SceneObject> root;  // a hidden scene container, not yet in any world
    std::vector<std::string> errors;
    bool ok() const { return root && errors.empty(); }
};

SceneParseResult parseSceneText(const std::string& text, const std::string& fileLabel, AssetDB& assets,
                                bool runContracts = true);
SceneParseResult parseSceneJson(const Json& doc, const std::string& fileLabel, AssetDB& assets,
                                bool runContracts = true);

// A scene container: the hidden root whose children are a scene's root objects.
std::unique_ptr<SceneObject> makeSceneContainer(const std::string& name);

}  // namespace engine

#pragma once

namespace engine {
// Registers the engine's own bindable types and operations: "SceneObject.SetActive",
// "SceneManager.LoadScene", and "setEnabled" on every component.
void registerEngineTypes();
}  // namespace engine

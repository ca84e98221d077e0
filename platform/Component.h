#pragma once
// The component base. The world calls the lifecycle hooks in the order of the engine contract:
// awake (once, when the object first becomes active), onEnable, start (once, before the first
// update), update / fixedUpdate / lateUpdate, onDisable, onDestroy (once).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Ref.h"
#include "platform/Reflection.h"
#include "platform/Sequence.h"

namespace engine {

class SceneObject;
class Transform;
class World;
class Collider;
class ContractCheck;
std::unique_ptr<SceneObject> copyTree(const SceneObject& original, std::vector<std::string>* uncopied);

class Component {
public:
    Component();
    Component(const Component& other);  // copies fields only; the copy belongs to no object yet
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    SceneObject& sceneObject() const { return *object_; }
    Transform& transform() const;
    World& world() const;
    const std::string& name() const;  // the object's name

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const { return live_; }
    // Queued destruction of this component at the end of the frame.
    void destroy();
    bool destroyRequested() const { return destroyRequested_; }

    // Delayed call: the named operation of this component runs at the first frame after `seconds`
    // of scaled time. Not cancelled by deactivation or disabling; dropped when the component dies.
    void invoke(std::string_view operation, float seconds);
    void cancelInvoke(std::string_view operation);
    void cancelInvoke();
    bool isInvoking(std::string_view operation) const;

    // Starts a timed sequence; it runs at once until its first wait.
    void startSequence(TimedSequence sequence);
    void stopAllSequences();

    const TypeInfo* typeInfo() const { return type_; }
    // The hooks its type overrides (FrameHook bits): the world and physics call only those.
    uint8_t overriddenHooks() const { return hooks_; }
    const std::string& typeName() const;

    const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }

    // Lifecycle hooks.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // Trigger contacts, reported after each physics step.
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}

private:
    friend class SceneObject;
    friend class World;
    friend std::unique_ptr<SceneObject> copyTree(const SceneObject& original,
                                                 std::vector<std::string>* uncopied);

    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    std::shared_ptr<LifeToken> life_;
    bool enabled_ = true;
    bool awakened_ = false;
    bool started_ = false;
    bool live_ = false;  // onEnable ran and onDisable has not
    bool destroyRequested_ = false;
    bool destroyed_ = false;
    uint8_t hooks_ = kAllFrameHooks;  // the frame hooks its type overrides (frameHooksOf)
    int hookSlot_[3] = {-1, -1, -1};  // positions in the world's update, fixed and late lists
    int startSlot_ = -1;
    int sequenceCount_ = 0;
};

}  // namespace engine

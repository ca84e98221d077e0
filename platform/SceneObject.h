#pragma once
// Scene objects and their transforms. An object has a name, a tag, an own active flag, a parent,
// ordered children (child order is part of a scene's contract) and components. It is active in the
// hierarchy when it and all its ancestors are active.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Reflection.h"

namespace engine {

class SceneObject;
class World;
std::unique_ptr<SceneObject> makeSceneContainer(const std::string& name);

// A copy of a tree that belongs to no world yet: names, tags, active flags, local transforms,
// children and components (copied field by field), with every reference that points into the
// original pointing at the same place in the copy. Components whose type cannot be copied are
// left out and named in `uncopied` ("Type of path").
std::unique_ptr<SceneObject> copyTree(const SceneObject& original,
                                      std::vector<std::string>* uncopied = nullptr);

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}

    SceneObject& sceneObject() const { return *owner_; }

    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
    void setLocalPosition(const Vec3& p) {
        localPosition_ = p;
        changed();
    }
    void setLocalRotation(const Quat& q) {
        localRotation_ = glm::normalize(q);
        changed();
    }
    void setLocalScale(const Vec3& s) {
        localScale_ = s;
        changed();
    }
    void setLocalEulerAngles(const Vec3& degrees) {
        localRotation_ = quatFromEuler(degrees);
        changed();
    }
    // The local pose of another transform exactly as it is (no renormalising).
    void copyLocalPose(const Transform& other) {
        localPosition_ = other.localPosition_;
        localRotation_ = other.localRotation_;
        localScale_ = other.localScale_;
        changed();
    }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setPosition(const Vec3& world);
    void setRotation(const Quat& world);
    void setEulerAngles(const Vec3& degrees) { setRotation(quatFromEuler(degrees)); }
    void setPositionAndRotation(const Vec3& p, const Quat& q) {
        setPosition(p);
        setRotation(q);
    }

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 up() const { return rotation() * kUp; }
    Vec3 right() const { return rotation() * kRight; }

    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }

    void translate(const Vec3& delta) { setPosition(position() + delta); }
    void rotate(const Vec3& eulerDegrees) { setLocalRotation(localRotation_ * quatFromEuler(eulerDegrees)); }
    void lookAt(const Vec3& worldPoint, const Vec3& up = kUp);

    // Hierarchy shortcuts on the owning object.
    Transform* parent() const;
    size_t childCount() const;
    Transform& child(size_t index) const;
    Transform* find(std::string_view path) const;
    Transform& root() const;
    void setParent(Transform* parent, bool keepWorldPose = true);

private:
    // Tells physics, when colliders ride on this object or below it (SceneObject::poseChanged).
    inline void changed();

    SceneObject* owner_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
};

class SceneObject {
public:
    explicit SceneObject(std::string name = "Object");
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Hierarchy. parent() is null for an object at the root of its scene.
    SceneObject* parent() const;
    size_t childCount() const { return children_.size(); }
    SceneObject* child(size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    size_t siblingIndex() const;
    // Relative path: segments separated by '/', each a child's name or, when no child has that
    // name, a child position ("Levels/6/4"). Inactive objects are found too.
    SceneObject* find(std::string_view path) const;
    // Relative path of child positions only ("2/0": child 0 of child 2); names are not looked at.
    SceneObject* childAt(std::string_view path) const;
    // The hierarchy root of this object (itself when it has no parent).
    SceneObject& root();
    // Path from the scene root, for messages.
    std::string path() const;
    bool isDescendantOf(const SceneObject& other) const;

    // New child, owned by this object.
    SceneObject& addChild(std::string name);
    // Moves this object under newParent (null: the scene root). keepWorldPose keeps where it is.
    void setParent(SceneObject* newParent, bool keepWorldPose = true);

    // Components.
    template <class T, class... A>
    T& addComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        static_cast<Component&>(*c).hooks_ = frameHooksOf<T>();
        T& ref = *c;
        attach(std::move(c), TypeRegistry::instance().find(typeid(T)));
        return ref;
    }
    Component& addComponent(std::unique_ptr<Component> c, const TypeInfo* type);
    Component* addComponentByName(std::string_view typeName);

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }
    Component* getComponent(std::string_view typeName) const;
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }
    // Depth-first, this object first.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* p = getComponent<T>()) return p;
        for (auto& ch : children_)
            if (auto* p = ch->getComponentInChildren<T>(includeInactive)) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent())
            if (auto* p = o->getComponent<T>()) return p;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Named message to every component that registers an operation of that name.
    // Returns how many received it.
    int sendMessage(std::string_view operation, const Arg& arg = {});

    // Queued destruction at the end of the frame, with children and components.
    void destroy();
    bool destroyRequested() const { return destroyRequested_; }
    // Keeps this object's hierarchy root across scene loads.
    void dontDestroyOnLoad();
    bool survivesLoads() const;

    World* world() const { return world_; }
    const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }
    Ref<SceneObject> ref() { return Ref<SceneObject>(this); }

    // Colliders that physics holds on this object and its descendants. While there are any, a pose
    // change of this object is queued once with the world (World::movedObjects), so physics syncs
    // only what moved; physics clears the mark when it takes the queue.
    uint32_t collidersBelow() const { return collidersBelow_; }
    void addCollidersBelow(int delta);  // this object and its ancestors up to the scene container
    bool poseQueued() const { return poseQueued_; }
    void clearPoseQueued() { poseQueued_ = false; }
    void poseChanged() {
        if (collidersBelow_ != 0 && !poseQueued_) queuePoseChange();
    }

private:
    friend class World;
    friend class Component;
    friend class Transform;
    friend std::unique_ptr<SceneObject> makeSceneContainer(const std::string& name);
    friend std::unique_ptr<SceneObject> copyTree(const SceneObject& original,
                                                 std::vector<std::string>* uncopied);

    void attach(std::unique_ptr<Component> c, const TypeInfo* type);
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        for (auto& ch : children_) ch->collectInChildren<T>(out, includeInactive);
    }
    void setWorldRecursive(World* w);
    void queuePoseChange();
    // The hierarchy flag went from was to now: run the lifecycle (or just keep the flag off-world).
    void activeChanged(bool was, bool now);

    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool isContainer_ = false;  // a scene's hidden root
    bool destroyRequested_ = false;
    bool destroyed_ = false;
    bool survives_ = false;
    bool poseQueued_ = false;
    uint32_t collidersBelow_ = 0;
    SceneObject* parent_ = nullptr;
    World* world_ = nullptr;
    Transform transform_;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<LifeToken> life_;
};

inline void Transform::changed() {
    owner_->poseChanged();
}

}  // namespace engine

/*
 * Holds the object tree together and answers pose queries on it. An object owns its children and
 * components through unique_ptr, while its links to parent and world are plain pointers that the
 * moving code must keep in step. World poses are not stored: the getters recompute them up the
 * parent chain, and the setters turn a world value back into a local one. Activity changes and new
 * components are handed to the World when there is one, whereas a tree outside a world just keeps
 * flags. copyTree clones in two passes, objects and components first, references after.
 */
#include "platform/SceneObject.h"

#include <unordered_map>

#include <charconv>

#include "platform/EventList.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace engine {

// ---- Transform

Vec3 Transform::position() const {
    SceneObject* p = owner_->parent();
    if (!p) return localPosition_;
    const Transform& pt = p->transform();
    // Scale comes first, then rotation, then the parent's offset. With an unrotated parent at
    // (10,0,0) of scale 2, local (1,0,0) gives world (12,0,0). The three parent getters recurse
    // separately, so the cost grows faster than the depth.
    return pt.position() + pt.rotation() * (pt.lossyScale() * localPosition_);
}

Quat Transform::rotation() const {
    SceneObject* p = owner_->parent();
    if (!p) return localRotation_;
    return glm::normalize(p->transform().rotation() * localRotation_);
}

Vec3 Transform::lossyScale() const {
    SceneObject* p = owner_->parent();
    if (!p) return localScale_;
    // A plain product per axis that ignores rotations, so the skew from a rotated child under an
    // unevenly scaled parent is not represented.
    return p->transform().lossyScale() * localScale_;
}

void Transform::setPosition(const Vec3& world) {
    SceneObject* p = owner_->parent();
    localPosition_ = p ? p->transform().inverseTransformPoint(world) : world;
    changed();
}

void Transform::setRotation(const Quat& world) {
    SceneObject* p = owner_->parent();
    localRotation_ =
        p ? glm::normalize(glm::inverse(p->transform().rotation()) * world) : glm::normalize(world);
    changed();
}

Vec3 Transform::transformPoint(const Vec3& local) const {
    return position() + rotation() * (lossyScale() * local);
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    Vec3 s = lossyScale();
    Vec3 d = glm::inverse(rotation()) * (world - position());
    // Undoes transformPoint in reverse order. An axis of zero scale has no inverse and yields 0
    // instead of a division by zero: d (4,3,5) with scale (2,0,1) gives (2,0,5).
    return {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

void Transform::lookAt(const Vec3& worldPoint, const Vec3& up) {
    Vec3 d = worldPoint - position();
    // Points that nearly coincide give no direction to look in, so the rotation stays as it is.
    if (glm::length(d) < 1e-9f) return;
    setRotation(lookRotation(d, up));
}

Transform* Transform::parent() const {
    SceneObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}
size_t Transform::childCount() const {
    return owner_->childCount();
}
Transform& Transform::child(size_t index) const {
    // The index must be below childCount(), because child() gives null past the end and the result
    // is dereferenced.
    return owner_->child(index)->transform();
}
Transform* Transform::find(std::string_view path) const {
    SceneObject* o = owner_->find(path);
    return o ? &o->transform() : nullptr;
}
Transform& Transform::root() const {
    return owner_->root().transform();
}
void Transform::setParent(Transform* parent, bool keepWorldPose) {
    owner_->setParent(parent ? &parent->sceneObject() : nullptr, keepWorldPose);
}

// ---- SceneObject

void SceneObject::addCollidersBelow(int delta) {
    // The walk ends before the scene container, whose own count is left alone. The sum is done
    // signed because delta is negative when colliders leave: 3 with -2 becomes 1.
    for (SceneObject* o = this; o && !o->isContainer_; o = o->parent_)
        o->collidersBelow_ = static_cast<uint32_t>(static_cast<int>(o->collidersBelow_) + delta);
}

void SceneObject::queuePoseChange() {
    // Without a world the mark stays clear, so a later change inside a world can still be queued.
    if (!world_) return;
    poseQueued_ = true;
    world_->queuePoseChange(*this);
}

SceneObject::SceneObject(std::string name)
    : name_(std::move(name)), transform_(*this), life_(std::make_shared<LifeToken>()) {}

SceneObject::~SceneObject() {
    // The token is shared with outside holders, so it is cleared before the teardown below starts.
    life_->alive = false;
    // Children first, then components, each clearing its own token.
    children_.clear();
    // The explicit clears fix the order: left to member destruction, components_ would go before
    // children_, as it is declared later.
    components_.clear();
}

void SceneObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    bool was = activeInHierarchy_;
    activeSelf_ = on;
    // Uses the raw parent_, since a scene's root objects take their activity from the hidden
    // container. An object with no parent_ counts as inactive in the hierarchy.
    activeChanged(was, on && parent_ && parent_->activeInHierarchy_);
}

void SceneObject::activeChanged(bool was, bool now) {
    if (was == now) return;
    if (world_) {
        if (now)
            world_->objectActivated(*this);
        else
            world_->objectDeactivated(*this);
    } else {
        activeInHierarchy_ = now;
    }
}

SceneObject* SceneObject::parent() const {
    // Hides the container, so root objects look parentless and their local pose equals their world
    // pose. Code that deals with ownership or activity reads parent_ directly.
    return parent_ && !parent_->isContainer_ ? parent_ : nullptr;
}

size_t SceneObject::siblingIndex() const {
    if (!parent_) return 0;
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return i;
    return 0;
}

namespace {
// Walks a '/'-separated path; pick(current, segment) gives the next object or null.
template <class Pick>
SceneObject* walkPath(const SceneObject* cur, std::string_view path, Pick pick) {
    while (cur && !path.empty()) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty segments are skipped, so "/a//b" walks like "a/b", and an empty path returns the
        // starting object.
        if (!seg.empty()) cur = pick(*cur, seg);
    }
    return const_cast<SceneObject*>(cur);
}

const SceneObject* byPosition(const SceneObject& o, std::string_view seg) {
    size_t index = 0;
    auto [p, ec] = std::from_chars(seg.data(), seg.data() + seg.size(), index);
    // The whole segment has to be a number: "4" passes, "4x" and "-1" do not. An index past the
    // last child gives null through child().
    if (ec != std::errc() || p != seg.data() + seg.size()) return nullptr;
    return o.child(index);
}
}  // namespace

SceneObject* SceneObject::find(std::string_view path) const {
    return walkPath(this, path, [](const SceneObject& o, std::string_view seg) -> const SceneObject* {
        // The first child with the name wins and there is no backtracking: if two children are
        // called "A" and just the second has a "B", "A/B" finds nothing.
        for (auto& ch : o.children())
            if (ch->name() == seg) return ch.get();
        return byPosition(o, seg);
    });
}

SceneObject* SceneObject::childAt(std::string_view path) const {
    return walkPath(this, path, byPosition);
}

SceneObject& SceneObject::root() {
    SceneObject* o = this;
    while (SceneObject* p = o->parent()) o = p;
    return *o;
}

std::string SceneObject::path() const {
    if (isContainer_) return "";
    std::string p = name_;
    for (const SceneObject* o = parent(); o; o = o->parent()) p = o->name_ + "/" + p;
    return p;
}

bool SceneObject::isDescendantOf(const SceneObject& other) const {
    // Follows the raw parent_, so a container counts as an ancestor. An object is not its own
    // descendant.
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == &other) return true;
    return false;
}

void SceneObject::setWorldRecursive(World* w) {
    world_ = w;
    for (auto& ch : children_) ch->setWorldRecursive(w);
}

SceneObject& SceneObject::addChild(std::string name) {
    auto child = std::make_unique<SceneObject>(std::move(name));
    SceneObject& c = *child;
    c.parent_ = this;
    // The world link has to be in place before the activation below.
    c.world_ = world_;
    children_.push_back(std::move(child));
    if (activeInHierarchy_) {
        if (world_)
            world_->objectActivated(c);
        else
            c.activeInHierarchy_ = true;
    }
    return c;
}

void SceneObject::setParent(SceneObject* newParent, bool keepWorldPose) {
    if (isContainer_) return;
    // Such a move would make the object own itself through its children, cutting the subtree off
    // from the scene.
    if (newParent == this || (newParent && newParent->isDescendantOf(*this))) {
        Log::error("Cannot make " + path() + " a child of itself or of its own descendant");
        return;
    }
    SceneObject* target = newParent;
    if (!target) {
        // The container of the scene this object lives in.
        target = parent_;
        while (target && !target->isContainer_) target = target->parent_;
        // An object that sits in no container has no scene root to move to.
        if (!target) return;
    }
    if (target == parent_) return;
    // The world pose must be read before the links change, because these getters walk the current
    // parents.
    Vec3 wp = transform_.position();
    Quat wr = transform_.rotation();
    Vec3 ws = transform_.lossyScale();

    std::unique_ptr<SceneObject> self;
    if (parent_) {
        auto& siblings = parent_->children_;
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (it->get() == this) {
                // Ownership is held here between the two lists; erasing the slot without this move
                // would destroy the object.
                self = std::move(*it);
                siblings.erase(it);
                break;
            }
    }
    // An object without an owning parent, such as the top of a detached tree, cannot be moved this
    // way.
    if (!self) return;
    bool was = activeInHierarchy_;
    // The colliders below move with it: the counts of the old ancestors drop, the new ones rise.
    const int carried = static_cast<int>(collidersBelow_);
    // Has to run while parent_ still names the old parent.
    if (carried && parent_) parent_->addCollidersBelow(-carried);
    parent_ = target;
    target->children_.push_back(std::move(self));
    if (carried) {
        target->addCollidersBelow(carried);
        poseChanged();
    }
    if (target->world_ != world_) setWorldRecursive(target->world_);
    if (keepWorldPose) {
        transform_.setPosition(wp);
        transform_.setRotation(wr);
        // The local scale is the wanted world scale divided by the new parent's: 6 under a parent
        // of 2 becomes 3. Where the parent's axis is 0, the world value is stored as it is.
        Vec3 ps = parent() ? parent()->transform().lossyScale() : Vec3(1);
        transform_.setLocalScale(
            {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z});
    }
    // Comes last, so that lifecycle code runs with the links, the world and the pose already
    // settled.
    activeChanged(was, activeSelf_ && target->activeInHierarchy_);
}

void SceneObject::attach(std::unique_ptr<Component> c, const TypeInfo* type) {
    Component& ref = *c;
    ref.object_ = this;
    ref.type_ = type;
    if (type) ref.hooks_ = type->frameHooks;
    components_.push_back(std::move(c));
    // The world is told after the owner, type and hooks are set. A null type is accepted and
    // leaves the hooks as they were, but such a component is skipped by name lookup and messages,
    // and copyTree cannot copy it.
    if (world_) world_->componentAdded(ref);
}

Component& SceneObject::addComponent(std::unique_ptr<Component> c, const TypeInfo* type) {
    Component& ref = *c;
    attach(std::move(c), type);
    return ref;
}

Component* SceneObject::addComponentByName(std::string_view typeName) {
    const TypeInfo* t = TypeRegistry::instance().find(typeName);
    // A registered type without a factory is reported as unknown too.
    if (!t || !t->create) {
        Log::error("Unknown component type " + std::string(typeName));
        return nullptr;
    }
    return &addComponent(t->create(), t);
}

Component* SceneObject::getComponent(std::string_view typeName) const {
    for (auto& c : components_)
        if (!c->destroyed_ && c->type_ && c->type_->name == typeName) return c.get();
    return nullptr;
}

int SceneObject::sendMessage(std::string_view operation, const Arg& arg) {
    int received = 0;
    Ref<SceneObject> self(this);
    // A handler may destroy this object or add components. The Ref ends the loop in the first
    // case; indexing with a fresh size survives a reallocated vector in the second, and components
    // added meanwhile get the message too.
    for (size_t i = 0; i < components_.size() && self; ++i) {
        Component* c = components_[i].get();
        if (c->destroyed_ || !c->type_) continue;
        auto it = c->type_->ops.find(operation);
        if (it == c->type_->ops.end()) continue;
        Arg converted;
        // An argument that does not convert skips this component alone and is not counted as
        // received.
        if (!convertArg(arg, it->second.arg, converted)) {
            Log::error("Message " + std::string(operation) + " to " + path() + ": " + c->type_->name + "." +
                       it->second.name + " takes " + toString(it->second.arg));
            continue;
        }
        it->second.call(c, converted);
        ++received;
    }
    return received;
}

void SceneObject::destroy() {
    if (isContainer_) return;
    if (world_)
        world_->requestDestroy(*this);
    else
        destroyRequested_ = true;
}

void SceneObject::dontDestroyOnLoad() {
    SceneObject& r = root();
    if (!r.world_) return;
    if (r.parent_ == &r.world_->persistentRoot()) {
        r.survives_ = true;
        return;
    }
    r.setParent(nullptr, true);  // make sure it is a root, then move it across containers
    SceneObject* container = r.parent_;
    if (!container) return;
    // Moving between containers needs no pose or collider count fix: parent() hides both
    // containers, and the counts stop below them.
    auto& siblings = container->children_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
        if (it->get() == &r) {
            auto self = std::move(*it);
            siblings.erase(it);
            r.parent_ = &r.world_->persistentRoot();
            r.parent_->children_.push_back(std::move(self));
            break;
        }
    r.survives_ = true;
}

bool SceneObject::survivesLoads() const {
    const SceneObject* o = this;
    while (o->parent()) o = o->parent();
    // The mark is read at the hierarchy root, where dontDestroyOnLoad puts it, so an object's
    // answer can change when it is moved under another root.
    return o->survives_;
}

std::unique_ptr<SceneObject> copyTree(const SceneObject& original, std::vector<std::string>* uncopied) {
    std::unordered_map<const SceneObject*, SceneObject*> map;
    std::vector<Component*> clones;
    // Iterative, so that the depth of a tree never costs stack.
    auto root = std::make_unique<SceneObject>(original.name_);
    struct Item {
        const SceneObject* src;
        SceneObject* dst;
    };
    std::vector<Item> todo{{&original, root.get()}};
    while (!todo.empty()) {
        // The last entry pushed is taken first, which is why children are pushed in reverse. With
        // children A (holding A1) and B, the visits run A, A1, B.
        Item it = todo.back();
        todo.pop_back();
        const SceneObject& src = *it.src;
        SceneObject& o = *it.dst;
        // Hierarchy activity, survival and destroy marks are not carried over, so the copy starts
        // inactive and without a world.
        o.tag_ = src.tag_;
        o.activeSelf_ = src.activeSelf_;
        o.isContainer_ = src.isContainer_;
        o.transform_.copyLocalPose(src.transform_);
        map[&src] = &o;
        o.components_.reserve(src.components_.size());
        for (auto& c : src.components_) {
            if (c->destroyed_) continue;
            const TypeInfo* t = c->type_;
            if (!t || !t->clone) {
                if (uncopied) uncopied->push_back(c->typeName() + " of " + src.path());
                continue;
            }
            auto copy = t->clone(*c);
            copy->object_ = &o;
            copy->type_ = t;
            clones.push_back(copy.get());
            o.components_.push_back(std::move(copy));
        }
        o.children_.reserve(src.children_.size());
        for (auto& ch : src.children_) {
            auto child = std::make_unique<SceneObject>(ch->name_);
            child->parent_ = &o;
            o.children_.push_back(std::move(child));
        }
        // Depth first, children in order: components are made in the order the loader made them
        // (colliders keep their relative creation order, which orders contacts).
        for (size_t i = src.children_.size(); i-- > 0;)
            todo.push_back({src.children_[i].get(), o.children_[i].get()});
    }
    RefRemap remap = [&map](SceneObject* o) -> SceneObject* {
        auto found = map.find(o);
        // An object outside the copied tree is not in the map, so a reference to it stays as it
        // was.
        return found == map.end() ? o : found->second;
    };
    // Runs after the whole walk because a field may refer to an object that is copied later than
    // its own component.
    for (Component* c : clones)
        for (auto& f : c->type_->fields)
            if (f.remap) f.remap(*c, remap);
    return root;
}

}  // namespace engine

/*
 * Runs the collision world on Bullet and reports trigger volumes being entered, occupied and left.
 * Enabled components register with PhysicsWorld, whose Impl keeps a Proxy per collider and a Body
 * per rigid body. Most changes only mark these as stale; fixedStep then attaches and rebuilds,
 * copies scene poses in, steps vehicles and Bullet, copies body poses out, and collects and
 * delivers contacts. A solid collider below a body appears twice: in the body's compound shape,
 * which collides, and as a detection object, which only reports. Ordering by collider sequence
 * number keeps results independent of memory addresses.
 */
#include "platform/Physics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <sstream>

#include "platform/Log.h"
#include "platform/PhysicsBullet.h"
#include "platform/Vehicle.h"

namespace engine {

namespace {
// Raised before use, so the first collider gets 1. The numbers follow the order of construction
// and are not reused, which lets them serve as map keys and as the sides of a contact pair.
std::atomic<uint64_t> gColliderSequence{0};

std::string formatVec(const Vec3& v) {
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}

// Destruction of the object or an ancestor is queued: it takes no further part in contacts.
bool pendingDestroy(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->destroyRequested()) return true;
    return false;
}

// Finds the nearest rigid body, starting at the object itself and walking up. One that is not
// registered, for example because it is disabled, is passed over, so the collider falls to a body
// further up or to none.
RigidBody* registeredBodyFor(const SceneObject& o, const physics_detail::Impl& impl) {
    for (const SceneObject* p = &o; p; p = p->parent())
        for (auto& c : p->components())
            if (auto* rb = dynamic_cast<RigidBody*>(c.get()))
                if (impl.bodyOf.count(rb)) return rb;
    return nullptr;
}
}  // namespace

// ---------------------------------------------------------------- colliders

Collider::Collider() : sequence_(++gColliderSequence) {}

// The proxy is left out because it belongs to the original, and the copy registers through its own
// onEnable. It needs a new sequence number too: a shared one would collide in the proxy map and
// merge the two in contact pairs.
Collider::Collider(const Collider& other)
    : Component(other),
      isTrigger_(other.isTrigger_),
      center_(other.center_),
      sequence_(++gColliderSequence) {}

// Covers a collider that is destroyed while still registered; its proxy would otherwise keep a
// pointer to freed memory.
Collider::~Collider() {
    if (proxy_)
        if (World* w = sceneObject().world())
            if (auto* p = w->findModule<PhysicsWorld>()) p->removeCollider(*this);
}

void Collider::onEnable() {
    if (World* w = sceneObject().world()) w->module<PhysicsWorld>().addCollider(*this);
}

void Collider::onDisable() {
    if (World* w = sceneObject().world())
        if (auto* p = w->findModule<PhysicsWorld>()) p->removeCollider(*this);
}

// Uses the body found at the last sync when there is one and it is not marked stale. Otherwise it
// searches the hierarchy, so a static collider that has just gained a body above it gets the right
// answer before the next step. An unregistered collider has none.
RigidBody* Collider::attachedRigidBody() const {
    if (!proxy_) return nullptr;
    if (proxy_->body && !proxy_->attachDirty) return proxy_->body->rb;
    World* w = sceneObject().world();
    auto* p = w ? w->findModule<PhysicsWorld>() : nullptr;
    return p ? registeredBodyFor(sceneObject(), p->impl()) : nullptr;
}

std::string Collider::describe() const {
    std::string s;
    if (World* w = sceneObject().world(); w && !w->activeSceneName().empty())
        s = "Scene \"" + w->activeSceneName() + "\", ";
    return s + "object \"" + sceneObject().path() + "\": " + typeName();
}

// Gives the size that buildShape can use. A negative side is taken by magnitude, while zero and
// NaN become 0.001: (2, -3, 0) gives (2, 3, 0.001). The stored size stays as it was set, and the
// warning comes once per collider, not on each rebuild.
Vec3 BoxCollider::effectiveSize() const {
    Vec3 s = size_;
    bool bad = false;
    for (int i = 0; i < 3; ++i) {
        if (!(s[i] > 0)) {
            bad = true;
            s[i] = std::isfinite(s[i]) && s[i] < 0 ? -s[i] : 0.001f;
        }
    }
    if (bad && !warned_) {
        warned_ = true;
        Log::warning(describe() + ".size " + formatVec(size_) + " is not positive; using " + formatVec(s));
    }
    return s;
}

// The comparison is false for NaN as well, so that also ends up as 0.001.
float CapsuleCollider::effectiveRadius() const {
    if (radius_ > 0) return radius_;
    if (!warnedRadius_) {
        warnedRadius_ = true;
        Log::warning(describe() + ".radius " + std::to_string(radius_) + " is not positive; using 0.001");
    }
    return 0.001f;
}

float CapsuleCollider::effectiveHeight() const {
    float d = 2 * effectiveRadius();
    if (height_ >= d) return height_;
    if (!warnedHeight_) {
        warnedHeight_ = true;
        Log::warning(describe() + ".height " + std::to_string(height_) + " is less than the diameter " +
                     std::to_string(d) + "; using the diameter");
    }
    return d;
}

float SphereCollider::effectiveRadius() const {
    if (radius_ > 0) return radius_;
    if (!warned_) {
        warned_ = true;
        Log::warning(describe() + ".radius " + std::to_string(radius_) + " is not positive; using 0.001");
    }
    return 0.001f;
}

void BoxCollider::reflect() {
    Reflect<BoxCollider> r("BoxCollider");
    reflectCommon(r);
    r.field("size", &BoxCollider::size_);
}

void CapsuleCollider::reflect() {
    Reflect<CapsuleCollider> r("CapsuleCollider");
    reflectCommon(r);
    r.field("radius", &CapsuleCollider::radius_)
        .field("height", &CapsuleCollider::height_)
        .field("direction", &CapsuleCollider::direction_);
}

void SphereCollider::reflect() {
    Reflect<SphereCollider> r("SphereCollider");
    reflectCommon(r);
    r.field("radius", &SphereCollider::radius_);
}

// ---------------------------------------------------------------- rigid bodies

RigidBody::RigidBody(const RigidBody& o)
    : Component(o),
      mass_(o.mass_),
      drag_(o.drag_),
      angularDrag_(o.angularDrag_),
      friction_(o.friction_),
      isKinematic_(o.isKinematic_),
      useGravity_(o.useGravity_),
      freezeRotation_(o.freezeRotation_),
      centerOfMass_(o.centerOfMass_) {}

// Covers a body destroyed while still registered, so that Impl does not keep a pointer to it.
RigidBody::~RigidBody() {
    if (body_)
        if (World* w = sceneObject().world())
            if (auto* p = w->findModule<PhysicsWorld>()) p->removeBody(*this);
}

// Bullet holds the velocity while the body is registered. Outside that time the stored value
// stands in: addBody passes it to Bullet and removeBody saves it again.
Vec3 RigidBody::velocity() const {
    return body_ ? physics_detail::fromBt(body_->body->getLinearVelocity()) : pendingVelocity_;
}

// The value is stored even when Bullet cannot take it, so a velocity set before the body is
// enabled takes effect at registration. On a registered kinematic body Bullet's value is left
// alone, since syncPoses derives it from movement.
void RigidBody::setVelocity(const Vec3& v) {
    pendingVelocity_ = v;
    if (body_ && !isKinematic_) body_->body->setLinearVelocity(physics_detail::toBt(v));
}

Vec3 RigidBody::angularVelocity() const {
    return body_ ? physics_detail::fromBt(body_->body->getAngularVelocity()) : pendingAngular_;
}

void RigidBody::setAngularVelocity(const Vec3& w) {
    pendingAngular_ = w;
    if (body_ && !isKinematic_) body_->body->setAngularVelocity(physics_detail::toBt(w));
}

// A force on an unregistered or kinematic body is dropped, not kept for later. Bullet adds up the
// others until its next step.
void RigidBody::addForce(const Vec3& f) {
    if (body_ && !isKinematic_) body_->body->applyCentralForce(physics_detail::toBt(f));
}

// Only marks the body as stale. The settings reach Bullet in rebuildBody at the next sync, so
// several setters in a row cost one rebuild.
void RigidBody::changed() {
    if (!body_) return;
    if (World* w = sceneObject().world())
        if (auto* p = w->findModule<PhysicsWorld>()) p->bodyChanged(*this);
}

void RigidBody::setKinematic(bool on) {
    if (on == isKinematic_) return;
    isKinematic_ = on;
    changed();
}
void RigidBody::setCenterOfMass(const Vec3& c) {
    centerOfMass_ = c;
    changed();
}
// Bullet takes a mass of 0 to mean a body that cannot move, so zero, negative and NaN values
// become a tiny positive mass.
void RigidBody::setMass(float m) {
    mass_ = m > 0 ? m : 0.0001f;
    changed();
}
void RigidBody::setUseGravity(bool on) {
    useGravity_ = on;
    changed();
}
void RigidBody::setFreezeRotation(bool on) {
    freezeRotation_ = on;
    changed();
}
// Friction affects neither mass nor shape, so it goes straight to Bullet without a rebuild.
void RigidBody::setFriction(float f) {
    friction_ = f;
    if (body_) body_->body->setFriction(f);
}
void RigidBody::setDrag(float d) {
    drag_ = d;
    changed();
}

void RigidBody::onEnable() {
    if (World* w = sceneObject().world()) w->module<PhysicsWorld>().addBody(*this);
}

void RigidBody::onDisable() {
    if (World* w = sceneObject().world())
        if (auto* p = w->findModule<PhysicsWorld>()) p->removeBody(*this);
}

void RigidBody::reflect() {
    Reflect<RigidBody>("RigidBody")
        .field("mass", &RigidBody::mass_)
        .field("drag", &RigidBody::drag_)
        .field("angularDrag", &RigidBody::angularDrag_)
        .field("friction", &RigidBody::friction_)
        .field("isKinematic", &RigidBody::isKinematic_)
        .field("useGravity", &RigidBody::useGravity_)
        .field("freezeRotation", &RigidBody::freezeRotation_)
        .field("centerOfMass", &RigidBody::centerOfMass_);
}

void GroundPlane::onEnable() {
    if (World* w = sceneObject().world()) w->module<PhysicsWorld>().addGround(*this);
}

void GroundPlane::onDisable() {
    if (World* w = sceneObject().world())
        if (auto* p = w->findModule<PhysicsWorld>()) p->removeGround(*this);
}

void GroundPlane::reflect() {
    Reflect<GroundPlane>("GroundPlane");
}

// ---------------------------------------------------------------- the Bullet side

namespace physics_detail {

namespace {

// Detection pairs are tested after the step; the dispatcher only handles what needs a response.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // The pair stays in Bullet's pair cache, where collectContacts finds it after the step; only
    // the contact calculation is skipped here.
    if (isDetection(a) && isDetection(b)) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

struct ChainPose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};

ChainPose worldPose(const SceneObject& o) {
    const Transform& t = o.transform();
    return {t.position(), t.rotation(), t.lossyScale()};
}

// Compares the local pose of the object and of each ancestor with what recordChain stored. A
// different ancestor or a longer chain shows up inside the loop, a shorter one in the count at the
// end. The comparison is exact, so a pose set again to the same values counts as unchanged.
bool chainChanged(const Proxy& p) {
    size_t i = 0;
    for (const SceneObject* o = &p.collider->sceneObject(); o; o = o->parent(), ++i) {
        if (i >= p.chain.size()) return true;
        const ChainLevel& c = p.chain[i];
        const Transform& t = o->transform();
        if (c.object != o || c.position != t.localPosition() || c.rotation != t.localRotation() ||
            c.scale != t.localScale())
            return true;
    }
    return i != p.chain.size();
}

void recordChain(Proxy& p) {
    p.chain.clear();
    for (const SceneObject* o = &p.collider->sceneObject(); o; o = o->parent()) {
        const Transform& t = o->transform();
        p.chain.push_back({o, t.localPosition(), t.localRotation(), t.localScale()});
    }
}

// Collects what a built shape depends on, using the values as set and not the corrected ones.
// syncPoses compares keys to decide between moving an object and rebuilding it. The casts rely on
// shape() matching the real class.
ShapeKey keyFor(const Collider& c, const Vec3& scale) {
    ShapeKey k;
    k.kind = static_cast<int>(c.shape());
    k.center = c.center();
    k.scale = scale;
    k.trigger = c.isTrigger();
    switch (c.shape()) {
        case ColliderShape::Box:
            k.dims = static_cast<const BoxCollider&>(c).size();
            break;
        case ColliderShape::Capsule: {
            auto& cc = static_cast<const CapsuleCollider&>(c);
            // The direction is stored as a number in the third slot, so turning the capsule
            // changes the key.
            k.dims = Vec3(cc.radius(), cc.height(), float(static_cast<int>(cc.direction())));
            break;
        }
        case ColliderShape::Sphere:
            k.dims = Vec3(static_cast<const SphereCollider&>(c).radius(), 0, 0);
            break;
    }
    return k;
}

btTransform poseFor(const Collider& c, const ChainPose& w) {
    // The centre is scaled, then rotated, then moved. An unrotated object at (10, 0, 0) with scale
    // 2 and centre (0, 1, 0) puts the shape at (10, 2, 0).
    Vec3 origin = w.position + w.rotation * (w.scale * c.center());
    return btTransform(toBt(w.rotation), toBt(origin));
}

// The Bullet body's pose: the object's pose moved to the centre of mass.
btTransform bodyPose(const Vec3& position, const Quat& rotation, const RigidBody& rb) {
    return btTransform(toBt(rotation), toBt(position + rotation * rb.centerOfMass()));
}

btTransform bodyPose(const RigidBody& rb) {
    const Transform& t = rb.sceneObject().transform();
    return bodyPose(t.position(), t.rotation(), rb);
}

// Accepts about 0.00001 of distance, written as its square. A quaternion and its negative are the
// same rotation, so the dot product may be near 1 or near -1.
bool nearlySame(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10) return false;
    return std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1) < 1e-7;
}
}  // namespace

// The order follows the constructor arguments: the dispatcher needs the configuration, and the
// dynamics world needs all four of the others.
Impl::Impl(World& w) : world(w) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    dispatcher->setNearCallback(nearCallback);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                         config.get());
    dynamics->setGravity(btVector3(0, -9.81f, 0));
    // Static objects are re-boxed only when they move (updateSingleAabb), not on every step.
    dynamics->setForceUpdateAllAabbs(false);
}

// Vehicles are told first, while the bodies still exist. Objects then leave the Bullet world
// before they are freed, and the back pointers are cleared so that a collider or body that
// outlives this world does not reach into it.
Impl::~Impl() {
    for (auto* v : vehicles) v->physicsGone();
    for (auto& [seq, p] : proxies) {
        if (p->inWorld) dynamics->removeCollisionObject(p->object.get());
        p->collider->proxy_ = nullptr;
    }
    for (auto& [seq, b] : bodies) {
        if (b->inWorld) dynamics->removeRigidBody(b->body.get());
        b->rb->body_ = nullptr;
    }
    for (auto& g : grounds) dynamics->removeRigidBody(g->body.get());
}

// Only registers the collider. It has no Bullet object until attach runs in the next syncTopology,
// which every step and query calls first.
void Impl::addProxy(Collider& c) {
    if (c.proxy_) return;
    auto p = std::make_unique<Proxy>();
    p->collider = &c;
    p->seq = c.sequence();
    c.proxy_ = p.get();
    // takeMoved skips branches whose count is 0, so this has to be matched by the -1 in
    // removeProxy.
    c.sceneObject().addCollidersBelow(1);
    p->listIndex = list.size();
    list.push_back(p.get());
    pendingAttach.push_back(p.get());
    // The raw pointers taken above stay valid, because moving the unique_ptr does not move the
    // Proxy.
    proxies.emplace(p->seq, std::move(p));
}

void Impl::removeProxy(Collider& c) {
    Proxy* p = c.proxy_;
    if (!p) return;
    uint64_t seq = p->seq;
    // Its contacts are forgotten without an exit hook, so the other side hears nothing.
    std::erase_if(contacts, [seq](const PairKey& k) { return k.a == seq || k.b == seq; });
    extractProxy(*p);
    if (p->body) {
        Body& b = *p->body;
        std::erase(b.solids, p);
        b.dirty = true;
        // The compound holds plain pointers to its children's shapes, one of which is about to be
        // freed with the proxy. It is emptied completely, and the dirty flag has rebuildBody fill
        // it again.
        if (b.compound)
            while (b.compound->getNumChildShapes() > 0)
                b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    }
    std::erase(pendingAttach, p);
    // Fills the gap with the last entry instead of shifting the list, then corrects that entry's
    // index. This also works when the removed proxy is itself the last.
    list[p->listIndex] = list.back();
    list[p->listIndex]->listIndex = p->listIndex;
    list.pop_back();
    c.proxy_ = nullptr;
    c.sceneObject().addCollidersBelow(-1);
    // Frees the proxy, which is why seq was copied at the start.
    proxies.erase(seq);
}

// Creates the Bullet body but does not put it in the Bullet world; rebuildBody does that once the
// colliders are attached. The small sphere gives Bullet a shape to hold until then. No motion
// state is passed, since syncPoses and writeBack copy the poses themselves.
void Impl::addBody(RigidBody& rb) {
    if (rb.body_) return;
    auto b = std::make_unique<Body>();
    b->rb = &rb;
    b->seq = ++bodySeq;
    b->compound = std::make_unique<btCompoundShape>();
    b->placeholder = std::make_unique<btSphereShape>(0.01f);
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), nullptr, b->placeholder.get());
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserIndex(kBodyObject);
    b->body->setUserPointer(b.get());
    b->body->setWorldTransform(bodyPose(rb));
    b->body->setLinearVelocity(toBt(rb.pendingVelocity_));
    b->body->setAngularVelocity(toBt(rb.pendingAngular_));
    rb.body_ = b.get();
    bodyOf[&rb] = b.get();
    bodies.emplace(b->seq, std::move(b));
    attachAllDirty = true;  // colliders below it now belong to it
}

void Impl::removeBody(RigidBody& rb) {
    Body* b = rb.body_;
    if (!b) return;
    // Saved so that a body that is disabled and enabled again carries on at the speed it had.
    rb.pendingVelocity_ = fromBt(b->body->getLinearVelocity());
    rb.pendingAngular_ = fromBt(b->body->getAngularVelocity());
    // Told before anything is taken apart, so a vehicle can still let go of the Bullet body.
    for (auto* v : vehicles) v->bodyGone(rb);
    while (b->compound->getNumChildShapes() > 0)
        b->compound->removeChildShapeByIndex(b->compound->getNumChildShapes() - 1);
    if (b->inWorld) dynamics->removeRigidBody(b->body.get());
    // Its colliders fall to an ancestor's body or become static at the next sync; their contacts
    // end silently, as if the colliders had been disabled.
    for (auto& [s, p] : proxies)
        if (p->body == b) {
            p->body = nullptr;
            uint64_t seq = p->seq;
            std::erase_if(contacts, [seq](const PairKey& k) { return k.a == seq || k.b == seq; });
        }
    attachAllDirty = true;
    bodyOf.erase(&rb);
    rb.body_ = nullptr;
    bodies.erase(b->seq);
}

// Takes the object out of the Bullet world but keeps it for reuse. It reads p.body to decide
// whether something without a body has changed, so it has to run before the proxy changes owner.
// stillRevision also rises when such an object is inserted or moved and when ground comes or goes.
void Impl::extractProxy(Proxy& p) {
    if (!p.inWorld) return;
    if (!p.body) ++stillRevision;
    dynamics->removeCollisionObject(p.object.get());
    p.inWorld = false;
}

// Builds the shape at its world size, so it has to be built again when the scale changes. A
// mirrored axis has the same extent, hence the absolute values. Assigning p.shape frees the old
// shape, so callers first take the object out of the world and empty any compound that holds it.
void Impl::buildShape(Proxy& p, const Vec3& scale) {
    Collider& c = *p.collider;
    Vec3 s(std::abs(scale.x), std::abs(scale.y), std::abs(scale.z));
    std::unique_ptr<btCollisionShape> shape;
    switch (c.shape()) {
        case ColliderShape::Box: {
            Vec3 half = static_cast<BoxCollider&>(c).effectiveSize() * s * 0.5f;
            // Bullet counts a box's margin as part of its size, so a thin box needs a thin margin.
            // A smallest half extent of 0.05 gets 0.005, and from 0.4 upwards it is the full 0.04.
            float smallest = std::max(std::min({half.x, half.y, half.z}), 1e-5f);
            auto box = std::make_unique<btBoxShape>(toBt(half));
            box->setMargin(std::min(0.04f, smallest * 0.1f));
            shape = std::move(box);
            break;
        }
        case ColliderShape::Capsule: {
            auto& cc = static_cast<CapsuleCollider&>(c);
            int axis = std::clamp(static_cast<int>(cc.direction()), 0, 2);
            float along = s[axis];
            // A capsule's cross-section has to stay round, so the larger of the two sideways
            // scales is used.
            float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            float r = std::max(cc.effectiveRadius() * across, 1e-5f);
            // Bullet wants the length between the centres of the round ends, not the full height.
            // Radius 0.5, height 2 and direction 1 (y) under scale (1, 2, 3) give r = 1.5, h = 4
            // and cyl = 1.
            float h = std::max(cc.effectiveHeight() * along, 2 * r);
            float cyl = h - 2 * r;
            if (axis == 0)
                shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (axis == 2)
                shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else
                shape = std::make_unique<btCapsuleShape>(r, cyl);
            break;
        }
        case ColliderShape::Sphere: {
            float r = static_cast<SphereCollider&>(c).effectiveRadius() * std::max({s.x, s.y, s.z});
            shape = std::make_unique<btSphereShape>(std::max(r, 1e-5f));
            break;
        }
    }
    p.shape = std::move(shape);
    // Records what the shape was built from, so syncPoses can tell when it is out of date.
    p.key = keyFor(c, scale);
    p.revision = c.revision_;
}

// Needs p.shape, p.pose and p.body to be settled first. A solid without a body becomes a static
// rigid body that bodies bump into and that also takes part in detection. Everything else becomes
// a plain collision object without any response.
void Impl::insertProxy(Proxy& p) {
    if (!p.body) ++stillRevision;
    Collider& c = *p.collider;
    bool trigger = c.isTrigger();
    if (!p.body && !trigger) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, p.shape.get());
        auto rb = std::make_unique<btRigidBody>(info);
        p.object = std::move(rb);
        p.object->setUserIndex(kStaticSolid);
        p.group = kDynStatic | kDetectStatic;
    } else {
        // A plain object from before is used again. One left from a time as a wall is a rigid
        // body, and has to be replaced.
        if (!p.object || p.object->getInternalType() != btCollisionObject::CO_COLLISION_OBJECT)
            p.object = std::make_unique<btCollisionObject>();
        p.object->setCollisionShape(p.shape.get());
        p.object->setUserIndex(kDetectOnly);
        p.group = p.body ? kDetectMoving : kDetectStatic;
    }
    p.object->setUserPointer(&p);
    int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (p.body)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    else
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    if (!p.body && !trigger) flags = btCollisionObject::CF_STATIC_OBJECT;  // a wall
    p.object->setCollisionFlags(flags);
    p.object->setFriction(0.5f);
    p.object->setWorldTransform(p.pose);
    // A new number makes collectContacts test this object's pairs again instead of reusing last
    // step's answers.
    p.poseRevision = ++poseClock;
    if (p.group & kDynStatic) {
        dynamics->addRigidBody(static_cast<btRigidBody*>(p.object.get()), p.group, kBody | kDetectMoving);
    } else {
        // Bullet pairs two objects only if each one's mask accepts the other's group. Detection
        // objects without a body accept just moving ones, so scenery is not paired with scenery.
        int mask = p.body ? (kDetectStatic | kDetectMoving) : kDetectMoving;
        dynamics->addCollisionObject(p.object.get(), p.group, mask);
    }
    // Static objects sleep so the step does not re-box them; moving ones stay awake.
    p.object->forceActivationState(p.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    dynamics->updateSingleAabb(p.object.get());
    p.inWorld = true;
}

// Brings one proxy in line with the hierarchy: out of the world, over to the right body, then a
// fresh pose and shape, and back in. Runs for new colliders, after a body comes or goes, and when
// a trigger turns solid or the reverse.
void Impl::attach(Proxy& p) {
    p.attachDirty = false;
    extractProxy(p);
    RigidBody* rb = registeredBodyFor(p.collider->sceneObject(), *this);
    Body* nb = rb ? bodyOf[rb] : nullptr;
    if (p.body != nb) {
        if (p.body) {
            std::erase(p.body->solids, &p);
            p.body->dirty = true;
        }
        p.body = nb;
    }
    // Only solids join the compound; a trigger belongs to the body without being part of what
    // collides. The search prevents a second entry when attach runs again for the same body.
    if (nb && !p.collider->isTrigger() &&
        std::find(nb->solids.begin(), nb->solids.end(), &p) == nb->solids.end()) {
        nb->solids.push_back(&p);
        nb->dirty = true;
    }
    // A solid that has become a trigger has to leave the compound.
    if (nb && p.collider->isTrigger()) {
        if (std::erase(nb->solids, &p)) nb->dirty = true;
    }
    recordChain(p);
    ChainPose w = worldPose(p.collider->sceneObject());
    p.pose = poseFor(*p.collider, w);
    // Its shape may be shared with a compound: strip that before replacing it.
    if (nb && nb->compound)
        while (nb->compound->getNumChildShapes() > 0)
            nb->compound->removeChildShapeByIndex(nb->compound->getNumChildShapes() - 1);
    buildShape(p, w.scale);
    insertProxy(p);
}

// Applies the body's settings and solids to Bullet. The body leaves the world first and is added
// again at the end, because Bullet applies the collision mask and world gravity when a body is
// added. A dynamic body keeps its velocity throughout.
void Impl::rebuildBody(Body& b) {
    b.dirty = false;
    RigidBody& rb = *b.rb;
    btRigidBody& body = *b.body;
    if (b.inWorld) {
        dynamics->removeRigidBody(&body);
        b.inWorld = false;
    }
    while (b.compound->getNumChildShapes() > 0)
        b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    // Fixes the order of the compound's children whatever order they were attached in. syncPoses
    // depends on child i belonging to solids[i].
    std::sort(b.solids.begin(), b.solids.end(),
              [](const Proxy* x, const Proxy* y) { return x->seq < y->seq; });
    btTransform pose = bodyPose(rb);
    body.setWorldTransform(pose);
    // Children are placed relative to the centre of mass. Without rotation, a body at x = 2 and a
    // collider at x = 5 give a child at x = 3.
    btTransform inv = pose.inverse();
    for (Proxy* p : b.solids) b.compound->addChildShape(inv * p->pose, p->shape.get());
    // A body without solids keeps the small sphere and a mask of 0, so it still falls and moves
    // but touches nothing.
    bool empty = b.solids.empty();
    body.setCollisionShape(empty ? static_cast<btCollisionShape*>(b.placeholder.get()) : b.compound.get());
    body.setUserIndex(empty ? kEmptyBody : kBodyObject);
    body.setFriction(rb.friction());
    body.setDamping(rb.drag_, rb.angularDrag_);
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    // Bullet expects a kinematic body to have zero mass. Leftover speeds are cleared, since from
    // here on the scene moves it.
    if (rb.isKinematic()) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        body.setCollisionFlags(flags);
        btVector3 inertia(0, 0, 0);
        if (!empty)
            b.compound->calculateLocalInertia(rb.mass(), inertia);
        else
            b.placeholder->calculateLocalInertia(rb.mass(), inertia);
        body.setMassProps(rb.mass(), inertia);
    }
    body.setAngularFactor(rb.freezeRotation() ? 0.0f : 1.0f);
    // The flag has to be set before the body is added, because adding gives world gravity to a
    // body without it. The setGravity call after that clears what an earlier time with gravity
    // left behind.
    if (rb.useGravity())
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    else
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.updateInertiaTensor();
    int mask = empty ? 0 : (kDynStatic | kBody);
    dynamics->addRigidBody(&body, kBody, mask);
    if (!rb.useGravity()) body.setGravity(btVector3(0, 0, 0));
    // The body never falls asleep, so a velocity or force set from a script works without waking
    // it.
    body.forceActivationState(DISABLE_DEACTIVATION);
    b.inWorld = true;
    // Records the scene pose that Bullet now matches, so syncPoses does not take it for a move
    // made outside physics.
    b.writtenPosition = rb.sceneObject().transform().position();
    b.writtenRotation = rb.sceneObject().transform().rotation();
    b.written = true;
}

// Brings ownership and shapes up to date. When a body came or went, any collider may have a new
// owner, so the short queue is replaced by all proxies. Bodies are rebuilt after the attaching is
// done, so one that gained ten colliders is rebuilt once.
void Impl::syncTopology() {
    if (attachAllDirty) {
        attachAllDirty = false;
        pendingAttach.clear();
        for (auto& [seq, p] : proxies) pendingAttach.push_back(p.get());
    }
    if (!pendingAttach.empty()) {
        auto list = std::move(pendingAttach);
        pendingAttach.clear();
        // Attaching in order of creation keeps the result independent of how the proxies were
        // queued or stored.
        std::sort(list.begin(), list.end(), [](const Proxy* x, const Proxy* y) { return x->seq < y->seq; });
        for (Proxy* p : list) attach(*p);
    }
    for (auto& [seq, b] : bodies)
        if (b->dirty) rebuildBody(*b);
}

// Carries changes made in the scene over to Bullet. It needs syncTopology to have run, since it
// assumes that each proxy has its Bullet object.
void Impl::syncPoses() {
    float dt = world.fixedDeltaTime();
    for (auto& [seq, b] : bodies) {
        RigidBody& rb = *b->rb;
        const Transform& t = rb.sceneObject().transform();
        Vec3 pos = t.position();
        Quat rot = t.rotation();
        // A pose that equals the one last recorded means that nothing but physics has moved the
        // body. A kinematic body that stood still loses the velocity of its last move.
        if (pos == b->writtenPosition && rot == b->writtenRotation) {
            if (rb.isKinematic()) b->body->setLinearVelocity(btVector3(0, 0, 0));
            continue;
        }
        btTransform pose = bodyPose(pos, rot, rb);
        if (rb.isKinematic()) {
            // The speed that covers the distance in one step: 0.1 units with a dt of 0.02 gives 5
            // units per second. A dynamic body is simply placed at the new pose and keeps its
            // velocity.
            b->body->setLinearVelocity(toBt((pos - b->writtenPosition) / dt));
        }
        b->body->setWorldTransform(pose);
        b->body->setInterpolationWorldTransform(pose);
        b->writtenPosition = pos;
        b->writtenRotation = rot;
    }
    // Only colliders on objects whose pose changed since the last sync (or that were edited) can
    // need anything; they are taken in the order of the collider list, as a sweep would meet them.
    takeMoved();
    for (Proxy* moved : movedScratch) {
        Proxy& p = *moved;
        bool edited = p.revision != p.collider->revision_;
        // An object can be in the queue although its pose ended up the same, so the recorded chain
        // decides.
        if (!edited && !chainChanged(p)) continue;
        ChainPose w = worldPose(p.collider->sceneObject());
        recordChain(p);
        p.pose = poseFor(*p.collider, w);
        ShapeKey key = keyFor(*p.collider, w.scale);
        p.revision = p.collider->revision_;
        if (!(key == p.key)) {
            // A new shape, or trigger turned solid: build and insert afresh.
            if (key.trigger != p.key.trigger) {
                p.attachDirty = true;
                attach(p);
                continue;
            }
            extractProxy(p);
            if (p.body) {
                // The compound points at the shape that buildShape is about to free. The body is
                // marked dirty and filled again in the last loop of this method.
                Body& b = *p.body;
                while (b.compound->getNumChildShapes() > 0)
                    b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
                b.dirty = true;
            }
            buildShape(p, w.scale);
            insertProxy(p);
            continue;
        }
        p.object->setWorldTransform(p.pose);
        p.poseRevision = ++poseClock;
        // An object without a body sleeps, so Bullet's step will not refresh its bounding box; it
        // has to be done here.
        if (!p.body) {
            dynamics->updateSingleAabb(p.object.get());
            ++stillRevision;
        }
    }
    // Solid colliders that moved against their body's pose move in its compound.
    for (auto& [seq, b] : bodies) {
        if (b->dirty) {
            rebuildBody(*b);
            continue;
        }
        btTransform inv = bodyPose(*b->rb).inverse();
        for (int i = 0; i < int(b->solids.size()) && i < b->compound->getNumChildShapes(); ++i) {
            btTransform rel = inv * b->solids[size_t(i)]->pose;
            // Recomputing from world poses gives small rounding differences even for a collider
            // that is fixed to its body. The tolerance keeps those from updating the compound on
            // each step.
            if (!nearlySame(rel, b->compound->getChildTransform(i)))
                b->compound->updateChildTransform(i, rel, true);
        }
    }
}

// Fills movedScratch with the registered colliders on or below the objects that the world noted as
// moved, and empties that queue. The queued flag keeps a collider from being listed twice when
// both its object and a parent moved; the flags are reset only after the walk.
void Impl::takeMoved() {
    movedScratch.clear();
    std::vector<Ref<SceneObject>>& queue = world.movedObjects();
    // The lambda receives itself as an argument, since it cannot name itself to recurse.
    auto visit = [this](SceneObject& o, auto& self) -> void {
        for (auto& c : o.components())
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->proxy_ && !col->proxy_->queued) {
                col->proxy_->queued = true;
                movedScratch.push_back(col->proxy_);
            }
        for (auto& ch : o.children())
            if (ch->collidersBelow() != 0) self(*ch, self);
    };
    for (auto& r : queue) {
        SceneObject* o = r.get();
        if (!o) continue;
        o->clearPoseQueued();
        if (o->collidersBelow() != 0) visit(*o, visit);
    }
    queue.clear();
    std::sort(movedScratch.begin(), movedScratch.end(),
              [](const Proxy* a, const Proxy* b) { return a->listIndex < b->listIndex; });
    for (Proxy* p : movedScratch) p->queued = false;
}

// Copies the simulated poses into the scene. Kinematic bodies are skipped because the scene drives
// them.
void Impl::writeBack() {
    for (auto& [seq, b] : bodies) {
        RigidBody& rb = *b->rb;
        if (rb.isKinematic()) continue;
        const btTransform& t = b->body->getWorldTransform();
        Transform& tr = rb.sceneObject().transform();
        Quat rot = fromBt(t.getRotation());
        // The reverse of bodyPose: Bullet's origin is the centre of mass, so its rotated offset is
        // taken off again.
        tr.setPosition(fromBt(t.getOrigin()) - rot * rb.centerOfMass());
        if (!rb.freezeRotation()) tr.setRotation(rot);
        // Read back from the transform and not taken from the values just set, because conversion
        // through a parent may round them. syncPoses compares exactly and would see a move.
        b->writtenPosition = tr.position();
        b->writtenRotation = tr.rotation();
    }
}

namespace {
// Two boxes, decided without GJK where the answer is certain: 1 overlap, 0 apart, -1 ask GJK.
// Each box is its core (half extents less the margin) grown by the margin, as GJK sees it.
//  - apart: along a face normal of either core the cores are further apart than both margins;
//  - overlap: the point of one core nearest the other's centre lies well inside that other core.
// Anything closer to the boundary than a small tolerance goes to GJK, so the answer is GJK's.
int boxesOverlap(const btBoxShape& a, const btTransform& ta, const btBoxShape& b, const btTransform& tb) {
    const btVector3 ha = a.getHalfExtentsWithoutMargin(), hb = b.getHalfExtentsWithoutMargin();
    const btScalar reach = a.getMargin() + b.getMargin();
    const btMatrix3x3& ra = ta.getBasis();
    const btMatrix3x3& rb = tb.getBasis();
    const btVector3 d = tb.getOrigin() - ta.getOrigin();
    // The tolerance grows with the boxes, as rounding errors do.
    const btScalar eps = btScalar(1e-4) * (btScalar(1) + ha.length() + hb.length());
    for (int i = 0; i < 3; ++i) {
        btVector3 axis = ra.getColumn(i);
        // How far the other box reaches along this axis. A box with half extents of 1, turned by
        // 45 degrees, reaches about 1.41.
        btScalar r = hb.x() * btFabs(axis.dot(rb.getColumn(0))) + hb.y() * btFabs(axis.dot(rb.getColumn(1))) +
                     hb.z() * btFabs(axis.dot(rb.getColumn(2)));
        // Two upright boxes with half extents of 0.5 and margins of 0.04 have cores of 0.46. With
        // centres 1.2 apart on x the gap is 0.28, more than the 0.08 of both margins, so they are
        // apart.
        if (btFabs(d.dot(axis)) - ha[i] - r > reach + eps) return 0;
    }
    for (int i = 0; i < 3; ++i) {
        btVector3 axis = rb.getColumn(i);
        btScalar r = ha.x() * btFabs(axis.dot(ra.getColumn(0))) + ha.y() * btFabs(axis.dot(ra.getColumn(1))) +
                     ha.z() * btFabs(axis.dot(ra.getColumn(2)));
        if (btFabs(d.dot(axis)) - hb[i] - r > reach + eps) return 0;
    }
    auto inside = [eps](const btVector3& h, const btTransform& t, const btVector3& p) {
        btVector3 l = t.invXform(p);
        return btFabs(l.x()) < h.x() - eps && btFabs(l.y()) < h.y() - eps && btFabs(l.z()) < h.z() - eps;
    };
    // Clamps the point to the box in the box's own frame, which gives the closest point of the
    // box, and returns it in world space.
    auto nearest = [](const btVector3& h, const btTransform& t, const btVector3& p) {
        btVector3 l = t.invXform(p);
        l.setValue(btClamped(l.x(), -h.x(), h.x()), btClamped(l.y(), -h.y(), h.y()),
                   btClamped(l.z(), -h.z(), h.z()));
        return t(l);
    };
    if (inside(hb, tb, nearest(ha, ta, tb.getOrigin()))) return 1;
    if (inside(ha, ta, nearest(hb, tb, ta.getOrigin()))) return 1;
    // Boxes can also be separated along a direction made from two edges, which is not tested
    // above, so finding no gap does not prove an overlap.
    return -1;
}
}  // namespace

// Both shapes have to be convex. That holds for the boxes, capsules and spheres that buildShape
// makes and for the query box of overlapBox. Shapes that just touch, at a distance of 0, count as
// overlapping.
bool Impl::overlaps(const btCollisionObject& a, const btCollisionObject& b) {
    auto* sa = static_cast<const btConvexShape*>(a.getCollisionShape());
    auto* sb = static_cast<const btConvexShape*>(b.getCollisionShape());
    if (sa->getShapeType() == BOX_SHAPE_PROXYTYPE && sb->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        int known = boxesOverlap(*static_cast<const btBoxShape*>(sa), a.getWorldTransform(),
                                 *static_cast<const btBoxShape*>(sb), b.getWorldTransform());
        if (known >= 0) return known == 1;
    }
    simplex.reset();
    // GJK alone: separated shapes give their distance (margins included); shapes whose cores
    // intersect give no closest points at all, which is an overlap. No depth solver runs: the
    // contact reports only need yes or no.
    btGjkPairDetector gjk(sa, sb, &simplex, nullptr);
    btGjkPairDetector::ClosestPointInput in;
    in.m_transformA = a.getWorldTransform();
    in.m_transformB = b.getWorldTransform();
    btPointCollector out;
    gjk.getClosestPoints(in, out, nullptr);
    return !out.m_hasResult || out.m_distance <= 0;
}

// Fills scratch with the pairs that overlap now, for deliver to compare with the previous ones.
// The detection objects stand where syncPoses put them, so what Bullet moved in this step counts
// in the next.
void Impl::collectContacts() {
    scratch.clear();
    memoScratch.clear();
    btOverlappingPairCache* cache = dynamics->getPairCache();
    const btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        auto* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        if (!isDetection(a) || !isDetection(b)) continue;
        auto* pa = static_cast<Proxy*>(a->getUserPointer());
        auto* pb = static_cast<Proxy*>(b->getUserPointer());
        // A pair counts only if at least one side is a trigger, at least one has a body, the two
        // do not share that body, and they are not on the same object. The test for equal bodies
        // comes after the one for no bodies, so two nulls do not reach it.
        if (!pa->collider->isTrigger() && !pb->collider->isTrigger()) continue;
        if (!pa->body && !pb->body) continue;
        if (pa->body == pb->body) continue;
        if (&pa->collider->sceneObject() == &pb->collider->sceneObject()) continue;
        // The pair cache can still list pairs whose boxes have since parted. This cheap test drops
        // them before the exact one.
        if (!TestAabbAgainstAabb2(pairs[i].m_pProxy0->m_aabbMin, pairs[i].m_pProxy0->m_aabbMax,
                                  pairs[i].m_pProxy1->m_aabbMin, pairs[i].m_pProxy1->m_aabbMax))
            continue;
        // Putting the lower sequence number first gives a pair the same key whichever side Bullet
        // lists first.
        Proxy* lo = pa->seq < pb->seq ? pa : pb;
        Proxy* hi = lo == pa ? pb : pa;
        PairMemo memo{{lo->seq, hi->seq}, lo->poseRevision, hi->poseRevision, false};
        // If neither side has a new pose revision since the last step, the old answer still holds
        // and the shape test is skipped. Revisions come from one rising counter, so an equal
        // number means an untouched pose. The search needs memos to be sorted, which the end of
        // this method sees to.
        auto known = std::lower_bound(memos.begin(), memos.end(), memo);
        if (known != memos.end() && known->key == memo.key && known->revisionA == memo.revisionA &&
            known->revisionB == memo.revisionB)
            memo.overlap = known->overlap;
        else
            memo.overlap = overlaps(*a, *b);
        memoScratch.push_back(memo);
        if (memo.overlap) scratch.push_back(memo.key);
    }
    // deliver walks this list side by side with the old one, and inContact searches it by halving;
    // both need it sorted and free of duplicates.
    std::sort(scratch.begin(), scratch.end());
    scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
    std::sort(memoScratch.begin(), memoScratch.end());
    // Pairs not met in this step drop out of the memory here. Swapping keeps both buffers' storage
    // for the next step.
    memos.swap(memoScratch);
    memoScratch.clear();
}

namespace {
enum class Report { Exit, Enter, Stay };

bool canReceive(const SceneObject& o) {
    return o.activeInHierarchy() && !pendingDestroy(o);
}

// Asked again during delivery, because an earlier hook may have disabled or destroyed the
// collider, its object or an ancestor.
bool colliderLive(const Collider& c) {
    return c.registered() && c.isActiveAndEnabled() && !c.destroyRequested() && canReceive(c.sceneObject());
}
}  // namespace

// Walks the old and the new sorted pairs together. With 1-2 and 3-4 before and 3-4 and 5-6 now,
// 1-2 is an exit, 3-4 a stay and 5-6 an enter.
void Impl::deliver() {
    exits.clear();
    enters.clear();
    stays.clear();
    size_t i = 0, j = 0;
    while (i < contacts.size() || j < scratch.size()) {
        if (j >= scratch.size() || (i < contacts.size() && contacts[i] < scratch[j]))
            exits.push_back(contacts[i++]);
        else if (i >= contacts.size() || scratch[j] < contacts[i])
            enters.push_back(scratch[j++]);
        else {
            stays.push_back(scratch[j]);
            ++i;
            ++j;
        }
    }
    // Swapped before any hook runs, so inContact already gives the new state inside a hook. Hooks
    // that remove colliders change contacts, while the loops below walk the three separate lists.
    contacts.swap(scratch);

    auto dispatch = [this](Report kind, const PairKey& key) {
        // Only a hook can take a side out of physics or switch it off, so the two sides are looked
        // up again only after one ran: a pair whose objects have no trigger hooks costs one lookup.
        Proxy* pa = nullptr;
        Proxy* pb = nullptr;
        bool checked = false;
        // Looks the sides up by number, not by a kept pointer, because a hook may have freed a
        // proxy.
        auto stillThere = [&] {
            if (checked) return true;
            pa = find(key.a);
            pb = find(key.b);
            checked = pa && pb && colliderLive(*pa->collider) && colliderLive(*pb->collider);
            return checked;
        };
        const uint8_t hook = kind == Report::Enter  ? kTriggerEnterHook
                             : kind == Report::Stay ? kTriggerStayHook
                                                    : kTriggerExitHook;
        // Recipients in order: the lower collider's object, the higher one's, then each side's body object.
        for (int slot = 0; slot < 4; ++slot) {
            if (!stillThere()) return;  // one side left physics: the contact ended silently
            SceneObject* target = &(slot % 2 == 0 ? pa : pb)->collider->sceneObject();
            if (slot >= 2) {
                Proxy* self = slot % 2 == 0 ? pa : pb;
                RigidBody* rb = self->body ? self->body->rb : nullptr;
                // When the body sits on the collider's own object, that object was already told in
                // slot 0 or 1.
                if (!rb || &rb->sceneObject() == target) continue;
                target = &rb->sceneObject();
            }
            // Goes by index and reads the size each time, since a hook may add or remove
            // components while the loop runs.
            for (size_t k = 0; k < target->components().size(); ++k) {
                Component* c = target->components()[k].get();
                // One without this hook would do nothing: the checks below are for the others.
                if (!(c->overriddenHooks() & hook)) continue;
                if (!canReceive(*target)) break;
                if (!stillThere()) return;
                if (!c->isActiveAndEnabled() || c->destroyRequested()) continue;
                Collider& o = *(slot % 2 == 0 ? pb : pa)->collider;
                // Cleared before the call, so the next recipient is reached only after both sides
                // are looked up again.
                checked = false;
                switch (kind) {
                    case Report::Exit:
                        c->onTriggerExit(o);
                        break;
                    case Report::Enter:
                        c->onTriggerEnter(o);
                        break;
                    case Report::Stay:
                        c->onTriggerStay(o);
                        break;
                }
            }
        }
    };
    // Exits come first, so a component that passes from one trigger straight into another hears of
    // leaving before entering.
    for (auto& k : exits) dispatch(Report::Exit, k);
    for (auto& k : enters) dispatch(Report::Enter, k);
    for (auto& k : stays) dispatch(Report::Stay, k);
}

}  // namespace physics_detail

// ---------------------------------------------------------------- the module

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<physics_detail::Impl>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;

// The order matters: ownership and shapes before poses, poses before the vehicles and Bullet use
// them, and the results back in the scene before hooks can read them.
void PhysicsWorld::fixedStep(float dt) {
    auto& m = *impl_;
    ++m.ticks;
    m.syncTopology();
    m.syncPoses();
    // A copy: a vehicle's step may register or drop vehicles.
    m.vehicleScratch.assign(m.vehicles.begin(), m.vehicles.end());
    for (auto* v : m.vehicleScratch) v->prePhysicsStep(m, dt);
    // With 0 as the maximum number of substeps, Bullet advances by exactly dt in one go, without
    // saving up time or interpolating.
    m.dynamics->stepSimulation(dt, 0, dt);
    m.writeBack();
    m.collectContacts();
    m.deliver();
}

// Forgets the contacts without exit hooks. A pair that still overlaps at the next step is reported
// as an enter.
void PhysicsWorld::sceneUnloaded() {
    impl_->contacts.clear();
}

std::vector<Collider*> PhysicsWorld::overlapBox(const Vec3& center, const Vec3& halfExtents,
                                                const Quat& rotation) {
    std::vector<Collider*> out;
    overlapBox(center, halfExtents, rotation, out);
    return out;
}

// Returns triggers and solids alike, in order of creation. Colliders added since the last step are
// included, but poses are not synced here, so one that has moved since then is found where it was.
void PhysicsWorld::overlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                              std::vector<Collider*>& out) {
    using namespace physics_detail;
    out.clear();
    auto& m = *impl_;
    m.syncTopology();
    Vec3 half = glm::abs(halfExtents);
    btBoxShape box(toBt(half));
    // The same margin rule as in buildShape, so the query box behaves like a collider of that
    // size.
    box.setMargin(std::min(0.04f, std::max(std::min({half.x, half.y, half.z}), 1e-5f) * 0.1f));
    btCollisionObject query;
    query.setCollisionShape(&box);
    query.setWorldTransform(btTransform(toBt(rotation), toBt(center)));
    btVector3 lo, hi;
    box.getAabb(query.getWorldTransform(), lo, hi);

    // Gathers candidates by bounding box only. For a rotated query that box covers more than the
    // query itself, so overlaps decides afterwards. Returning true keeps the search going.
    struct Collect : btBroadphaseAabbCallback {
        std::vector<Proxy*>& found;
        explicit Collect(std::vector<Proxy*>& f) : found(f) {}
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (isDetection(o)) found.push_back(static_cast<Proxy*>(o->getUserPointer()));
            return true;
        }
    } collect(m.queryScratch);
    m.queryScratch.clear();
    m.broadphase->aabbTest(lo, hi, collect);
    for (Proxy* p : m.queryScratch)
        if (m.overlaps(query, *p->object)) out.push_back(p->collider);
    std::sort(out.begin(), out.end(),
              [](const Collider* a, const Collider* b) { return a->sequence() < b->sequence(); });
}

// Finds the nearest hit and leaves hit untouched when it returns false. As with overlapBox, new
// colliders count but moves since the last sync do not.
bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                           bool includeTriggers, const SceneObject* passThrough) {
    using namespace physics_detail;
    auto& m = *impl_;
    m.syncTopology();
    float len = glm::length(direction);
    // Written as negated comparisons so that NaN is refused together with zero and negative
    // values.
    if (!(len > 0) || !(maxDistance > 0)) return false;
    Vec3 dir = direction / len;
    btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        bool triggers;
        const SceneObject* passThrough;
        Callback(const btVector3& f, const btVector3& t, bool tr, const SceneObject* p)
            : ClosestRayResultCallback(f, t), triggers(tr), passThrough(p) {}
        // Takes the place of Bullet's group and mask test. A body's compound is passed over
        // because detection objects already stand for its colliders, so a hit names a single
        // collider.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() == kGroundObject) return true;
            if (!isDetection(o)) return false;
            const Collider& c = *static_cast<Proxy*>(o->getUserPointer())->collider;
            if (!triggers && c.isTrigger()) return false;
            // Skips the given object and everything below it, so a ray can start inside a figure
            // without hitting the figure itself.
            if (passThrough &&
                (&c.sceneObject() == passThrough || c.sceneObject().isDescendantOf(*passThrough)))
                return false;
            return true;
        }
    } cb(from, to, includeTriggers, passThrough);
    m.dynamics->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    // Ground has no collider, so a hit on it comes back with a null one; callers have to check
    // before using it.
    hit.collider = cb.m_collisionObject->getUserIndex() == kGroundObject
                       ? nullptr
                       : static_cast<Proxy*>(cb.m_collisionObject->getUserPointer())->collider;
    hit.point = fromBt(cb.m_hitPointWorld);
    hit.normal = glm::normalize(fromBt(cb.m_hitNormalWorld));
    // The fraction is measured along the whole ray: 0.25 with a maxDistance of 40 is 10.
    hit.distance = float(cb.m_closestHitFraction) * maxDistance;
    return true;
}

void PhysicsWorld::setGravity(const Vec3& g) {
    impl_->dynamics->setGravity(physics_detail::toBt(g));
}
Vec3 PhysicsWorld::gravity() const {
    return physics_detail::fromBt(impl_->dynamics->getGravity());
}
uint64_t PhysicsWorld::tickCount() const {
    return impl_->ticks;
}
size_t PhysicsWorld::colliderCount() const {
    return impl_->proxies.size();
}
size_t PhysicsWorld::contactCount() const {
    return impl_->contacts.size();
}

// Builds the key with the lower number first, as collectContacts does. Two solids give false even
// when they touch, because only pairs with a trigger are recorded.
bool PhysicsWorld::inContact(const Collider& a, const Collider& b) const {
    physics_detail::PairKey k = a.sequence() < b.sequence()
                                    ? physics_detail::PairKey{a.sequence(), b.sequence()}
                                    : physics_detail::PairKey{b.sequence(), a.sequence()};
    return std::binary_search(impl_->contacts.begin(), impl_->contacts.end(), k);
}

void PhysicsWorld::addCollider(Collider& c) {
    impl_->addProxy(c);
}
void PhysicsWorld::removeCollider(Collider& c) {
    impl_->removeProxy(c);
}
void PhysicsWorld::addBody(RigidBody& b) {
    impl_->addBody(b);
}
void PhysicsWorld::removeBody(RigidBody& b) {
    impl_->removeBody(b);
}
void PhysicsWorld::bodyChanged(RigidBody& b) {
    if (b.body_) b.body_->dirty = true;
}

// Adds an endless horizontal plane at the object's present height. The height is read once, so
// moving the object later has no effect until it is registered again. The plane collides with
// bodies only and has no proxy, so it takes no part in trigger contacts.
void PhysicsWorld::addGround(GroundPlane& g) {
    using namespace physics_detail;
    if (g.registered_) return;
    auto gr = std::make_unique<Ground>();
    gr->plane = &g;
    float y = g.sceneObject().transform().position().y;
    gr->shape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), y);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, gr->shape.get());
    gr->body = std::make_unique<btRigidBody>(info);
    gr->body->setUserIndex(kGroundObject);
    gr->body->setFriction(0.8f);
    impl_->dynamics->addRigidBody(gr->body.get(), kDynStatic, kBody);
    impl_->grounds.push_back(std::move(gr));
    ++impl_->stillRevision;
    g.registered_ = true;
}

void PhysicsWorld::removeGround(GroundPlane& g) {
    if (!g.registered_) return;
    auto& list = impl_->grounds;
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->plane == &g) {
            // Bullet has to let go of the body before the erase below frees it.
            impl_->dynamics->removeRigidBody((*it)->body.get());
            list.erase(it);
            ++impl_->stillRevision;
            break;
        }
    g.registered_ = false;
}

// A vehicle that is already listed is not added again, so it steps once per tick.
void PhysicsWorld::addVehicle(VehicleController& v) {
    if (std::find(impl_->vehicles.begin(), impl_->vehicles.end(), &v) == impl_->vehicles.end())
        impl_->vehicles.push_back(&v);
}

void PhysicsWorld::removeVehicle(VehicleController& v) {
    std::erase(impl_->vehicles, &v);
}

}  // namespace engine

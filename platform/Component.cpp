/*
 * Ties a component to its scene object and world, and supplies the coroutine plumbing for timed
 * sequences. Delayed calls and sequences are handed to the world, while enabling and destruction
 * reach it only once the object has one. Sequence frames come from per-thread free lists, and a
 * sequence awaited by another is linked to it as parent and child.
 */
#include "platform/Component.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace engine {

Component::Component() : life_(std::make_shared<LifeToken>()) {}

// The copy gets its own life token, so destroying one component does not mark the other dead.
Component::Component(const Component& other)
    : life_(std::make_shared<LifeToken>()), enabled_(other.enabled_), hooks_(other.hooks_) {}

Component::~Component() {
    life_->alive = false;
}

Transform& Component::transform() const {
    return object_->transform();
}

World& Component::world() const {
    // Only the world may be absent here; object_ must already be set.
    return object_->world_ ? *object_->world_ : World::get();
}

const std::string& Component::name() const {
    return object_->name();
}

const std::string& Component::typeName() const {
    static const std::string unnamed = "Component";
    return type_ ? type_->name : unnamed;
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (object_ && object_->world_) object_->world_->componentEnabledChanged(*this);
}

void Component::destroy() {
    // With no world to queue the request, only the flag is set.
    if (object_ && object_->world_)
        object_->world_->requestDestroy(*this);
    else
        destroyRequested_ = true;
}

void Component::invoke(std::string_view operation, float seconds) {
    world().scheduleInvoke(*this, operation, seconds);
}
void Component::cancelInvoke(std::string_view operation) {
    world().cancelInvoke(*this, operation, false);
}
void Component::cancelInvoke() {
    world().cancelInvoke(*this, {}, true);
}
bool Component::isInvoking(std::string_view operation) const {
    return world().isInvoking(*this, operation);
}

void Component::startSequence(TimedSequence sequence) {
    world().startSequence(*this, std::move(sequence));
}
void Component::stopAllSequences() {
    world().stopSequences(*this);
}

void TimedSequence::promise_type::unhandled_exception() {
    // Rethrowing is how the handler reaches the exception's type; neither catch passes it on, so
    // it ends here with failed set.
    failed = true;
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("Timed sequence stopped by an error: ") + e.what());
    } catch (...) {
        Log::error("Timed sequence stopped by an error");
    }
}

namespace {
// Coroutine frames by size class (multiples of 64 bytes up to 4 KiB), one set of lists per thread.
// A freed frame goes back to its list; larger frames use the heap. Under the address sanitizer the
// pool is off, so a frame used after it ended is still caught.
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kFrameClasses = 64;

struct FreeFrame {
    FreeFrame* next;
};

// Set once this thread's pool is gone (thread exit): frames freed later go straight to the heap.
thread_local bool tFramePoolGone = false;

struct FramePool {
    FreeFrame* lists[kFrameClasses] = {};
    ~FramePool() {
        // Set before the lists are emptied, so a frame freed later on this thread does not touch
        // the dead pool.
        tFramePoolGone = true;
        for (FreeFrame*& head : lists)
            while (head) {
                FreeFrame* f = head;
                head = f->next;
                ::operator delete(static_cast<void*>(f));
            }
    }
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif

// Rounds up to a zero-based class: 64 bytes give 0, 65 give 1, 4096 give 63, and 4097 give 64,
// which is past the lists and goes to the heap.
std::size_t frameClass(std::size_t size) {
    return (size + kFrameGrain - 1) / kFrameGrain - 1;
}

FramePool& framePool() {
    thread_local FramePool pool;
    return pool;
}
}  // namespace

void* TimedSequence::promise_type::operator new(std::size_t size) {
    std::size_t k = frameClass(size);
    if (!kPoolFrames || k >= kFrameClasses || tFramePoolGone) return ::operator new(size);
    FreeFrame*& head = framePool().lists[k];
    if (FreeFrame* f = head) {
        head = f->next;
        return f;
    }
    // Allocates the full class size, since a later, larger frame of that class may reuse the
    // block: 100 bytes take 128.
    return ::operator new((k + 1) * kFrameGrain);
}

void TimedSequence::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    std::size_t k = frameClass(size);
    if (!kPoolFrames || k >= kFrameClasses || tFramePoolGone) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    FreeFrame*& head = framePool().lists[k];
    f->next = head;
    head = f;
}

// Both links are set before the resume because the nested sequence runs inside that call.
// Returning false, when it has already finished, lets the parent continue without suspending.
bool TimedSequence::await_suspend(Handle parent) noexcept {
    awaitingParent_ = parent;
    h_.promise().parent = parent;
    auto& w = parent.promise().wait;
    w = {};
    w.kind = SequenceWait::Kind::Child;
    parent.promise().child = h_;
    h_.resume();  // run the nested sequence now, until its first wait
    return !h_.done();
}

void TimedSequence::await_resume() noexcept {
    if (awaitingParent_) awaitingParent_.promise().child = {};
}

namespace detail {
uint64_t currentFrame() {
    return World::get().frameCount();
}
double currentTime() {
    return World::get().time();
}
std::shared_ptr<AsyncOperation> shareOperation(AsyncOperation* op) {
    // The operation must already be owned by a shared_ptr.
    return op ? op->shared_from_this() : nullptr;
}
}  // namespace detail

}  // namespace engine

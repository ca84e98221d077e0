#include "platform/Component.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace engine {

Component::Component() : life_(std::make_shared<LifeToken>()) {}

Component::Component(const Component& other) : life_(std::make_shared<LifeToken>()), enabled_(other.enabled_) {}

Component::~Component() { life_->alive = false; }

Transform& Component::transform() const { return object_->transform(); }

World& Component::world() const { return object_->world_ ? *object_->world_ : World::get(); }

const std::string& Component::name() const { return object_->name(); }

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
    if (object_ && object_->world_)
        object_->world_->requestDestroy(*this);
    else
        destroyRequested_ = true;
}

void Component::invoke(std::string_view operation, float seconds) { world().scheduleInvoke(*this, operation, seconds); }
void Component::cancelInvoke(std::string_view operation) { world().cancelInvoke(*this, operation, false); }
void Component::cancelInvoke() { world().cancelInvoke(*this, {}, true); }
bool Component::isInvoking(std::string_view operation) const { return world().isInvoking(*this, operation); }

void Component::startSequence(TimedSequence sequence) { world().startSequence(*this, std::move(sequence)); }
void Component::stopAllSequences() { world().stopSequences(*this); }

void TimedSequence::promise_type::unhandled_exception() {
    failed = true;
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("Timed sequence stopped by an error: ") + e.what());
    } catch (...) {
        Log::error("Timed sequence stopped by an error");
    }
}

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
uint64_t currentFrame() { return World::get().frameCount(); }
double currentTime() { return World::get().time(); }
std::shared_ptr<AsyncOperation> shareOperation(AsyncOperation* op) { return op ? op->shared_from_this() : nullptr; }
}  // namespace detail

}  // namespace engine

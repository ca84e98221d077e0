#pragma once
// Timed sequences: C++20 coroutines started on a component and resumed by the world once per frame
// (step 4 of the frame) when their wait is over. A sequence waits at least until the next frame.
// It stops when its object leaves the active hierarchy or its component is destroyed, not when the
// component is only disabled. Awaiting another TimedSequence runs it as a nested sequence.
//
// Hand-offs between a parent and its nested sequence are plain calls and returns, never symmetric
// transfer (an awaiter returning a coroutine handle): that needs tail calls, which WebAssembly
// without its tail-call extension lacks. A parent starts its child from await_suspend and stays
// running when the child ends before its first wait; a child that ends later suspends for good, and
// whoever resumed it (World::resumeSequence) resumes the parents that were waiting on it.
//
// Note on awaiters: g++ 12 destroys a temporary awaiter of a co_await expression twice when its
// destructor is not trivial. Our awaiters are therefore trivially destructible (they hand what they
// own to the promise), and TimedSequence's destructor is safe to run twice on the same object.

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>  // the browser build's library predates <coroutine>
#endif
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

namespace engine {

#if __has_include(<coroutine>)
namespace coro = std;
#else
namespace coro = std::experimental;
#endif

class AsyncOperation;

struct SequenceWait {
    enum class Kind { None, Frame, Seconds, Until, Operation, Child };
    Kind kind = Kind::None;
    uint64_t frame = 0;  // the frame in which the wait began
    double until = 0.0;  // scaled time for Seconds
    std::function<bool()> condition;
    std::shared_ptr<AsyncOperation> operation;
};

class TimedSequence {
public:
    struct promise_type {
        SequenceWait wait;
        coro::coroutine_handle<promise_type> parent;
        coro::coroutine_handle<promise_type> child;
        bool failed = false;

        TimedSequence get_return_object() {
            return TimedSequence(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        // Suspends at its end; the resumer hands control back to the parent.
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Frames are recycled through size-class free lists, so a sequence started in a steady
        // frame (a periodic sampler, say) takes nothing from the heap.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = coro::coroutine_handle<promise_type>;

    TimedSequence() = default;
    explicit TimedSequence(Handle h) : h_(h) {}
    TimedSequence(TimedSequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    TimedSequence& operator=(TimedSequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    TimedSequence(const TimedSequence&) = delete;
    TimedSequence& operator=(const TimedSequence&) = delete;
    ~TimedSequence() {
        if (h_) h_.destroy();
        h_ = {};  // see the note on awaiters above
    }

    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }
    bool valid() const { return static_cast<bool>(h_); }

    // Nesting: co_await childSequence();
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    // Runs the nested sequence until its first wait; false (the parent goes on at once) when it
    // ended before waiting.
    bool await_suspend(Handle parent) noexcept;
    void await_resume() noexcept;

private:
    Handle h_;
    Handle awaitingParent_;
};

namespace detail {
uint64_t currentFrame();
double currentTime();
}  // namespace detail

// co_await Wait(seconds): scaled game time.
struct Wait {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(TimedSequence::Handle h) const {
        auto& w = h.promise().wait;
        w = {};
        w.kind = SequenceWait::Kind::Seconds;
        w.frame = detail::currentFrame();
        w.until = detail::currentTime() + static_cast<double>(seconds);
    }
    void await_resume() const noexcept {}
};

// co_await NextFrame(): resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(TimedSequence::Handle h) const {
        auto& w = h.promise().wait;
        w = {};
        w.kind = SequenceWait::Kind::Frame;
        w.frame = detail::currentFrame();
    }
    void await_resume() const noexcept {}
};

// co_await Until{predicate}: checked once per frame from the next frame on. The predicate must be
// trivially destructible (capture pointers or references, not owning objects): see the note above.
template <class F>
struct Until {
    F condition;
    static_assert(std::is_trivially_destructible_v<F>, "capture pointers or references only");
    bool await_ready() const noexcept { return false; }
    void await_suspend(TimedSequence::Handle h) const {
        auto& w = h.promise().wait;
        w = {};
        w.kind = SequenceWait::Kind::Until;
        w.frame = detail::currentFrame();
        w.condition = condition;
    }
    void await_resume() const noexcept {}
};
template <class F>
Until(F) -> Until<F>;

namespace detail {
std::shared_ptr<AsyncOperation> shareOperation(AsyncOperation* op);
}

// co_await WaitFor{operation}: resumes once a background load is done. An empty operation waits one frame.
struct WaitFor {
    AsyncOperation* operation = nullptr;  // not owning: see the note above
    WaitFor(const std::shared_ptr<AsyncOperation>& op) : operation(op.get()) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(TimedSequence::Handle h) const {
        auto& w = h.promise().wait;
        w = {};
        w.kind = operation ? SequenceWait::Kind::Operation : SequenceWait::Kind::Frame;
        w.frame = detail::currentFrame();
        w.operation = detail::shareOperation(operation);
    }
    void await_resume() const noexcept {}
};

}  // namespace engine

#pragma once
// A list of handlers that any number of subscribers join and leave by id. Used for class-wide
// events (popup outcomes, app state) and for the events of ad objects. Safe to use from several
// threads: handlers are copied under the lock and called outside it, so a handler may subscribe,
// unsubscribe or fire again without deadlocking.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    int subscribe(Handler h) {
        std::lock_guard lock(mutex_);
        int id = nextId_++;
        handlers_.push_back({id, std::make_shared<Handler>(std::move(h))});
        return id;
    }
    void unsubscribe(int id) {
        std::lock_guard lock(mutex_);
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }
    void clear() {
        std::lock_guard lock(mutex_);
        handlers_.clear();
    }
    size_t count() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }
    // Calls every handler subscribed when the call began, in subscription order.
    void operator()(Args... args) const {
        std::vector<Entry> copy;
        {
            std::lock_guard lock(mutex_);
            copy = handlers_;
        }
        for (auto& e : copy)
            if (*e.fn) (*e.fn)(args...);
    }

private:
    struct Entry {
        int id;
        std::shared_ptr<Handler> fn;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> handlers_;
    int nextId_ = 1;
};

}  // namespace engine

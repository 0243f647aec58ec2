#pragma once

// Private: one process-wide observer function that any thread may set and call.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class ObserverSlot {
public:
    using Observer = std::function<void(const std::string&)>;

    // An empty function empties the slot; gives whether the slot now holds one.
    bool set(Observer observer) {
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = observer ? std::make_shared<Observer>(std::move(observer)) : nullptr;
        return current_ != nullptr;
    }

    // Calls the observer outside the lock, so that it may set the slot itself.
    void notify(const std::string& text) {
        std::shared_ptr<Observer> observer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            observer = current_;
        }
        if (observer) (*observer)(text);
    }

private:
    std::mutex mutex_;
    std::shared_ptr<Observer> current_;
};

}  // namespace platform

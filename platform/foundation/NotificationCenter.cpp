#include "platform/foundation/NotificationCenter.h"

#include <atomic>

#include "platform/foundation/Trace.h"

namespace platform {

struct NotificationCenter::Registration {
    const void* observer;
    Block block;
    std::string name;
    const void* object;
    std::atomic<bool> removed{false};
};

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers may remove themselves during static destruction.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::addObserverBlock(const void* observer, Block block, const std::string& name,
                                          const void* object) {
    if (traceEnabled()) trace("NotificationCenter.addObserver " + name);
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->block = std::move(block);
    registration->name = name;
    registration->object = object;
    std::lock_guard<std::mutex> lock(mutex_);
    registrations_.push_back(std::move(registration));
}

void NotificationCenter::removeObserver(const void* observer) {
    if (traceEnabled()) trace("NotificationCenter.removeObserver");
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = registrations_.begin(); it != registrations_.end();) {
        if ((*it)->observer == observer) {
            // A delivery in progress holds its own snapshot; the flag keeps it from calling.
            (*it)->removed = true;
            it = registrations_.erase(it);
        } else {
            ++it;
        }
    }
}

void NotificationCenter::postNotificationName(const std::string& name, const void* object, const UserInfo& userInfo) {
    if (traceEnabled()) trace("NotificationCenter.post " + name);
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& registration : registrations_) {
            if (registration->name == name && (registration->object == nullptr || registration->object == object))
                matching.push_back(registration);
        }
    }
    const Notification notification{name, object, userInfo};
    for (const auto& registration : matching) {
        if (!registration->removed) registration->block(notification);
    }
}

}  // namespace platform

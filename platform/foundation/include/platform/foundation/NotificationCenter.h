#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace platform {

using Value = std::variant<bool, long long, double, std::string>;
using UserInfo = std::map<std::string, Value>;

struct Notification {
    std::string name;
    const void* object = nullptr;
    UserInfo userInfo;
};

// One default centre per process. Registration is thread-safe; a post delivers
// synchronously on the posting thread, in registration order, and returns after
// every observer ran. An observer removed during a delivery is not called afterwards.
class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // object == nullptr observes posts from any sender.
    template <class T>
    void addObserver(T* observer, void (T::*selector)(const Notification&), const std::string& name,
                     const void* object) {
        addObserverBlock(
            static_cast<const void*>(observer),
            [observer, selector](const Notification& n) { (observer->*selector)(n); }, name, object);
    }

    void addObserverBlock(const void* observer, Block block, const std::string& name, const void* object);

    // Removes every registration of the observer.
    void removeObserver(const void* observer);

    void postNotificationName(const std::string& name, const void* object, const UserInfo& userInfo = {});

private:
    struct Registration;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
};

}  // namespace platform

#include "platform/foundation/Trace.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace platform {
namespace {

std::atomic<bool> enabled{false};

std::mutex& observerMutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

std::shared_ptr<std::function<void(const std::string&)>>& observerSlot()
{
    static auto* slot = new std::shared_ptr<std::function<void(const std::string&)>>;
    return *slot;
}

} // namespace

bool traceEnabled()
{
    return enabled.load(std::memory_order_relaxed);
}

void trace(const std::string& event)
{
    if (!traceEnabled())
        return;
    std::shared_ptr<std::function<void(const std::string&)>> observer;
    {
        std::lock_guard<std::mutex> lock(observerMutex());
        observer = observerSlot();
    }
    if (observer)
        (*observer)(event);
}

void setTraceObserver(std::function<void(const std::string&)> observer)
{
    std::lock_guard<std::mutex> lock(observerMutex());
    if (observer) {
        observerSlot() = std::make_shared<std::function<void(const std::string&)>>(std::move(observer));
        enabled = true;
    } else {
        observerSlot().reset();
        enabled = false;
    }
}

} // namespace platform

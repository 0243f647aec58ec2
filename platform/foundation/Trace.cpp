#include "platform/foundation/Trace.h"

#include <atomic>

#include "ObserverSlot.h"

namespace platform {
namespace {

std::atomic<bool> enabled{false};

ObserverSlot& slot() {
    // Never destroyed: code may trace during static destruction.
    static ObserverSlot* instance = new ObserverSlot;
    return *instance;
}

}  // namespace

bool traceEnabled() { return enabled.load(std::memory_order_relaxed); }

void trace(const std::string& event) {
    if (traceEnabled()) slot().notify(event);
}

void setTraceObserver(std::function<void(const std::string&)> observer) { enabled = slot().set(std::move(observer)); }

}  // namespace platform

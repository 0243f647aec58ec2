// The monitor's interface with answers and reports that a test scripts (ReachabilityTesting.h):
// one thread per started monitor makes the report at start, then each injected report, in
// order, one at a time; a released monitor reports nothing more.
#include "ReachabilityTesting.h"

#include "HostName.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {
std::mutex& scriptMutex() {
    static auto* m = new std::mutex;  // never destroyed: monitor threads may outlive main
    return *m;
}
std::function<std::optional<ReachabilityFlags>(const std::string&)>& probe() {
    static auto* f = new std::function<std::optional<ReachabilityFlags>(const std::string&)>;
    return *f;
}
ReachabilityFlags answerFor(const std::string& host) {
    std::function<std::optional<ReachabilityFlags>(const std::string&)> p;
    {
        std::lock_guard<std::mutex> g(scriptMutex());
        p = probe();
    }
    if (!p) return {};
    return p(host).value_or(ReachabilityFlags{});
}
}  // namespace

struct ReachabilityMonitor::State {
    std::string host;
    std::weak_ptr<ReachabilityMonitor> owner;
    std::mutex mutex;
    std::condition_variable queued;
    Handler reachable, unreachable;
    bool started = false;
    bool released = false;
    std::deque<ReachabilityFlags> reports;

    static void run(std::shared_ptr<State> s) {
        for (;;) {
            ReachabilityFlags flags;
            Handler handler;
            {
                std::unique_lock<std::mutex> lk(s->mutex);
                s->queued.wait(lk, [&] { return s->released || !s->reports.empty(); });
                if (s->released) return;
                flags = s->reports.front();
                s->reports.pop_front();
                handler = flags.isReachable() ? s->reachable : s->unreachable;
            }
            std::shared_ptr<ReachabilityMonitor> self = s->owner.lock();
            if (!self) return;
            if (handler) handler(*self);
        }
    }
};

namespace {
std::vector<std::weak_ptr<ReachabilityMonitor::State>>& liveStates() {
    static auto* v = new std::vector<std::weak_ptr<ReachabilityMonitor::State>>;
    return *v;
}
}  // namespace

std::shared_ptr<ReachabilityMonitor> ReachabilityMonitor::reachabilityWithHostname(const std::string& hostname) {
    if (!reachability_detail::isValidHostName(hostname)) return nullptr;
    auto state = std::make_shared<State>();
    state->host = hostname;
    std::shared_ptr<ReachabilityMonitor> monitor(new ReachabilityMonitor(state));
    state->owner = monitor;
    return monitor;
}

ReachabilityMonitor::ReachabilityMonitor(std::shared_ptr<State> state) : state_(std::move(state)) {}

ReachabilityMonitor::~ReachabilityMonitor() {
    std::lock_guard<std::mutex> g(state_->mutex);
    state_->released = true;
    state_->queued.notify_all();
}

const std::string& ReachabilityMonitor::hostname() const { return state_->host; }

void ReachabilityMonitor::setReachableBlock(Handler handler) {
    std::lock_guard<std::mutex> g(state_->mutex);
    state_->reachable = std::move(handler);
}

void ReachabilityMonitor::setUnreachableBlock(Handler handler) {
    std::lock_guard<std::mutex> g(state_->mutex);
    state_->unreachable = std::move(handler);
}

bool ReachabilityMonitor::startNotifier() {
    const ReachabilityFlags first = answerFor(state_->host);
    {
        std::lock_guard<std::mutex> g(state_->mutex);
        if (state_->started) return true;
        state_->started = true;
        state_->reports.push_front(first);
    }
    std::thread(&State::run, state_).detach();
    std::lock_guard<std::mutex> g(scriptMutex());
    liveStates().push_back(state_);
    return true;
}

bool ReachabilityMonitor::isReachable() const { return currentFlags().isReachable(); }

ReachabilityFlags ReachabilityMonitor::currentFlags() const { return answerFor(state_->host); }

}  // namespace platform

namespace platform::reachability_testing {

void setProbeOverride(std::function<std::optional<ReachabilityFlags>(const std::string&)> p) {
    std::lock_guard<std::mutex> g(scriptMutex());
    probe() = std::move(p);
}

void injectReport(ReachabilityFlags flags) {
    std::vector<std::shared_ptr<ReachabilityMonitor::State>> states;
    {
        std::lock_guard<std::mutex> g(scriptMutex());
        auto& live = liveStates();
        live.erase(std::remove_if(live.begin(), live.end(), [](const auto& w) { return w.expired(); }), live.end());
        for (auto& w : live)
            if (auto s = w.lock()) states.push_back(std::move(s));
    }
    for (auto& s : states) {
        std::lock_guard<std::mutex> g(s->mutex);
        if (s->released) continue;
        s->reports.push_back(flags);
        s->queued.notify_all();
    }
}

}  // namespace platform::reachability_testing

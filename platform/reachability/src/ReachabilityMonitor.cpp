#include "platform/reachability/ReachabilityMonitor.h"

#include "platform/reachability/ReachabilityTesting.h"
#include "HostProbe.h"
#include "NetlinkWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {
constexpr auto kQueryBudget = 2000ms;
// A link change comes as a burst of link, address and route messages: wait until it has
// been quiet this long, but not longer than the cap, before looking at the host again.
constexpr auto kQuietGap = 40ms;
constexpr auto kBurstCap = 300ms;
}  // namespace

struct ReachabilityMonitor::State {
    std::string host;
    std::weak_ptr<ReachabilityMonitor> owner;

    std::mutex mutex;  // guards the handlers, started and injected
    Handler reachable;
    Handler unreachable;
    bool started = false;
    std::deque<ReachabilityFlags> injected;

    std::atomic<bool> released{false};
    int wakeFd = -1;
    reachability_detail::NetlinkWatch netlink;

    ~State() {
        if (wakeFd >= 0) close(wakeFd);
    }

    void wake() {
        if (wakeFd < 0) return;
        std::uint64_t one = 1;
        ssize_t n = write(wakeFd, &one, sizeof one);
        (void)n;  // the counter only saturates; a wake-up is never lost
    }

    // Calls one handler; false once the monitor has been released.
    bool report(ReachabilityFlags flags) {
        if (released) return false;
        Handler handler;
        {
            std::lock_guard<std::mutex> g(mutex);
            handler = flags.isReachable() ? reachable : unreachable;
        }
        std::shared_ptr<ReachabilityMonitor> self = owner.lock();
        if (!self) return false;
        if (handler) handler(*self);
        return !released;
    }

    // Runs injected reports; false once released.
    bool drainWake() {
        std::uint64_t count;
        ssize_t n = read(wakeFd, &count, sizeof count);
        (void)n;
        for (;;) {
            if (released) return false;
            ReachabilityFlags flags;
            {
                std::lock_guard<std::mutex> g(mutex);
                if (injected.empty()) return true;
                flags = injected.front();
                injected.pop_front();
            }
            if (!report(flags)) return false;
        }
    }

    static void run(std::shared_ptr<State> s) {
        ReachabilityFlags last = reachability_detail::probeHost(s->host, kQueryBudget);
        if (!s->report(last)) return;
        pollfd fds[2] = {{s->netlink.fd(), POLLIN, 0}, {s->wakeFd, POLLIN, 0}};
        for (;;) {
            fds[0].revents = fds[1].revents = 0;
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if ((fds[1].revents & POLLIN) && !s->drainWake()) return;
            if (!(fds[0].revents & (POLLIN | POLLERR))) continue;
            s->netlink.drain();
            const auto burstEnd = Clock::now() + kBurstCap;
            for (;;) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(burstEnd - Clock::now());
                if (left <= 0ms) break;
                fds[0].revents = fds[1].revents = 0;
                int r = poll(fds, 2, static_cast<int>(std::min(left, std::chrono::milliseconds(kQuietGap)).count()));
                if (r == 0) break;
                if (r < 0 && errno != EINTR) return;
                if ((fds[1].revents & POLLIN) && !s->drainWake()) return;
                if (fds[0].revents & (POLLIN | POLLERR)) s->netlink.drain();
            }
            ReachabilityFlags now = reachability_detail::probeHost(s->host, kQueryBudget);
            if (s->released) return;
            if (now != last) {
                last = now;
                if (!s->report(now)) return;
            }
        }
    }
};

namespace {
std::mutex& liveMutex() {
    static auto* m = new std::mutex;
    return *m;
}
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
    // The thread, if any, holds the state; tell it to finish instead of waiting for it here,
    // since it may be waiting for this very thread inside a handler.
    state_->released = true;
    state_->wake();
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
    std::lock_guard<std::mutex> g(state_->mutex);
    if (state_->started) return true;
    if (!state_->netlink.open()) return false;
    state_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state_->wakeFd < 0) {
        state_->netlink.close();
        return false;
    }
    try {
        std::thread(&State::run, state_).detach();
    } catch (const std::system_error&) {
        state_->netlink.close();
        close(state_->wakeFd);
        state_->wakeFd = -1;
        return false;
    }
    state_->started = true;
    std::lock_guard<std::mutex> lg(liveMutex());
    auto& live = liveStates();
    live.erase(std::remove_if(live.begin(), live.end(), [](const auto& w) { return w.expired(); }), live.end());
    live.push_back(state_);
    return true;
}

bool ReachabilityMonitor::isReachable() const { return currentFlags().isReachable(); }

ReachabilityFlags ReachabilityMonitor::currentFlags() const {
    return reachability_detail::probeHost(state_->host, kQueryBudget);
}

}  // namespace platform

namespace platform::reachability_testing {

void injectReport(ReachabilityFlags flags) {
    std::vector<std::shared_ptr<ReachabilityMonitor::State>> states;
    {
        std::lock_guard<std::mutex> g(liveMutex());
        for (auto& w : liveStates())
            if (auto s = w.lock()) states.push_back(std::move(s));
    }
    for (auto& s : states) {
        if (s->released) continue;
        {
            std::lock_guard<std::mutex> g(s->mutex);
            s->injected.push_back(flags);
        }
        s->wake();
    }
}

}  // namespace platform::reachability_testing

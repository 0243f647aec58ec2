#include "platform/reachability/ReachabilityMonitor.h"

#include "HostProbe.h"
#include "Lookups.h"
#include "NetlinkWatch.h"
#include "ResolverWatch.h"

#include "platform/foundation/SystemLog.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace platform {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using reachability_detail::Addresses;

namespace {
// A link change comes as a burst of link, address and route messages: wait until it has
// been quiet this long, but not longer than the cap, before looking at the host again.
constexpr auto kQuietGap = 40ms;
constexpr auto kBurstCap = 300ms;
// How long after the start a query waits for the first lookup: long enough for a resolver on
// a working network, short enough that the first page is not held up by a dead one.
constexpr auto kFirstQueryWait = 200ms;
// Resolver configurations come in rewrites: look up once they have stopped for this long, so
// that a lookup that hangs with a passing configuration does not take a thread of the newest.
constexpr auto kConfigurationQuiet = 300ms;
// A name that does not resolve is looked up again after these, doubling, while it fails.
constexpr auto kFirstRetry = 1000ms;
constexpr auto kLastRetry = 60000ms;

int millisecondsUntil(Clock::time_point when) {
    if (when == Clock::time_point::max()) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left + 1, 0, 24 * 3600 * 1000));
}
}  // namespace

struct ReachabilityMonitor::State {
    std::string host;
    std::optional<Addresses> literal;  // an IP literal needs no lookup
    std::weak_ptr<ReachabilityMonitor> owner;
    std::weak_ptr<State> self;  // what a lookup keeps of the monitor

    std::mutex mutex;  // guards everything below up to the descriptors
    Handler reachable;
    Handler unreachable;
    bool running = false;            // the thread has been started
    bool reporting = false;          // startNotifier has been called
    std::optional<Addresses> known;  // the latest finished lookup, as the thread last took it
    Clock::time_point startedAt;     // of the thread, first time
    std::condition_variable answered;

    std::atomic<bool> released{false};
    int wakeFd = -1;
    reachability_detail::NetlinkWatch netlink;
    reachability_detail::ResolverWatch configuration;
    reachability_detail::Lookups lookups{[this](unsigned generation) { return spawnLookup(generation); }};

    ~State() {
        if (wakeFd >= 0) close(wakeFd);
    }

    void wake() {
        if (wakeFd < 0) return;
        std::uint64_t one = 1;
        ssize_t n = write(wakeFd, &one, sizeof one);
        (void)n;  // the counter only saturates; a wake-up is never lost
    }

    ReachabilityFlags flags() {
        if (literal) return reachability_detail::flagsFor(*literal);
        std::optional<Addresses> addresses;
        {
            std::lock_guard<std::mutex> g(mutex);
            addresses = known;
        }
        return addresses ? reachability_detail::flagsFor(*addresses) : ReachabilityFlags{};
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

    // Opens what the thread listens to and starts it; with the mutex held.
    bool startThread(std::shared_ptr<State> self, std::string& failure) {
        if (running) return true;
        if (!netlink.open()) {
            failure = std::string("no netlink route socket: ") + std::strerror(errno);
            return false;
        }
        if (!configuration.open())
            systemLog("Reachability monitor for " + host +
                      ": resolver configuration not watched: " + std::strerror(errno));
        if (wakeFd >= 0) close(wakeFd);  // left by a thread that ended on an error
        wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd < 0) {
            failure = std::string("no eventfd: ") + std::strerror(errno);
            netlink.close();
            configuration.close();
            return false;
        }
        try {
            std::thread(&State::run, std::move(self)).detach();
        } catch (const std::system_error& e) {
            failure = std::string("no thread: ") + e.what();
            netlink.close();
            configuration.close();
            close(wakeFd);
            wakeFd = -1;
            return false;
        }
        running = true;
        if (startedAt == Clock::time_point{}) startedAt = Clock::now();
        return true;
    }

    static void run(std::shared_ptr<State> s) {
        if (auto failure = s->loop()) systemLog("Reachability monitor for " + s->host + " stopped: " + *failure);
        std::lock_guard<std::mutex> g(s->mutex);
        s->running = false;
    }

    // What the thread alone keeps.
    Clock::time_point retryAt = Clock::time_point::max();
    std::chrono::milliseconds retryDelay = kFirstRetry;

    // A lookup keeps no more than a weak reference, so a released monitor never waits for it.
    bool spawnLookup(unsigned generation) {
        try {
            std::thread([weak = self, name = host, generation] {
                Addresses found = reachability_detail::resolve(name);
                if (auto state = weak.lock()) {
                    state->lookups.finished(generation, std::move(found));
                    state->wake();
                }
            }).detach();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    void lookUp() {
        if (literal) return;
        retryAt = Clock::time_point::max();
        if (!lookups.request()) retryAt = Clock::now() + retryDelay;  // no thread now: try again later
    }

    // Takes a finished lookup; false once released.
    bool takeWake() {
        std::uint64_t count;
        ssize_t n = read(wakeFd, &count, sizeof count);
        (void)n;
        if (released) return false;
        if (std::optional<Addresses> found = lookups.take()) {
            {
                std::lock_guard<std::mutex> g(mutex);
                known = *found;
            }
            answered.notify_all();
            if (found->empty()) {
                retryAt = Clock::now() + retryDelay;
                retryDelay = std::min(retryDelay * 2, kLastRetry);
            } else {
                retryDelay = kFirstRetry;
            }
        }
        // A lookup that waited for a free thread starts now.
        if (!lookups.resume()) retryAt = std::min(retryAt, Clock::now() + retryDelay);
        return true;
    }

    // Gives nothing when released, else what failed.
    std::optional<std::string> loop() {
        lookUp();
        bool reported = false;
        ReachabilityFlags last;
        auto configurationSettled = Clock::time_point::max();
        pollfd fds[3] = {{netlink.fd(), POLLIN, 0}, {wakeFd, POLLIN, 0}, {configuration.fd(), POLLIN, 0}};
        for (;;) {
            if (released) return std::nullopt;
            bool isReporting, hasAnswer;
            {
                std::lock_guard<std::mutex> g(mutex);
                isReporting = reporting;
                hasAnswer = literal || known;
            }
            // Nothing is reported before something is known.
            if (isReporting && hasAnswer) {
                ReachabilityFlags now = flags();
                if (!reported || now != last) {
                    reported = true;
                    last = now;
                    if (!report(now)) return std::nullopt;
                }
            }
            if (Clock::now() >= configurationSettled) {
                configurationSettled = Clock::time_point::max();
                retryDelay = kFirstRetry;
                lookUp();
            }
            if (Clock::now() >= retryAt) lookUp();

            for (auto& f : fds) f.revents = 0;
            int r = poll(fds, 3, millisecondsUntil(std::min(retryAt, configurationSettled)));
            if (r < 0) {
                if (errno == EINTR) continue;
                return std::string("poll failed: ") + std::strerror(errno);
            }
            if ((fds[1].revents & POLLIN) && !takeWake()) return std::nullopt;
            if ((fds[2].revents & POLLIN) && configuration.drain()) {
                lookups.configurationChanged();  // what lookups with the old one give no longer counts
                configurationSettled = Clock::now() + kConfigurationQuiet;
            }
            if (fds[0].revents & POLLNVAL) return std::string("netlink socket lost");
            if (!(fds[0].revents & (POLLIN | POLLERR))) continue;
            netlink.drain();
            const auto burstEnd = Clock::now() + kBurstCap;
            for (;;) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(burstEnd - Clock::now());
                if (left <= 0ms) break;
                fds[0].revents = fds[1].revents = 0;
                r = poll(fds, 2, static_cast<int>(std::min(left, std::chrono::milliseconds(kQuietGap)).count()));
                if (r == 0) break;
                if (r < 0 && errno != EINTR) return std::string("poll failed: ") + std::strerror(errno);
                if ((fds[1].revents & POLLIN) && !takeWake()) return std::nullopt;
                if (fds[0].revents & (POLLIN | POLLERR)) netlink.drain();
            }
            // The network changed: the name may resolve now, or to other addresses (a service
            // that moved, a VPN with a resolver of its own).
            retryDelay = kFirstRetry;
            lookUp();
        }
    }
};

std::shared_ptr<ReachabilityMonitor> ReachabilityMonitor::reachabilityWithHostname(const std::string& hostname) {
    if (!reachability_detail::isValidHostName(hostname)) return nullptr;
    auto state = std::make_shared<State>();
    state->host = hostname;
    state->literal = reachability_detail::literalAddresses(hostname);
    state->self = state;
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
    std::string failure;
    {
        std::lock_guard<std::mutex> g(state_->mutex);
        if (state_->reporting) return true;
        if (state_->startThread(state_, failure)) {
            state_->reporting = true;
            state_->wake();
            return true;
        }
    }
    systemLog("Reachability monitor for " + state_->host + " cannot start: " + failure);
    return false;
}

bool ReachabilityMonitor::isReachable() const { return currentFlags().isReachable(); }

ReachabilityFlags ReachabilityMonitor::currentFlags() const {
    if (!state_->literal) {
        // A monitor that is only asked still needs its thread to look the name up; without
        // one the answer is what is known.
        std::string failure;
        std::unique_lock<std::mutex> lk(state_->mutex);
        if (!state_->running) state_->startThread(state_, failure);
        state_->answered.wait_until(lk, state_->startedAt + kFirstQueryWait, [&] { return state_->known.has_value(); });
    }
    return state_->flags();
}

}  // namespace platform

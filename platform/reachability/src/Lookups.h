#pragma once
// The lookups of one name, each on a thread of its own: getaddrinfo can be neither stopped nor
// cut short, and one that hangs on a silent resolver keeps its thread until the resolver's own
// time-out. So at most two run at a time, whatever the churn: one may hang with an old
// configuration while the other asks with the new. A lookup that cannot start now starts when
// one of them has finished.

#include "HostProbe.h"

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::reachability_detail {

class Lookups {
public:
    static constexpr size_t kMostAtOnce = 2;

    // Starts a thread that looks the name up and then calls finished() with the generation it
    // was given; false when no thread can be had.
    using Spawn = std::function<bool(unsigned generation)>;
    explicit Lookups(Spawn spawn) : spawn_(std::move(spawn)) {}

    // The configuration has changed: answers of lookups that run with the old one are dropped.
    void configurationChanged();
    // Asks for an answer no older than now: a lookup starts now, or once the one that runs
    // with the same configuration has finished, or once a thread is free. False when a
    // thread was needed and could not be had.
    bool request();
    // Called on the lookup's thread.
    void finished(unsigned generation, Addresses found);
    // On the thread that requests, once woken after finished(): the answer with the newest
    // configuration not yet taken, if any.
    std::optional<Addresses> take();
    // Starts a lookup that waited for a free thread; false as for request().
    bool resume();

private:
    bool startIfDue();  // with the mutex held

    Spawn spawn_;
    std::mutex mutex_;
    unsigned generation_ = 0;
    std::vector<unsigned> running_;  // the generation of each lookup that runs
    bool wanted_ = false;            // a lookup is asked for and has not started yet
    std::optional<Addresses> arrived_;
};

}  // namespace platform::reachability_detail

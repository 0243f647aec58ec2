#include "Lookups.h"

#include <algorithm>

namespace platform::reachability_detail {

void Lookups::configurationChanged() {
    std::lock_guard<std::mutex> g(mutex_);
    ++generation_;
    arrived_.reset();
}

bool Lookups::request() {
    std::lock_guard<std::mutex> g(mutex_);
    wanted_ = true;
    return startIfDue();
}

bool Lookups::startIfDue() {
    if (!wanted_) return true;
    // One with the same configuration already asks: the next starts after it, so that its
    // answer is no older than the request.
    if (std::find(running_.begin(), running_.end(), generation_) != running_.end()) return true;
    if (running_.size() >= kMostAtOnce) return true;
    if (!spawn_(generation_)) return false;
    running_.push_back(generation_);
    wanted_ = false;
    return true;
}

void Lookups::finished(unsigned generation, Addresses found) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = std::find(running_.begin(), running_.end(), generation);
    if (it != running_.end()) running_.erase(it);
    if (generation == generation_) arrived_ = std::move(found);
}

std::optional<Addresses> Lookups::take() {
    std::lock_guard<std::mutex> g(mutex_);
    std::optional<Addresses> found;
    found.swap(arrived_);
    return found;
}

bool Lookups::resume() {
    std::lock_guard<std::mutex> g(mutex_);
    return startIfDue();
}

}  // namespace platform::reachability_detail

#include "HostProbe.h"

#include "platform/reachability/ReachabilityTesting.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform::reachability_detail {
namespace {

bool isLabelChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// One getaddrinfo call, shared by every caller that asks for the same host while it runs.
// It runs on a detached thread so that a caller can give up at its deadline; the thread keeps
// the lookup alive by itself, so it never touches memory a caller has let go of.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    std::vector<sockaddr_storage> addresses;
};

std::mutex& lookupsMutex() {
    static auto* m = new std::mutex;  // never destroyed: detached lookups may outlive main
    return *m;
}
std::map<std::string, std::shared_ptr<Lookup>>& lookupsInFlight() {
    static auto* m = new std::map<std::string, std::shared_ptr<Lookup>>;
    return *m;
}

void resolve(const std::string& host, const std::shared_ptr<Lookup>& lookup) {
    std::vector<sockaddr_storage> found;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;  // one entry per address, not one per socket type
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0) {
        for (addrinfo* ai = list; ai; ai = ai->ai_next) {
            if ((ai->ai_family == AF_INET || ai->ai_family == AF_INET6) &&
                ai->ai_addrlen <= sizeof(sockaddr_storage)) {
                sockaddr_storage ss{};
                std::memcpy(&ss, ai->ai_addr, ai->ai_addrlen);
                found.push_back(ss);
            }
        }
        freeaddrinfo(list);
    }
    {
        std::lock_guard<std::mutex> g(lookupsMutex());
        auto it = lookupsInFlight().find(host);
        if (it != lookupsInFlight().end() && it->second == lookup) lookupsInFlight().erase(it);
    }
    std::lock_guard<std::mutex> g(lookup->mutex);
    lookup->addresses = std::move(found);
    lookup->done = true;
    lookup->done_cv.notify_all();
}

std::shared_ptr<Lookup> startOrJoinLookup(const std::string& host) {
    std::lock_guard<std::mutex> g(lookupsMutex());
    auto& slot = lookupsInFlight()[host];
    if (slot) return slot;
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([host, lookup] { resolve(host, lookup); }).detach();
    } catch (const std::system_error&) {
        lookupsInFlight().erase(host);
        std::lock_guard<std::mutex> lg(lookup->mutex);
        lookup->done = true;  // no thread to be had: nothing resolved
        return lookup;
    }
    slot = lookup;
    return lookup;
}

bool hasRoute(const sockaddr_storage& address) {
    sockaddr_storage target = address;
    socklen_t length = 0;
    if (target.ss_family == AF_INET) {
        reinterpret_cast<sockaddr_in*>(&target)->sin_port = htons(9);
        length = sizeof(sockaddr_in);
    } else {
        reinterpret_cast<sockaddr_in6*>(&target)->sin6_port = htons(9);
        length = sizeof(sockaddr_in6);
    }
    int fd = socket(target.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A UDP connect only asks the kernel for a route; no packet leaves.
    bool routed = connect(fd, reinterpret_cast<const sockaddr*>(&target), length) == 0;
    close(fd);
    return routed;
}

std::mutex& overrideMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::function<std::optional<ReachabilityFlags>(const std::string&)>& probeOverride() {
    static auto* f = new std::function<std::optional<ReachabilityFlags>(const std::string&)>;
    return *f;
}

}  // namespace

bool isValidHostName(const std::string& name) {
    if (name.empty()) return false;
    unsigned char scratch[sizeof(in6_addr)];
    if (inet_pton(AF_INET6, name.c_str(), scratch) == 1) return true;
    std::string n = name;
    if (n.back() == '.') n.pop_back();
    if (n.empty() || n.size() > 253) return false;
    size_t start = 0;
    while (start <= n.size()) {
        size_t end = n.find('.', start);
        if (end == std::string::npos) end = n.size();
        size_t len = end - start;
        if (len == 0 || len > 63) return false;
        if (n[start] == '-' || n[end - 1] == '-') return false;
        for (size_t i = start; i < end; ++i)
            if (!isLabelChar(n[i])) return false;
        start = end + 1;
    }
    return true;
}

ReachabilityFlags probeHost(const std::string& host, std::chrono::milliseconds budget) {
    {
        std::function<std::optional<ReachabilityFlags>(const std::string&)> probe;
        {
            std::lock_guard<std::mutex> g(overrideMutex());
            probe = probeOverride();
        }
        if (probe) {
            if (auto flags = probe(host)) return *flags;
        }
    }
    auto lookup = startOrJoinLookup(host);
    std::vector<sockaddr_storage> addresses;
    {
        std::unique_lock<std::mutex> lk(lookup->mutex);
        if (!lookup->done_cv.wait_for(lk, budget, [&] { return lookup->done; })) return {};
        addresses = lookup->addresses;
    }
    for (const auto& a : addresses)
        if (hasRoute(a)) return ReachabilityFlags{ReachabilityFlags::Reachable};
    return {};
}

}  // namespace platform::reachability_detail

namespace platform::reachability_testing {

void setProbeOverride(std::function<std::optional<ReachabilityFlags>(const std::string&)> probe) {
    std::lock_guard<std::mutex> g(reachability_detail::overrideMutex());
    reachability_detail::probeOverride() = std::move(probe);
}

}  // namespace platform::reachability_testing

#pragma once
// Hears changes of the files the resolver reads with inotify: /etc/resolv.conf and /etc/hosts
// themselves (also when one is a file mounted over), the folder that holds each, and, when one
// is a link (as systemd-resolved and NetworkManager make resolv.conf), every link on the way and
// the folder of the file it leads to, so that a target replaced by a rename is heard too.

#include <string>
#include <utility>
#include <vector>

namespace platform::reachability_detail {

class ResolverWatch {
public:
    explicit ResolverWatch(std::vector<std::string> paths = {"/etc/resolv.conf", "/etc/hosts"})
        : paths_(std::move(paths)) {}
    ~ResolverWatch() { close(); }
    ResolverWatch(const ResolverWatch&) = delete;
    ResolverWatch& operator=(const ResolverWatch&) = delete;

    bool open();
    void close();
    int fd() const { return fd_; }
    // Reads the queued events without blocking; true when the configuration may have
    // changed. The watches then follow the links anew.
    bool drain();

private:
    struct Watch {
        int descriptor;
        std::string name;  // the entry of interest in a watched folder; empty for a file
    };
    void arm();
    void watchPath(const std::string& path);
    void watchEntry(const std::string& folder, const std::string& name);

    std::vector<std::string> paths_;
    int fd_ = -1;
    std::vector<Watch> watches_;
};

}  // namespace platform::reachability_detail

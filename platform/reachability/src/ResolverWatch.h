#pragma once
// Hears changes of the resolver configuration with inotify: /etc/resolv.conf itself (also
// when it is a file mounted over), the folder that holds it, and, when it is a link (as
// systemd-resolved and NetworkManager make it), every link on the way and the folder of the
// file it leads to, so that a target replaced by a rename is heard too.

#include <string>
#include <utility>
#include <vector>

namespace platform::reachability_detail {

class ResolverWatch {
public:
    explicit ResolverWatch(std::string path = "/etc/resolv.conf") : path_(std::move(path)) {}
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
    void watchEntry(const std::string& folder, const std::string& name);

    std::string path_;
    int fd_ = -1;
    std::vector<Watch> watches_;
};

}  // namespace platform::reachability_detail

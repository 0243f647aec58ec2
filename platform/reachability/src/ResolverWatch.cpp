#include "ResolverWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace platform::reachability_detail {
namespace {

constexpr unsigned kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_ATTRIB;
constexpr unsigned kFileEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr int kMaxLinks = 8;

std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ResolverWatch::open() {
    close();
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    arm();
    return true;
}

void ResolverWatch::close() {
    if (fd_ >= 0) ::close(fd_);  // drops every watch with it
    fd_ = -1;
    watches_.clear();
}

// A folder that does not exist yet is heard from the nearest one that does.
void ResolverWatch::watchEntry(const std::string& folder, const std::string& name) {
    int wd = inotify_add_watch(fd_, folder.c_str(), kFolderEvents);
    if (wd >= 0) {
        watches_.push_back({wd, name});
        return;
    }
    if (errno == ENOENT && folder != "/" && folder != ".") watchEntry(folderOf(folder), nameOf(folder));
}

void ResolverWatch::arm() {
    for (const auto& w : watches_) inotify_rm_watch(fd_, w.descriptor);
    watches_.clear();
    for (const auto& path : paths_) watchPath(path);
}

void ResolverWatch::watchPath(const std::string& file) {
    std::string path = file;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        watchEntry(folderOf(path), nameOf(path));
        char target[PATH_MAX];
        ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) break;
        target[n] = 0;
        path = target[0] == '/' ? std::string(target) : folderOf(path) + "/" + target;
    }
    // The file itself: a write to it in place, also one through another path (a file
    // mounted over resolv.conf), reaches no folder watch.
    int wd = inotify_add_watch(fd_, file.c_str(), kFileEvents);
    if (wd >= 0) watches_.push_back({wd, std::string()});
}

bool ResolverWatch::drain() {
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                changed = true;
                continue;
            }
            // IN_IGNORED of a watch that arm() dropped itself names no watch of ours any more.
            for (const auto& w : watches_) {
                if (w.descriptor != event->wd) continue;
                if (w.name.empty() || (event->mask & IN_IGNORED) || (event->len > 0 && w.name == event->name))
                    changed = true;
            }
        }
    }
    if (changed) arm();
    return changed;
}

}  // namespace platform::reachability_detail

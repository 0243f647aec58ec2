#include "ownNamespaces.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeProcFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace

std::string enterOwnNamespaces(bool ownNetwork) {
    static bool entered = false;
    if (entered) {
        return std::string();
    }
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    int flags = CLONE_NEWNS | (ownNetwork ? CLONE_NEWNET : 0);
    if (uid != 0) {
        flags |= CLONE_NEWUSER;
    }
    if (unshare(flags) != 0) {
        return failure(uid != 0 ? "cannot make a user namespace" : "cannot make a mount namespace");
    }
    if (uid != 0) {
        // The kernel wants setgroups denied before an unprivileged gid map.
        if (!writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return failure("cannot map this user to root in its namespace");
        }
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return failure("cannot make the mounts private");
    }
    entered = true;
    return std::string();
}

std::string hideFolder(const std::string& folder) {
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
        return failure("cannot cover " + folder);
    }
    return std::string();
}

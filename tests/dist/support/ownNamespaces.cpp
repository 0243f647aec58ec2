#include "ownNamespaces.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "UserNamespace.h"

namespace {

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string enterOwnNamespaces(bool ownNetwork) {
    static bool entered = false;
    if (entered) {
        return std::string();
    }
    // Any other user becomes root of a user namespace with a mount namespace of its own; root
    // makes the mount namespace itself.
    const bool wasRoot = geteuid() == 0;
    if (const std::string why = testsupport::becomeRoot(); !why.empty()) {
        return why;
    }
    const int flags = (wasRoot ? CLONE_NEWNS : 0) | (ownNetwork ? CLONE_NEWNET : 0);
    if (flags != 0 && unshare(flags) != 0) {
        return failure(ownNetwork ? "cannot make a network namespace" : "cannot make a mount namespace");
    }
    if (wasRoot && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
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

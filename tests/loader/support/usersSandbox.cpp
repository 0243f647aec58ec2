#include "usersSandbox.h"

#include "UserNamespace.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool entered = false;

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string enterUsersSandbox() {
    if (entered) {
        return std::string();
    }
    if (std::string error = testsupport::becomeRoot(); !error.empty()) {
        return error;
    }
    const char* tmp = std::getenv("ORVELLUM_TEST_TMP");
    if (tmp == nullptr || *tmp == '\0') {
        return "needs ORVELLUM_TEST_TMP (run it through tests/run-isolated)";
    }
    const std::string root = std::string(tmp) + "/sandbox-root";
    if (mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
        return failure("cannot make " + root);
    }
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
        return failure("cannot read the working directory");
    }
    if (unshare(CLONE_NEWNS) != 0) {
        return failure("cannot make a mount namespace");
    }
    // Mounts made from here on stay in this namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return failure("cannot make the mounts private");
    }
    if (std::string error = testsupport::mirrorFolder("/", root, "Users"); !error.empty()) {
        return error;
    }
    const std::string users = root + "/Users";
    if (mkdir(users.c_str(), 0755) != 0 && errno != EEXIST) {
        return failure("cannot make " + users);
    }
    if (chroot(root.c_str()) != 0) {
        return failure("cannot enter " + root);
    }
    if (chdir(cwd) != 0 && chdir("/") != 0) {
        return failure("cannot change to the working directory");
    }
    entered = true;
    return std::string();
}

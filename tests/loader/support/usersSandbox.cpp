#include "usersSandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool entered = false;

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string bindTopLevel(const std::string& root) {
    DIR* top = opendir("/");
    if (top == nullptr) {
        return failure("cannot list /");
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(top)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "Users") {
            names.push_back(name);
        }
    }
    closedir(top);
    for (const std::string& name : names) {
        const std::string from = "/" + name;
        const std::string to = root + "/" + name;
        struct stat info;
        if (lstat(from.c_str(), &info) != 0) {
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            char target[PATH_MAX];
            const ssize_t length = readlink(from.c_str(), target, sizeof target - 1);
            if (length < 0) {
                return failure("cannot read the link " + from);
            }
            target[length] = '\0';
            if (symlink(target, to.c_str()) != 0 && errno != EEXIST) {
                return failure("cannot link " + to);
            }
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (mkdir(to.c_str(), 0755) != 0 && errno != EEXIST) {
                return failure("cannot make " + to);
            }
        } else if (S_ISREG(info.st_mode)) {
            const int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) {
                return failure("cannot make " + to);
            }
            close(fd);
        } else {
            continue;
        }
        if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            return failure("cannot bind " + from);
        }
    }
    return std::string();
}

}  // namespace

std::string enterUsersSandbox() {
    if (entered) {
        return std::string();
    }
    if (geteuid() != 0) {
        return "needs root for a private mount namespace";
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
    if (std::string error = bindTopLevel(root); !error.empty()) {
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

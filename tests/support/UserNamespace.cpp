#include "UserNamespace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace testsupport {

namespace {

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

bool isRealRoot() {
    if (geteuid() != 0) return false;
    std::ifstream map("/proc/self/uid_map");
    unsigned long inside = 1, outside = 1, count = 0;
    return map >> inside >> outside >> count && inside == 0 && outside == 0 && count == 4294967295UL;
}

bool userNamespacesAllowed() {
    const pid_t child = fork();
    if (child == 0) _exit(unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string becomeRoot() {
    if (geteuid() == 0) return std::string();
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return failure("cannot make a user namespace");
    // One id each: this user is root inside, nobody else is mapped.
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return failure("cannot map this user to root in the user namespace");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failure("cannot make the mounts private");
    return std::string();
}

std::string mirrorFolder(const std::string& from, const std::string& into, const std::string& skip) {
    DIR* folder = opendir(from.c_str());
    if (folder == nullptr) return failure("cannot list " + from);
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != skip) names.push_back(name);
    }
    closedir(folder);
    for (const std::string& name : names) {
        const std::string source = from + "/" + name;
        const std::string target = into + "/" + name;
        struct stat info;
        if (lstat(source.c_str(), &info) != 0) continue;
        if (S_ISLNK(info.st_mode)) {
            char link[PATH_MAX];
            const ssize_t length = readlink(source.c_str(), link, sizeof link - 1);
            if (length < 0) return failure("cannot read the link " + source);
            link[length] = '\0';
            if (symlink(link, target.c_str()) != 0 && errno != EEXIST) return failure("cannot link " + target);
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (mkdir(target.c_str(), 0755) != 0 && errno != EEXIST) return failure("cannot make " + target);
        } else if (S_ISREG(info.st_mode)) {
            const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) return failure("cannot make " + target);
            close(fd);
        } else {
            continue;
        }
        if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            return failure("cannot bind " + source);
    }
    return std::string();
}

std::string privateFolder(const std::string& path) {
    // Not a mount on the folder itself: when another process removes it (ip netns removes
    // /etc/netns once it is empty), the kernel takes that mount away in every namespace. The
    // parent is shown through a mirror on a memory file system that holds a folder of its own.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "not a folder inside another: " + path;
    const std::string parent = path.substr(0, slash), name = path.substr(slash + 1);
    const char* folder = std::getenv("TMPDIR");
    std::string staging = std::string(folder && *folder ? folder : "/tmp") + "/orvellum-mirror-XXXXXX";
    const char* stage = mkdtemp(staging.data());
    if (stage == nullptr) return failure("cannot make a folder for the mirror of " + parent);
    std::string error;
    if (mount("tmpfs", stage, "tmpfs", 0, "mode=0755") != 0) {
        error = failure("cannot mount a memory file system on " + staging);
    } else {
        error = mirrorFolder(parent, stage, name);
        if (error.empty() && mkdir((staging + "/" + name).c_str(), 0755) != 0) error = failure("cannot make " + path);
        if (error.empty() && mount(stage, parent.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            error = failure("cannot show the mirror at " + parent);
        umount2(stage, MNT_DETACH);
    }
    rmdir(stage);
    return error;
}

}  // namespace testsupport

#include "files/SiblingTemporary.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace kit::files {

namespace {

struct Split {
    std::string folder;  // with its final slash, or empty for the working directory
    std::string name;
};

Split split(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool skipDigits(const std::string& text, std::string::size_type& at) {
    const std::string::size_type start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > start;
}

// A run of digits at text[at...] as a pid, at moved past it; 0 when there is none.
pid_t readPid(const std::string& text, std::string::size_type& at) {
    const std::string::size_type start = at;
    if (!skipDigits(text, at) || at - start > 9) return 0;
    return static_cast<pid_t>(std::stol(text.substr(start, at - start)));
}

bool skip(const std::string& text, std::string::size_type& at, const char* what) {
    const std::size_t length = std::strlen(what);
    if (text.compare(at, length, what) != 0) return false;
    at += length;
    return true;
}

// The pid in a temporary's name for a file called name, or 0 when entry is no such temporary.
pid_t temporaryOwner(const std::string& entry, const std::string& name) {
    std::string::size_type at = 0;
    if (!skip(entry, at, ".") || entry.compare(at, name.size(), name) != 0) return 0;
    at += name.size();
    pid_t pid = 0;
    if (skip(entry, at, ".")) {
        pid = readPid(entry, at);
        if (!pid || !skip(entry, at, "-") || !skipDigits(entry, at) || !skip(entry, at, ".tmp")) return 0;
    } else if (skip(entry, at, "~")) {
        pid = readPid(entry, at);
        if (!pid || !skip(entry, at, ".") || !skipDigits(entry, at)) return 0;
    }
    return at == entry.size() ? pid : 0;
}

// A process we may not signal is still running all the same.
bool running(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

int createSiblingTemporary(const std::string& target, std::string& temporary) {
    static std::atomic<unsigned> serial{0};
    const Split parts = split(target);
    for (int tries = 0; tries < 64; ++tries) {
        temporary = parts.folder + "." + parts.name + "." + std::to_string(::getpid()) + "-" +
                    std::to_string(serial++) + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void removeOrphanedTemporaries(const std::string& target) {
    const Split parts = split(target);
    const std::string folder = parts.folder.empty() ? std::string(".") : parts.folder;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    const int at = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t pid = temporaryOwner(entry->d_name, parts.name);
        if (!pid || pid == ::getpid() || running(pid)) continue;
        struct stat info;
        if (::fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(at, entry->d_name, 0);
    }
    ::closedir(listing);
}

}  // namespace kit::files

#include "ofReplaceFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include "files/SiblingTemporary.h"

namespace {

std::string lastError() { return std::strerror(errno); }

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool close() {
        if (fd_ < 0) return true;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

// Where the new file goes: the target, or the end of its chain of links. Nothing is opened.
struct Destination {
    std::string path;
    std::optional<struct stat> existing;
};

bool findDestination(const std::string& target, Destination& out, std::string& reason) {
    std::string path = target;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) break;
            out = {path, std::nullopt};
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            if (!S_ISREG(info.st_mode)) {
                reason = "not a regular file";
                return false;
            }
            out = {path, info};
            return true;
        }
        char link[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), link, sizeof link);
        if (length < 0) break;
        if (static_cast<std::size_t>(length) == sizeof link) {
            errno = ENAMETOOLONG;
            break;
        }
        const std::string next(link, static_cast<std::size_t>(length));
        const std::string::size_type slash = path.rfind('/');
        path = next[0] == '/' || slash == std::string::npos ? next : path.substr(0, slash + 1) + next;
        errno = ELOOP;
    }
    reason = lastError();
    return false;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        if (put == 0) {
            errno = ENOSPC;
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// Fills fd with the new contents; on failure says why in reason.
using Writer = std::function<bool(int fd, std::string& reason)>;

bool replaceWith(const std::string& target, const Writer& write, std::string& reason) {
    Destination destination;
    if (!findDestination(target, destination, reason)) return false;
    const std::string& path = destination.path;
    if (destination.existing && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        reason = lastError();
        return false;
    }
    kit::files::removeOrphanedTemporaries(path);
    std::string temporary;
    Descriptor fd(kit::files::createSiblingTemporary(path, temporary));
    if (fd.get() < 0) {
        reason = lastError();
        return false;
    }
    bool ok = true;
    if (const auto& old = destination.existing) {
        ok = ::fchmod(fd.get(), old->st_mode & 07777) == 0;
        // Only root may give the file away; anyone else keeps it as their own.
        if (ok && ::fchown(fd.get(), old->st_uid, old->st_gid) != 0 && errno != EPERM) ok = false;
        if (!ok) reason = lastError();
    }
    ok = ok && write(fd.get(), reason);
    if (ok && ::fsync(fd.get()) != 0) {
        reason = lastError();
        ok = false;
    }
    if (!fd.close() && ok) {
        reason = lastError();
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = lastError();
        ok = false;
    }
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace

bool ofReplaceFile(const std::string& target, const void* data, std::size_t size, std::string& reason) {
    return replaceWith(
        target,
        [&](int fd, std::string& why) {
            if (writeAll(fd, static_cast<const char*>(data), size)) return true;
            why = lastError();
            return false;
        },
        reason);
}

bool ofReplaceFileWithCopy(const std::string& source, const std::string& target, std::string& reason) {
    // Not blocking: a pipe or a device must not hold the caller before it is refused.
    Descriptor from(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info;
    if (from.get() < 0 || ::fstat(from.get(), &info) != 0) {
        reason = "\"" + source + "\": " + lastError();
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "\"" + source + "\": not a regular file";
        return false;
    }
    return replaceWith(
        target,
        [&](int to, std::string& why) {
            char buffer[1 << 16];
            for (;;) {
                const ssize_t got = ::read(from.get(), buffer, sizeof buffer);
                if (got == 0) return true;
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) {
                    why = "\"" + source + "\": " + lastError();
                    return false;
                }
                if (!writeAll(to, buffer, static_cast<std::size_t>(got))) {
                    why = lastError();
                    return false;
                }
            }
        },
        reason);
}

#include "image/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kit::image {

namespace {

std::string lastError() { return std::strerror(errno); }

// Opens a file of a name no other file has, in the folder of path.
int openSibling(const std::string& path, std::string& sibling) {
    static std::atomic<unsigned> serial{0};
    const std::string::size_type slash = path.rfind('/');
    const std::string head = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string tail = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int tries = 0; tries < 64; ++tries) {
        sibling = head + "." + tail + "~" + std::to_string(getpid()) + "." + std::to_string(serial++);
        const int fd = ::open(sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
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

// A device or a pipe cannot be replaced by a file: it is written as it stands.
bool writeInPlace(const std::string& path, const void* data, std::size_t size, std::string& reason) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    bool ok = fd >= 0 && writeAll(fd, static_cast<const char*>(data), size);
    if (!ok) reason = lastError();
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        reason = lastError();
        ok = false;
    }
    return ok;
}

}  // namespace

bool replaceFile(const std::string& given, const void* data, std::size_t size, std::string& reason) {
    struct stat old;
    const bool exists = ::stat(given.c_str(), &old) == 0;
    if (exists && ::faccessat(AT_FDCWD, given.c_str(), W_OK, AT_EACCESS) != 0) {
        reason = lastError();
        return false;
    }
    if (exists && !S_ISREG(old.st_mode)) return writeInPlace(given, data, size, reason);
    // A link stays a link: what it points to is replaced.
    std::string path = given;
    if (char* resolved = exists ? ::realpath(given.c_str(), nullptr) : nullptr) {
        path = resolved;
        std::free(resolved);
    }
    std::string sibling;
    const int fd = openSibling(path, sibling);
    if (fd < 0) {
        reason = lastError();
        return false;
    }
    bool ok = true;
    if (exists) {
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
        // Only root may give the file away; anyone else keeps it as their own.
        if (ok && ::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) ok = false;
    }
    ok = ok && writeAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    if (!ok) reason = lastError();
    if (::close(fd) != 0 && ok) {
        reason = lastError();
        ok = false;
    }
    if (ok && std::rename(sibling.c_str(), path.c_str()) != 0) {
        reason = lastError();
        ok = false;
    }
    if (!ok) ::unlink(sibling.c_str());
    return ok;
}

}  // namespace kit::image

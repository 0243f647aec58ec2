#include "PropertyListFile.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "PlistExcess.h"

namespace platform {
namespace {

// Far beyond any real Info.plist (a few kilobytes, a few levels deep), far below what hurts.
constexpr size_t maxBytes = 1 << 20;
constexpr unsigned maxNesting = 256;
constexpr uint64_t maxValues = 1000000;

std::string cannotRead(const std::string& path, int error) {
    return "cannot read " + path + ": " + std::strerror(error);
}

// Up to one byte more than maxBytes, so that a file too large shows itself.
std::string readBytes(int fd, const std::string& path, std::string& problem) {
    std::string bytes(maxBytes + 1, '\0');
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = read(fd, &bytes[filled], bytes.size() - filled);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            problem = cannotRead(path, errno);
            return "";
        }
        filled += static_cast<size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace

void PlistDeleter::operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }

PropertyListFile readPropertyListFile(const std::string& path) {
    PropertyListFile file;
    // Without blocking, so that a FIFO in the file's place cannot hold the reader up.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) file.problem = cannotRead(path, errno);
        return file;
    }
    struct stat st;
    std::string bytes;
    if (fstat(fd, &st) != 0) {
        file.problem = cannotRead(path, errno);
    } else if (S_ISDIR(st.st_mode)) {
        file.problem = cannotRead(path, EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        file.problem = "cannot read " + path + ": not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) <= maxBytes) {
        bytes = readBytes(fd, path, file.problem);
    }
    close(fd);
    if (!file.problem.empty()) return file;
    if (static_cast<uint64_t>(st.st_size) > maxBytes || bytes.size() > maxBytes) {
        file.problem = path + " is larger than 1 MiB";
        return file;
    }
    switch (plistExcess(bytes.data(), bytes.size(), maxNesting, maxValues)) {
        case PlistExcess::Nesting:
            file.problem = path + " is nested deeper than " + std::to_string(maxNesting) + " levels";
            return file;
        case PlistExcess::Values:
            file.problem = path + " holds more than " + std::to_string(maxValues) + " values";
            return file;
        case PlistExcess::None:
            break;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    file.root.reset(root);
    return file;
}

}  // namespace platform

#include "ExecutablePath.h"

#include <unistd.h>

#include <vector>

namespace platform {

std::optional<std::string> mainExecutablePath() {
    // readlink does not say whether it truncated, so grow until it fits.
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        if (buffer.size() >= (1u << 20)) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::string> mainExecutableFolder() {
    auto path = mainExecutablePath();
    if (!path) return std::nullopt;
    auto slash = path->rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    return path->substr(0, slash);
}

}  // namespace platform

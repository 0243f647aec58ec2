#include "LocalFileAddress.h"

namespace platform {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> localFilePath(const std::string& address, bool ignoreQuery) {
    const std::string scheme = "file://";
    if (address.compare(0, scheme.size(), scheme) != 0 || address.size() == scheme.size() ||
        address[scheme.size()] != '/')
        return std::nullopt;
    std::string path;
    for (size_t i = scheme.size(); i < address.size(); ++i) {
        char c = address[i];
        if (c == '?' || c == '#') {
            if (!ignoreQuery) return std::nullopt;
            break;
        }
        if (c == '%') {
            if (i + 2 >= address.size()) return std::nullopt;
            const int high = hexValue(address[i + 1]), low = hexValue(address[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            // A decoded "/" would be a step the address does not show.
            if (c == '/') return std::nullopt;
            i += 2;
        }
        if (c == '\\' || c == '\0') return std::nullopt;
        path += c;
    }
    return path;
}

}  // namespace platform

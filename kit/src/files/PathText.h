#pragma once

#include <string>

namespace kit::files {

// The path with its final slashes dropped; "/" stays "/".
inline std::string withoutFinalSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

inline std::string withFinalSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

}  // namespace kit::files

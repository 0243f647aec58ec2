#include "AbsolutePath.h"

#include <unistd.h>

#include <cstdlib>

namespace platform {

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char* cwd = getcwd(nullptr, 0);
    std::string base = cwd ? cwd : "/";
    free(cwd);
    if (base.empty() || base.back() != '/') base += '/';
    return base + path;
}

}  // namespace platform

#pragma once

#include <string>

namespace platform {

// The path itself when it is absolute, else the working folder joined to it by one slash
// ("/" when the working folder cannot be read).
std::string absolutePath(const std::string& path);

}  // namespace platform

#pragma once

#include <optional>
#include <string>

namespace platform {

// Absolute path of the running executable, or nothing when it cannot be told
// (no /proc, say).
std::optional<std::string> mainExecutablePath();

// The folder holding the executable, without a final "/".
std::optional<std::string> mainExecutableFolder();

}  // namespace platform

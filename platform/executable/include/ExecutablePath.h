#pragma once

#include <optional>
#include <string>

namespace platform {

// Absolute path of the running executable, or nothing when it cannot be told.
// Setting ORVELLUM_FAKE_NO_EXECUTABLE_PATH=1 in the environment forces the
// failure, so callers can exercise that path.
std::optional<std::string> mainExecutablePath();

// The folder holding the executable, without a final "/".
std::optional<std::string> mainExecutableFolder();

}  // namespace platform

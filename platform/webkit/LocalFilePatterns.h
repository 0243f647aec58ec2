#pragma once

#include <string>
#include <vector>

namespace platform {

// The web view's allowlist patterns for one absolute file path without "." or ".." steps: its
// file URL in every spelling of the characters an address may escape or not. A "*" in the path
// is a wildcard to the allowlist; the web-process guard makes the final, exact check.
std::vector<std::string> localFilePatterns(const std::string& path);

}  // namespace platform

#pragma once

#include <string>
#include <vector>

namespace platform {

// The web view's allowlist patterns for the files inside an absolute folder without "." or ".."
// steps: its file URL in every spelling of the characters an address may escape or not.
std::vector<std::string> localFolderPatterns(const std::string& folder);

}  // namespace platform

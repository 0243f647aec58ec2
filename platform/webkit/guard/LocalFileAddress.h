#pragma once

#include <optional>
#include <string>

namespace platform {

// The absolute path a file address names, each escape decoded once, as the file loader reads it.
// Nothing for an address that is not "file://" with an empty host, or that could name a file
// only by a trick: an escaped "/" or "\", a "\" or NUL anywhere, a broken escape, and, unless
// `ignoreQuery`, a query or a fragment.
std::optional<std::string> localFilePath(const std::string& address, bool ignoreQuery);

}  // namespace platform

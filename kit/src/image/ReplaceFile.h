#pragma once

#include <cstddef>
#include <string>

namespace kit::image {

// Puts the bytes at path in one step: they go to a new file beside it, which is flushed to disk
// and then renamed over path. A failure at any step (a full disk, a short write, fsync, close)
// leaves what was at path untouched and says why in reason. A file already at path must be
// writable by this process, as for writing it in place; its mode and owner carry over.
bool replaceFile(const std::string& path, const void* data, std::size_t size, std::string& reason);

}  // namespace kit::image

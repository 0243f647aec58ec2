#pragma once

#include <cstddef>
#include <string>

#include "ofReplaceFile.h"

namespace kit::image {

// Pictures are saved with the kit's whole-file replace, so that a failed save leaves the earlier file.
inline bool replaceFile(const std::string& path, const void* data, std::size_t size, std::string& reason) {
    return ofReplaceFile(path, data, size, reason);
}

}  // namespace kit::image

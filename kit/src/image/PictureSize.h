#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kit::image {

struct PictureSize {
    std::uint64_t width = 0, height = 0;
};

// The largest frame a GIF file can decode to, read from its own header
// (logical screen and first image descriptor), without decoding.
std::optional<PictureSize> gifSize(const std::string& path);

}  // namespace kit::image

#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kit::image {

struct PictureSize {
    std::uint64_t width = 0, height = 0;
};

struct GifLayout {
    PictureSize largest;      // the logical screen or the largest frame
    std::uint64_t notes = 0;  // frames and extensions, of each of which the library keeps a note
};

// A GIF file's layout read from its own blocks, without decoding; nullopt for no GIF file.
std::optional<GifLayout> gifLayout(const std::string& path);

}  // namespace kit::image

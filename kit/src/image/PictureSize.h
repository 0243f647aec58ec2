#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kit::image {

struct PictureSize {
    std::uint64_t width = 0, height = 0;
};

struct GifLayout {
    PictureSize largest;           // the logical screen or the largest frame
    std::uint64_t notes = 0;       // frames and extensions, of each of which the library keeps a note
    std::uint64_t comments = 0;    // comment extensions, each of which the library keeps as a tag
    bool firstFrameWhole = false;  // its pixel data covers all of it
};

struct JpegLayout {
    PictureSize size;
    std::uint64_t scans = 0;
    std::uint64_t notes = 0;  // comment and application markers, which libjpeg keeps in a list
    bool sequential = false;
    // What libjpeg keeps of the whole picture when it has several scans: its DCT coefficients.
    std::uint64_t coefficientBytes = 0;
};

// A GIF file's layout read from its own blocks, without decoding; nullopt for no GIF file.
std::optional<GifLayout> gifLayout(const std::string& path);

// A JPEG file's frame and scans, read from its markers; nullopt when it has no frame before its
// first scan.
std::optional<JpegLayout> jpegLayout(const std::string& path);

}  // namespace kit::image

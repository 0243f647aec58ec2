#pragma once

#include <cstdint>
#include <string>

#include "ofImage.h"

namespace kit::image {

// Pictures that would decode to more pixel bytes than this are refused unread.
constexpr std::uint64_t kMaxDecodedBytes = 1ull << 30;

// Decodes the file into RGB or RGBA pixels. On failure returns false with a
// reason when there is more to say than "could not be read".
bool decodeFile(const std::string& path, ofPixels& out, std::string& reason);

// Writes in the format of the name's extension, all of it or nothing; false with a reason on failure.
bool encodeFile(const ofPixels& pixels, const std::string& path, ofImageQualityType quality, std::string& reason);

// Bicubic resample; false when the library could not do it.
bool rescale(ofPixels& pixels, int width, int height);

}  // namespace kit::image

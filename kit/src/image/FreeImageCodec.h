#pragma once

#include <string>

#include "ofImage.h"

namespace kit::image {

// Decodes a PNG, JPEG, GIF, TIFF or BMP file into RGB or RGBA pixels, whole or not at all. On
// failure returns false with a reason when there is more to say than "could not be read".
bool decodeFile(const std::string& path, ofPixels& out, std::string& reason);

// Writes in the format of the name's extension, all of it or nothing; false with a reason on failure.
bool encodeFile(const ofPixels& pixels, const std::string& path, ofImageQualityType quality, std::string& reason);

// Bicubic resample; false when the library could not do it.
bool rescale(ofPixels& pixels, int width, int height);

}  // namespace kit::image

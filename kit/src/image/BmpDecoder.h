#pragma once

#include <string>

#include "ofImage.h"

namespace kit::image {

// Reads a BMP file with the OS/2, classic, v4 or v5 info header: palettes of 1, 4 and 8 bits
// (RLE4 and RLE8 too), 24 bits, and 16 or 32 bits with any contiguous colour masks. The size is
// checked first and only the rows the header declares are read. False for a damaged file or a
// kind not read here, with a reason only when the picture is too large.
bool decodeBmp(const std::string& path, ofPixels& out, std::string& reason);

}  // namespace kit::image

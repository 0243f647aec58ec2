#pragma once

#include <string>

namespace kit::image {

// Whether every chunk of the PNG file lies inside it. libpng allocates a chunk's declared length
// before reading it: a 337-byte file that claims a 1.2 GB text chunk took that much memory.
bool pngChunksInside(const std::string& path);

}  // namespace kit::image

#pragma once

#include <string>

#include "ofImage.h"

namespace kit::image {

// Reads the first picture of a TIFF file through libtiff's own RGBA reader, which takes every
// layout and depth libtiff knows. The size is checked first; a strip or tile that cannot be read
// whole fails the file. False with a reason only when the picture is too large.
bool decodeTiff(const std::string& path, ofPixels& out, std::string& reason);

// libtiff's warnings and errors go to the kit's log as detail, not to standard error.
void routeLibtiffMessages();

}  // namespace kit::image

#pragma once

// Picture fixtures made and read with the kit's own picture code.

#include <string>
#include <utility>

#include "Colour.h"

class ofImage;

namespace testsupport {

// A picture of one colour, and the same written as a PNG with the kit's picture save.
ofImage solidPicture(int width, int height, const Rgb& colour);
void writeSolidPng(const std::string& path, int width, int height, const Rgb& colour);
// Size of a picture file as the kit loads it; 0x0 when it does not load.
std::pair<int, int> pictureSize(const std::string& path);
// A pixel of a picture file as the kit loads it.
Rgb pictureColourAt(const std::string& path, int x, int y);

}  // namespace testsupport

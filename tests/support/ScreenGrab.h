#pragma once

// What the test's X display ($DISPLAY) shows, read back with XGetImage.

#include <optional>
#include <vector>

#include "Colour.h"

namespace testsupport {

class Screenshot {
public:
    Screenshot() = default;
    Screenshot(int width, int height, std::vector<Rgb> pixels);
    // Black outside the picture.
    Rgb at(int x, int y) const;
    int width() const { return width_; }
    int height() const { return height_; }
    // Pixels near the colour (each channel within tolerance) inside [x0, x1) x [y0, y1).
    int countColour(const Rgb& colour, int x0, int y0, int x1, int y1, int tolerance = 8) const;

private:
    int width_ = 0, height_ = 0;
    std::vector<Rgb> pixels_;
};

// A part of the root window, in root coordinates; empty without a display.
Screenshot grabScreen(int left, int top, int width, int height);
// The whole root window.
Screenshot grabScreen();
// One pixel of the root window; nullopt without a display.
std::optional<Rgb> rootPixel(int x, int y);

}  // namespace testsupport

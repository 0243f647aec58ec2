#pragma once

// Pixel probes and screenshots of the test's X display, for checks of what a window shows.

#include <functional>
#include <optional>
#include <string>

namespace testsupport {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// Whether each channel is within tolerance of the wanted colour.
bool near(const Rgb& colour, const Rgb& wanted, int tolerance = 24);

// The colour at (x, y) of the root window of $DISPLAY (XGetImage); nullopt without a display.
std::optional<Rgb> rootPixel(int x, int y);

// Pumps the main context until the root pixel at (x, y) satisfies wanted or the time-out passed;
// gives the last colour read.
std::optional<Rgb> waitForRootPixel(int x, int y, const std::function<bool(const Rgb&)>& wanted,
                                    double timeoutSeconds);

// Writes the root window as PNG with ImageMagick's import; true on success.
bool snapshotRootToPng(const std::string& path);

} // namespace testsupport
